#pragma once
// A label that shows a score every frame: the stored total, or the points of the round being played.
#include "platform/base/Object.h"
#include "platform/scene/Component.h"

namespace Quorvane::Engine {
class TextGraphic;
}

namespace Quorvane {

class ScoreCounter : public Engine::Behaviour {
public:
    bool IsTotal = false;  // true: the stored total score; false: this round's points

    void Serialize(Engine::Archive& a) override;
    void Update() override;

    // The label on this object, found on first use.
    Engine::TextGraphic* Text();

private:
    Engine::Ref<Engine::TextGraphic> mText;
    bool mWarned = false;
};

}  // namespace Quorvane
