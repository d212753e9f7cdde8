/*
 * Turns a sorted list of scores into a full-screen panel over the game and takes it down again on
 * a tap. Opening stores the entries, forgets any earlier press and builds the screen: small
 * helpers put together a JSON tree of nodes, which is instantiated under the overlay's own
 * transform. From then on the per-frame update folds mouse and touches into one press and one
 * release and passes them to Tap, which closes the overlay. The drawn panel and the plain-text
 * listing share the choice of rows and the shortening of names, so the two agree.
 */
#include "platform/services/LeaderboardOverlay.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(LeaderboardOverlay);

namespace {

using nlohmann::json;

// Build and Lines both take their texts from these three, so what is listed matches what is drawn.
constexpr const char* kTitle = "Leaderboard";
constexpr const char* kEmpty = "No scores yet";
constexpr const char* kClose = "Close";

// The game's look: the panel's purple, gold for scores and the player, the orange of main buttons.
const json kPanel = {0.17, 0.11, 0.31, 1};
const json kDim = {0.07, 0.04, 0.15, 0.86};
const json kRow = {1, 1, 1, 0.07};
constexpr const char* kGold = "#ffc83d";
constexpr const char* kOnGold = "#4a2600";
constexpr const char* kOutline = "#160c2c";
constexpr const char* kAccent = "#ff8a3d";
const json kMuted = {0.72, 0.72, 0.76, 1};

// Panel layout in canvas units, top down.
constexpr float kPanelWidth = 960;
// Taken off both sides, so title and rows are 960 - 2 * 48 = 864 units wide.
constexpr float kInset = 48;     // rows and title inside the panel's sides
// The rule starts at 180 and is 8 high, so it ends at 188 and leaves 26 units above the first row.
constexpr float kRowsTop = 214;  // below the title and its rule
constexpr float kRowHeight = 112;
constexpr float kRowGap = 14;
constexpr float kButtonGap = 56;
constexpr float kButtonHeight = 160;
constexpr float kBottom = 60;

json Node(const std::string& name, json components, json children = json::array()) {
    json n = {{"name", name}, {"layer", 5}, {"components", std::move(components)}};
    if (!children.empty()) n["children"] = std::move(children);
    return n;
}

// With anchors apart, as on rows, the size is added to the stretched span: a width of -96 makes
// the item 96 units narrower than its parent. With anchors together it is the size itself.
json Place(json anchorMin, json anchorMax, json pivot, json position, json size) {
    return {{"type", "RectTransform"},   {"anchorMin", std::move(anchorMin)},       {"anchorMax", std::move(anchorMax)},
            {"pivot", std::move(pivot)}, {"anchoredPosition", std::move(position)}, {"sizeDelta", std::move(size)}};
}

json Fill() { return Place({0, 0}, {1, 1}, {0.5, 0.5}, {0, 0}, {0, 0}); }

// Labels do not take the pointer, so a press on the button's caption goes to what lies behind it.
json Text(const std::string& text, int size, const std::string& alignment, json color, bool outline) {
    json t = {{"type", "Label"},        {"text", text},  {"fontSize", size},          {"bold", true},
              {"alignment", alignment}, {"wrap", false}, {"color", std::move(color)}, {"raycastTarget", false}};
    // A base width that callers may overwrite afterwards: the title raises it to 7, the Close
    // caption to 5.
    if (outline) {
        t["outlineWidth"] = 4;
        t["outlineColor"] = kOutline;
    }
    return t;
}

// A rounded rectangle of a colour with a soft drop shadow, as the game's panels and buttons are.
json Card(json color, float radius, json shadow, float drop, float softness) {
    return {{"type", "Image"},
            {"color", std::move(color)},
            {"cornerRadius", radius},
            {"shadowColor", std::move(shadow)},
            {"shadowOffset", {0, -drop}},
            {"shadowSoftness", softness}};
}

// An animator that plays one clip from the moment it appears, on unscaled time: the screen also
// opens over a paused game.
json Appear(json tracks) {
    return {{"type", "Animator"},
            {"unscaledTime", true},
            {"defaultState", "in"},
            {"states", json::array({{{"name", "in"}, {"tracks", std::move(tracks)}}})}};
}

// A row slides in from the right and fades in, a little after the one above it.
json Row(std::size_t index, const std::string& rank, const std::string& name, const std::string& score, bool player) {
    // Distance down from the panel's top: the third row (index 2) gets 214 + 2 * (112 + 14) = 466.
    const float top = kRowsTop + static_cast<float>(index) * (kRowHeight + kRowGap);
    // Delays grow by 0.045 per row: index 0 starts at 0.18, index 7 at 0.18 + 0.315 = 0.495.
    const double start = 0.18 + 0.045 * static_cast<double>(index);
    // The dark ink on the player's gold row goes without an outline, hence the !player passed to
    // the labels below.
    const json ink = player ? json(kOnGold) : json("#ffffff");
    json cells = json::array({
        Node("Rank", {Place({0, 0.5}, {0, 0.5}, {0, 0.5}, {12, 0}, {100, kRowHeight}),
                      Text(rank, 56, "MiddleRight", ink, !player)}),
        Node("Name", {Place({0, 0.5}, {0, 0.5}, {0, 0.5}, {140, 0}, {480, kRowHeight}),
                      Text(name, 56, "MiddleLeft", ink, !player)}),
        Node("Score", {Place({1, 0.5}, {1, 0.5}, {1, 0.5}, {-28, 0}, {230, kRowHeight}),
                       Text(score, 56, "MiddleRight", player ? json(kOnGold) : json(kGold), !player)}),
    });
    json look = player ? Card(kGold, 36, {0.25, 0.12, 0, 0.35}, 6, 14) : Card(kRow, 36, {0, 0, 0, 0}, 0, 0);
    look["raycastTarget"] = false;
    // The first two keys of both tracks hold equal values, so the row stays transparent and 70
    // units to the right until its start. Names count from 1, which makes the first row "Panel/Row
    // 1".
    return Node(
        "Row " + std::to_string(index + 1),
        {Place({0, 1}, {1, 1}, {0.5, 1}, {0, -top}, {-2 * kInset, kRowHeight}),
         {{"type", "CanvasGroup"}, {"blocksRaycasts", false}},
         std::move(look),
         Appear({{"alpha", {{0, 0}, {start, 0, "step"}, {start + 0.2, 1}}},
                 {"position", {{0, {70, 0, 0}}, {start, {70, 0, 0}, "step"}, {start + 0.28, {0, 0, 0}, "out"}}}})},
        std::move(cells));
}

// Cuts at a character boundary: UTF-8 continuation bytes are 10xxxxxx.
std::size_t CharacterCount(const std::string& s) {
    // Counts code points: a two-byte "é" is one, but a letter followed by a separate combining
    // mark is two.
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

// A name of 14 characters comes back unchanged. For the 15 letters "ABCDEFGHIJKLMNO" the loop
// stops at index 13, the "N", and the result is "ABCDEFGHIJKLMN…".
std::string LeaderboardOverlay::Shorten(const std::string& name) {
    if (CharacterCount(name) <= kNameLength) return name;
    std::size_t chars = 0, at = 0;
    // The && skips the increment on continuation bytes, so chars counts characters while `at`
    // counts bytes.
    for (; at < name.size(); ++at)
        if ((name[at] & 0xC0) != 0x80 && chars++ == kNameLength - 1) break;
    // `at` is the first byte of the last character kept; keep it whole.
    std::size_t end = at + 1;
    while (end < name.size() && (name[end] & 0xC0) == 0x80) ++end;
    return name.substr(0, end) + "\u2026";
}

// Expects the entries best first: nothing here sorts them, and ranks are taken from their
// positions. A second call while open replaces the screen, as Build destroys the previous view.
void LeaderboardOverlay::Open(const std::string& leaderboardId, std::vector<LeaderboardEntry> entries) {
    mLeaderboardId = leaderboardId;
    mEntries = std::move(entries);
    mOpen = true;
    mPressed = false;  // the press that opened it is not a tap on it
    Build();
}

// A tap on the button can arrive here twice, from the button's click and from Tap; clearing mOpen
// first makes the second call do nothing. The object carrying the overlay is destroyed, not just
// the view.
void LeaderboardOverlay::Close() {
    if (!mOpen) return;
    mOpen = false;
    Destroy(&gameObject());
}

bool LeaderboardOverlay::Tap(bool pressed, bool released) {
    if (!mOpen) return false;
    // The press is handled before the release, so a quick tap with both in one frame still closes.
    // A release with no press seen since Open is ignored.
    if (pressed) mPressed = true;
    if (released && mPressed) {
        Close();
        return true;
    }
    return false;
}

// Must run each frame while open, since presses and releases are read as one-frame events. Several
// fingers count as one pointer: the press of one and the release of another make a tap.
void LeaderboardOverlay::Update() {
    bool pressed = Input::GetMouseButtonDown(0);
    bool released = Input::GetMouseButtonUp(0);
    for (const Touch& t : Input::touches()) {
        pressed = pressed || t.phase == TouchPhase::Began;
        released = released || t.phase == TouchPhase::Ended;
    }
    Tap(pressed, released);
}

// With 12 entries and the player at index 10 the result is 0 to 6 and then 10; with the player at
// index 3 it is 0 to 7.
std::vector<std::size_t> LeaderboardOverlay::Rows() const {
    std::vector<std::size_t> rows;
    const std::size_t max = kMaxRows;
    for (std::size_t i = 0; i < mEntries.size() && i < max; ++i) rows.push_back(i);
    // Everything fits, so the player is already among the rows.
    if (mEntries.size() <= max) return rows;
    auto player = std::find_if(mEntries.begin(), mEntries.end(), [](const LeaderboardEntry& e) {
        return e.playerId == GameServicesClient::LocalPlayerId;
    });
    const auto at = static_cast<std::size_t>(player - mEntries.begin());
    // A player who is not found gives `at` equal to the entry count, which also passes at >= max;
    // the test against end() keeps that index, one past the last entry, out of the rows.
    if (player != mEntries.end() && at >= max) rows.back() = at;
    return rows;
}

// Ranks come from the entry's index, not the line's position, so a player at index 10 is listed as
// "11." even on the eighth row.
std::vector<std::string> LeaderboardOverlay::Lines() const {
    std::vector<std::string> lines{kTitle};
    if (mEntries.empty()) lines.push_back(kEmpty);
    for (std::size_t i : Rows())
        lines.push_back(std::to_string(i + 1) + ". " + Shorten(mEntries[i].playerName) + " \u2014 " +
                        std::to_string(mEntries[i].score));
    lines.push_back(kClose);
    return lines;
}

void LeaderboardOverlay::Build() {
    if (mView) Destroy(*mView);
    // The canvas sits on the overlay's own object, outside the view, so it outlasts a rebuild and
    // is added once.
    if (!GetComponent<Canvas>()) gameObject().AddComponent<Canvas>()->sortingOrder = kSortingOrder;

    const std::vector<std::size_t> rows = Rows();
    // An empty board still needs the height of one row, for the "no scores" note.
    const std::size_t lines = std::max<std::size_t>(rows.size(), 1);
    const float rowsHeight = static_cast<float>(lines) * kRowHeight + static_cast<float>(lines - 1) * kRowGap;
    // Eight rows take 8 * 112 + 7 * 14 = 994, making the panel 214 + 994 + 56 + 160 + 60 = 1484
    // high; an empty board gives 602.
    const float height = kRowsTop + rowsHeight + kButtonGap + kButtonHeight + kBottom;

    json content = json::array({
        Node("Title", {Place({0, 1}, {1, 1}, {0.5, 1}, {0, -50}, {-2 * kInset, 120}),
                       [] {
                           json t = Text(kTitle, 96, "MiddleCenter", "#ffffff", true);
                           t["outlineWidth"] = 7;
                           t["shadowOffset"] = {0, -8};
                           t["shadowColor"] = {0, 0, 0, 0.35};
                           return t;
                       }()}),
        Node("Rule", {Place({0.5, 1}, {0.5, 1}, {0.5, 1}, {0, -180}, {240, 8}),
                      {{"type", "Image"}, {"color", kGold}, {"cornerRadius", 4}, {"raycastTarget", false}}}),
    });
    if (rows.empty())
        content.push_back(Node("Empty", {Place({0, 1}, {1, 1}, {0.5, 1}, {0, -kRowsTop}, {-2 * kInset, kRowHeight}),
                                         Text(kEmpty, 56, "MiddleCenter", kMuted, true)}));
    // Here r sets the place on the panel and the delay, while rows[r] picks the entry and its
    // rank.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const LeaderboardEntry& e = mEntries[rows[r]];
        content.push_back(Row(r, std::to_string(rows[r] + 1) + ".", Shorten(e.playerName), std::to_string(e.score),
                              e.playerId == GameServicesClient::LocalPlayerId));
    }
    // Anchored to the panel's bottom edge, so its position does not depend on the number of rows.
    // It stays at scale 0 until 0.3, then overshoots to 1.06 and settles at 1.
    content.push_back(Node("Close",
                           {Place({0.5, 0}, {0.5, 0}, {0.5, 0}, {0, kBottom}, {480, kButtonHeight}),
                            Card(kAccent, 64, {0.3, 0.12, 0.02, 0.4}, 12, 24),
                            {{"type", "Button"}},
                            Appear({{"scale", {{0, 0}, {0.3, 0, "step"}, {0.55, 1.06, "back"}, {0.7, 1, "smooth"}}}})},
                           json::array({Node("Text", {Fill(), [] {
                                                          json t = Text(kClose, 64, "MiddleCenter", "#ffffff", true);
                                                          t["outlineWidth"] = 5;
                                                          t["outlineColor"] = "#8a3a0c";
                                                          return t;
                                                      }()})})));

    // The backdrop comes before the panel so that it lies behind it. Its fade ends at kDim's own
    // alpha, 0.86, rather than at 1, or the game would vanish behind it.
    const json view = Node("Leaderboard", {Fill()},
                           json::array({
                               Node("Backdrop", {Fill(),
                                                 {{"type", "Image"}, {"color", kDim}},
                                                 Appear({{"alpha", {{0, 0}, {0.25, kDim[3], "smooth"}}}})}),
                               Node("Panel",
                                    {Place({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0, 0}, {kPanelWidth, height}),
                                     {{"type", "CanvasGroup"}},
                                     Card(kPanel, 60, {0, 0, 0, 0.45}, 14, 30),
                                     Appear({{"scale", {{0, 0.35}, {0.3, 1.07, "out"}, {0.45, 1, "smooth"}}},
                                             {"alpha", {{0, 0}, {0.15, 1}}}})},
                                    std::move(content)),
                           }));
    GameObject* go =
        EngineCore::Current().Instantiate(view, {0, 0, 0}, {1, 0, 0, 0}, &transform(), "the leaderboard screen");
    mView = Ref<GameObject>(go);
    if (!go) return;  // the engine has logged why
    // The path must match the node names given above; after a rename of either, the button would
    // no longer be connected, without an error.
    if (Transform* close = go->transform().Find("Panel/Close"))
        if (auto* button = close->gameObject().GetComponent<Button>())
            button->clicked += [self = Ref<LeaderboardOverlay>(this)] {
                // The handler keeps a Ref and tests it at click time instead of relying on a bare
                // this.
                if (self) self->Close();
            };
}

}  // namespace Quorvane::Engine
