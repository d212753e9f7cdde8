/*
 * Plays the part of a game service on the local machine: sign-in with a configurable outcome, and
 * leaderboards kept in one JSON file. Static calls find the client through the current engine and
 * do little or nothing without one. Each operation reads the file afresh, and a change rewrites it
 * whole. A client must be activated before sign-in, and signed in before scores are accepted.
 * Results of sign-in and score reports go through the engine's queue, so callbacks run after the
 * call has returned.
 */
#include "platform/services/GameServicesClient.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/base/Application.h"
#include "platform/base/DataFiles.h"
#include "platform/base/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/LeaderboardOverlay.h"

namespace Quorvane::Engine {

namespace fs = std::filesystem;
using nlohmann::json;

QV_REGISTER_SYSTEM(70, [](const EngineOptions& options) -> std::unique_ptr<EngineSystem> {
    return std::make_unique<GameServicesClient>(options);
});

namespace {

const char* ModeName(SignInInteractivity mode) {
    switch (mode) {
        case SignInInteractivity::NoPrompt:
            return "no prompt";
        case SignInInteractivity::CanPromptAlways:
            return "prompt always";
        case SignInInteractivity::CanPromptOnce:
            return "prompt once";
    }
    // Reached only by a number cast to the enum that matches none of its values.
    return "unknown prompt mode";
}

// The shape the client writes: {"player": {...}, "leaderboards": {id: {playerId: {"name", "score"}}}}.
bool WellFormed(const json& data, std::string& reason) {
    // Checks what the rest of the client reads without asking again, above all that each entry has
    // a whole score. On failure `reason` tells which part is wrong; on success it is left alone.
    if (!data.is_object()) {
        reason = "not a JSON object";
        return false;
    }
    if (data.contains("player") && !data["player"].is_object()) {
        reason = "\"player\" is not an object";
        return false;
    }
    // Both sections are optional, so the empty object of a fresh start passes.
    if (!data.contains("leaderboards")) return true;
    const json& boards = data["leaderboards"];
    if (!boards.is_object()) {
        reason = "\"leaderboards\" is not an object";
        return false;
    }
    for (const auto& [id, board] : boards.items()) {
        if (!board.is_object()) {
            reason = "leaderboard \"" + id + "\" is not an object";
            return false;
        }
        for (const auto& [player, entry] : board.items()) {
            // 120 passes; 120.5, 120.0 and "120" do not, as they are not stored as whole numbers.
            // A missing name is allowed, and Scores shows the player's id for it.
            if (!entry.is_object() || !entry.contains("score") || !entry["score"].is_number_integer()) {
                reason = "the entry of \"" + player + "\" in leaderboard \"" + id + "\" has no whole score";
                return false;
            }
        }
    }
    return true;
}

}  // namespace

GameServicesClient::GameServicesClient(const EngineOptions& options) : mSignInStatus(options.signInStatus) {}

GameServicesClient* GameServicesClient::Current() {
    return EngineCore::HasCurrent() ? EngineCore::Current().GetSystem<GameServicesClient>() : nullptr;
}

fs::path GameServicesClient::FilePath() { return fs::path(Application::persistentDataPath()) / FileName; }

void GameServicesClient::DebugLine(const std::string& text) const {
    if (mDebugLog) Log::Info(std::string("[GameServices] ") + text);
}

void GameServicesClient::Answer(std::function<void()> fn) { EngineCore::Current().Post(std::move(fn)); }

void GameServicesClient::DebugLogEnabled(bool on) {
    // Without a client the setting is dropped, not remembered for a later one; the same goes for
    // the two setters below.
    if (auto* c = Current()) c->mDebugLog = on;
}

void GameServicesClient::Activate() {
    if (auto* c = Current()) c->mActivated = true;
}

void GameServicesClient::SetSignInStatus(int status) {
    // The number is taken as it is, even if it matches no known status, and is later handed to the
    // sign-in callback unchanged.
    if (auto* c = Current()) c->mSignInStatus = status;
}

bool GameServicesClient::IsAuthenticated() {
    auto* c = Current();
    return c && c->mAuthenticated;
}

void GameServicesClient::Authenticate(SignInInteractivity mode, std::function<void(int status)> callback) {
    auto* c = Current();
    if (!c) {
        // With no client the callback runs directly, before this call returns, unlike the other
        // answers.
        if (callback) callback(static_cast<int>(SignInStatus::InternalError));
        return;
    }
    auto deliver = [callback](int status) {
        if (callback) callback(status);
    };
    // Tested before activation, so a second request during a sign-in gets its own answer and
    // leaves the first one running.
    if (c->mSignInPending) {
        c->DebugLine("sign-in already in progress");
        c->Answer([deliver] { deliver(static_cast<int>(SignInStatus::AlreadyInProgress)); });
        return;
    }
    if (!c->mActivated) {
        c->DebugLine("sign-in before the client was activated");
        c->Answer([deliver] { deliver(static_cast<int>(SignInStatus::DeveloperError)); });
        return;
    }

    // Taken now, so a status set while the answer is waiting applies to the next sign-in only.
    int status = c->mSignInStatus;
    // Only a silent sign-in that would succeed is looked at more closely; a configured failure is
    // passed on as it is.
    if (status == static_cast<int>(SignInStatus::Success) && mode == SignInInteractivity::NoPrompt) {
        // Silent sign-in only works for a player who has signed in here before.
        auto data = c->Load();
        // A missing file, player or flag all count as never signed in, so the first silent attempt
        // on a new device asks for a visible sign-in.
        const bool before = data && data->contains("player") && (*data)["player"].value("signedIn", false);
        if (!before) status = static_cast<int>(SignInStatus::UiSignInRequired);
    }
    // Stays set until the queued answer clears it, which is what turns away overlapping requests.
    c->mSignInPending = true;
    c->DebugLine(std::string("signing in the local player (") + ModeName(mode) + ")");
    c->Answer([c, status, deliver] {
        // Cleared before the callback runs, so the callback may start another sign-in straight
        // away, for example a prompted one after a silent one failed.
        c->mSignInPending = false;
        if (status == static_cast<int>(SignInStatus::Success)) {
            // Set before the file is touched: failing to save the player does not undo the
            // sign-in, but a later silent one may then not find it.
            c->mAuthenticated = true;
            if (auto data = c->Load()) {
                (*data)["player"] = {{"id", LocalPlayerId}, {"name", LocalPlayerName}, {"signedIn", true}};
                c->Store(*data);
            }
        }
        c->DebugLine("sign-in answered with status " + std::to_string(status));
        deliver(status);
    });
}

void GameServicesClient::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                     std::function<void(bool success)> callback) {
    auto deliver = [callback](bool ok) {
        if (callback) callback(ok);
    };
    auto* c = Current();
    if (!c) {
        deliver(false);
        return;
    }
    // Stays false for a player who is not signed in, an empty leaderboard id or a file that cannot
    // be loaded or saved.
    bool ok = false;
    if (!c->mAuthenticated) {
        c->DebugLine("score not reported: the local player is not signed in");
    } else if (leaderboardId.empty()) {
        c->DebugLine("score not reported: no leaderboard identifier");
    } else if (auto data = c->Load()) {
        // Indexing creates the missing levels, so the first score on a new board finds a null
        // entry, which counts as no score yet.
        json& entry = (*data)["leaderboards"][leaderboardId][LocalPlayerId];
        // Only a higher score replaces the stored one: with 120 stored, 150 is written, while 90
        // or another 120 leaves the file untouched and still reports success.
        if (!entry.is_object() || entry["score"].get<std::int64_t>() < score) {
            entry = {{"name", LocalPlayerName}, {"score", score}};
            ok = c->Store(*data);
        } else {
            ok = true;  // the best score stands
        }
        c->DebugLine("score " + std::to_string(score) + " reported to " + leaderboardId);
    }
    // Failures take the same queued way as successes, so with a client the callback never runs
    // inside this call.
    c->Answer([deliver, ok] { deliver(ok); });
}

