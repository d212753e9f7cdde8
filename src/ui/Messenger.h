#pragma once
// The pop-up message of a round (a multi-hit bonus and its points): sets the two texts and plays
// the pop-up through the animation trigger "mess".
#include <string>

#include "platform/base/Object.h"
#include "platform/scene/Component.h"

namespace Quorvane::Engine {
class Animator;
}

namespace Quorvane {

class Messenger : public Engine::Behaviour {
public:
    Engine::Ref<Engine::GameObject> Title;        // a label: the heading
    Engine::Ref<Engine::GameObject> Description;  // a label: the body

    void Serialize(Engine::Archive& a) override;

    // The messenger of the loaded scenes, found on first use and again once it has been destroyed.
    static Messenger* Instance();
    // Shows the message on the scene's messenger; without one the message is logged and dropped.
    static void Show(const std::string& t, const std::string& d);

    // The animation controller on this object, found on first use.
    Engine::Animator* Animator();

private:
    void _show(const std::string& t, const std::string& d);

    Engine::Ref<Engine::Animator> mAnimator;
    static inline Engine::Ref<Messenger> mInstance;
};

}  // namespace Quorvane
