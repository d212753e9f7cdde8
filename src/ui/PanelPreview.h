#pragma once
// Opens the round-complete panel the way the round controller does, so the panel can be looked at
// and pictured on its own: `quorvane --bare --scene PanelPreview` (and PanelPreviewFailed). Put it
// on the scene's first object, so the translations are set before the scene's labels wake.
#include <string>

#include "platform/scene/Component.h"

namespace Quorvane {

class PanelPreview : public Engine::Behaviour {
public:
    std::string TitleKey = "well done";  // translation keys
    std::string SubtitleKey;             // empty: no subtitle
    int Stars = 3;                       // below 0: a failed round, which shows no stars
    bool NewRank = false;
    int Score = -1;  // the total score the rank is read from (in memory only); below 0: as stored
    bool SignedIn = true;
    int RoundScore = 0;  // the round's points, as the score text shows them

    void Serialize(Engine::Archive& a) override;
    void Awake() override;
    void Start() override;
};

}  // namespace Quorvane