std::vector<LeaderboardEntry> GameServicesClient::Scores(const std::string& leaderboardId) {
    std::vector<LeaderboardEntry> entries;
    auto* c = Current();
    if (!c) return entries;
    auto data = c->Load();
    // No file, no boards and an unknown board all give an empty list.
    if (!data || !data->contains("leaderboards") || !(*data)["leaderboards"].contains(leaderboardId)) return entries;
    for (const auto& [player, entry] : (*data)["leaderboards"][leaderboardId].items())
        entries.push_back({player, entry.value("name", player), entry["score"].get<std::int64_t>()});
    std::stable_sort(entries.begin(), entries.end(), [](const LeaderboardEntry& a, const LeaderboardEntry& b) {
        // Highest score first, equal scores by name: B 120, A 120, C 90 becomes A, B, C. Entries
        // equal in both keep the order they were read in.
        return a.score != b.score ? a.score > b.score : a.playerName < b.playerName;
    });
    return entries;
}

void GameServicesClient::ShowLeaderboardUI(const std::string& leaderboardId) {
    auto* c = Current();
    if (!c) return;
    c->DebugLine("showing leaderboard " + leaderboardId);
    // The overlay is made at the first showing and reused afterwards. Marking its object
    // persistent keeps it through scene loads.
    if (!c->mOverlay) {
        GameObject* go = GameObject::Create("LeaderboardOverlay");
        SceneManager::DontDestroyOnLoad(go);
        c->mOverlay = Ref<LeaderboardOverlay>(go->AddComponent<LeaderboardOverlay>());
    }
    // Scores are read at each opening, so an overlay that is reused gets the current ones.
    c->mOverlay->Open(leaderboardId, Scores(leaderboardId));
}

