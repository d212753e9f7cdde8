#include "platform/services/LeaderboardOverlay.h"

#include <algorithm>

#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"
#include "platform/ui/Gui.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(LeaderboardOverlay);

void LeaderboardOverlay::Open(const std::string& leaderboardId, std::vector<LeaderboardEntry> entries) {
    mLeaderboardId = leaderboardId;
    mEntries = std::move(entries);
    mOpen = true;
    mPressed = false;  // the press that opened it is not a tap on it
}

void LeaderboardOverlay::Close() {
    if (!mOpen) return;
    mOpen = false;
    Destroy(&gameObject());
}

bool LeaderboardOverlay::Tap(bool pressed, bool released) {
    if (!mOpen) return false;
    if (pressed) mPressed = true;
    if (released && mPressed) {
        Close();
        return true;
    }
    return false;
}

void LeaderboardOverlay::Update() {
    bool pressed = Input::GetMouseButtonDown(0);
    bool released = Input::GetMouseButtonUp(0);
    for (const Touch& t : Input::touches()) {
        pressed = pressed || t.phase == TouchPhase::Began;
        released = released || t.phase == TouchPhase::Ended;
    }
    Tap(pressed, released);
}

std::vector<std::string> LeaderboardOverlay::Lines() const {
    std::vector<std::string> lines{"Leaderboard"};
    if (mEntries.empty()) lines.push_back("No scores yet");
    for (std::size_t i = 0; i < mEntries.size(); ++i)
        lines.push_back(std::to_string(i + 1) + ". " + mEntries[i].playerName + " \u2014 " +
                        std::to_string(mEntries[i].score));
    lines.push_back("Tap to close");
    return lines;
}

void LeaderboardOverlay::OnGUI() {
    if (!mOpen) return;
    Vector2 screen = Input::screenSize();
    if (screen.x <= 0 || screen.y <= 0) {
        const auto& o = EngineCore::Current().options();
        screen = Vector2(static_cast<float>(o.width), static_cast<float>(o.height));
    }
    const float w = screen.x, h = screen.y;
    const auto lines = Lines();

    GuiStyle title{static_cast<int>(h / 20), Color(1.f, 0.84f, 0.25f, 1.f), TextAnchor::MiddleCenter};
    GuiStyle row{static_cast<int>(h / 32), Color(1.f, 1.f, 1.f, 0.92f), TextAnchor::MiddleCenter};
    GuiStyle hint{static_cast<int>(h / 48), Color(0.75f, 0.75f, 0.75f, 0.9f), TextAnchor::MiddleCenter};

    Gui::Label({0, h * 0.08f, w, h * 0.08f}, lines.front(), title);
    // As many rows as fit between the title and the hint.
    const float rowHeight = row.fontSize * 1.6f;
    const float top = h * 0.2f, bottom = h * 0.86f;
    const std::size_t fit = static_cast<std::size_t>(std::max(1.f, (bottom - top) / rowHeight));
    const std::size_t rows = std::min(lines.size() - 2, fit);
    for (std::size_t i = 0; i < rows; ++i)
        Gui::Label({0, top + rowHeight * static_cast<float>(i), w, rowHeight}, lines[i + 1], row);
    Gui::Label({0, h * 0.9f, w, h * 0.05f}, lines.back(), hint);
}

}  // namespace Quorvane::Engine
