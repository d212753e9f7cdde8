#pragma once
// The local game-services client's leaderboard screen: a list of the entries drawn over the game
// with the immediate-mode overlay. A tap anywhere (a press that starts while it is shown, then
// the release) closes it.
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/services/GameServicesClient.h"

namespace Quorvane::Engine {

class LeaderboardOverlay : public Behaviour {
public:
    void Open(const std::string& leaderboardId, std::vector<LeaderboardEntry> entries);
    void Close();
    bool IsOpen() const { return mOpen; }

    // One frame's pointer: whether a press went down and whether one came up. Returns true when
    // this closed the overlay.
    bool Tap(bool pressed, bool released);

    // The lines it shows, top to bottom: title, entries (or a note that there are none), hint.
    std::vector<std::string> Lines() const;

    const std::string& leaderboardId() const { return mLeaderboardId; }
    const std::vector<LeaderboardEntry>& entries() const { return mEntries; }

    void Update() override;
    void OnGUI() override;

private:
    std::string mLeaderboardId;
    std::vector<LeaderboardEntry> mEntries;
    bool mOpen = false;
    bool mPressed = false;  // a press began while open; its release closes
};

}  // namespace Quorvane::Engine
