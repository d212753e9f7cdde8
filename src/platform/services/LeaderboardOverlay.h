#pragma once
// The local game-services client's leaderboard screen, drawn over the game as the platform's own
// screen would be: a dimmed backdrop that takes every pointer, a panel with the title, the best
// scores in rows (rank, name, score) with the local player's row picked out in gold, and a Close
// button. It animates in. A tap anywhere (a press that starts while it is shown, then the release)
// closes it, the button included.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/Object.h"
#include "platform/scene/Component.h"
#include "platform/services/GameServicesClient.h"

namespace Quorvane::Engine {

class LeaderboardOverlay : public Behaviour {
public:
    static constexpr int kMaxRows = 8;
    static constexpr int kSortingOrder = 100;       // over every scene's interface
    static constexpr std::size_t kNameLength = 14;  // characters of a name shown before "…"

    void Open(const std::string& leaderboardId, std::vector<LeaderboardEntry> entries);
    void Close();
    bool IsOpen() const { return mOpen; }

    // One frame's pointer: whether a press went down and whether one came up. Returns true when
    // this closed the overlay.
    bool Tap(bool pressed, bool released);

    // What it shows, top to bottom: the title, a line per row ("2. Ann — 300"; or a note that there
    // are no scores), the button's text.
    std::vector<std::string> Lines() const;
    // The entries shown, by index into entries(): the best kMaxRows; when the local player ranks
    // below them, the best kMaxRows - 1 and the player's own row last.
    std::vector<std::size_t> Rows() const;

    const std::string& leaderboardId() const { return mLeaderboardId; }
    const std::vector<LeaderboardEntry>& entries() const { return mEntries; }
    // The screen's root object while open (its panel is "Panel", rows "Panel/Row N", the button
    // "Panel/Close"); none when closed.
    GameObject* view() const { return mView.get(); }

    // A name cut to kNameLength characters (not bytes), with "…" when it was longer.
    static std::string Shorten(const std::string& name);

    void Update() override;

private:
    void Build();

    std::string mLeaderboardId;
    std::vector<LeaderboardEntry> mEntries;
    bool mOpen = false;
    bool mPressed = false;  // a press began while open; its release closes
    Ref<GameObject> mView;
};

}  // namespace Quorvane::Engine