LeaderboardOverlay* GameServicesClient::Overlay() {
    auto* c = Current();
    // A closed overlay is reported as none, though its object still exists.
    if (!c || !c->mOverlay || !c->mOverlay->IsOpen()) return nullptr;
    return c->mOverlay.get();
}

std::optional<json> GameServicesClient::Load() const {
    const fs::path path = FilePath();
    auto read = DataFiles::Read(path, kMaxFileBytes);
    // A missing file is the normal first run, not an error, and gives an empty object.
    if (read.status == DataFiles::Status::Missing) return json::object();

    // What is wrong, after the path: "is a folder, not a file", "is unreadable (not valid JSON)".
    std::string what = read ? "" : read.error.substr(path.string().size() + 1);
    if (read) {
        // Parsing with exceptions turned off returns a discarded value for bad JSON, which is
        // tested below.
        json data = json::parse(read.bytes, nullptr, false);
        std::string reason = "not valid JSON";
        // Parsing is tested first, so the preset reason stands for bad JSON and is replaced only
        // when the shape is wrong.
        if (!data.is_discarded() && WellFormed(data, reason)) return data;
        what = "is unreadable (" + reason + ")";
    }
    // Keep the unreadable file for whoever wants to look at it, and start afresh.
    const fs::path aside = DataFiles::KeepAside(path);
    // The bad file is still in place, so nothing is returned rather than an empty object; callers
    // then skip their write and do not replace it.
    if (aside.empty()) {
        Log::Error("Game services: " + path.string() + " " + what + " and cannot be moved aside");
        return std::nullopt;
    }
    Log::Warning("Game services: " + path.string() + " " + what + "; kept as " + aside.filename().string() +
                 " and started afresh");
    // The old file is out of the way, so the next Store writes a new one.
    return json::object();
}

bool GameServicesClient::Store(const json& data) const {
    const fs::path path = FilePath();
    std::string reason;
    // Invalid UTF-8 is replaced instead of throwing, so one bad byte in a name does not stop the
    // whole file from being saved.
    if (!DataFiles::Write(path, data.dump(2, ' ', false, json::error_handler_t::replace) + "\n", reason)) {
        Log::Error("Game services: " + reason);
        return false;
    }
    return true;
}

}  // namespace Quorvane::Engine
