#pragma once
// The crazy fruits' magic: an apple rain from the sky above a crazy apple, and a crazy banana
// bursting into a spray of bananas a moment after its throw. Each effect attaches a fresh
// MagicManager to the crazy fruit's object and runs there, so it is centred on the fruit and ends
// with it.
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace Quorvane {

class Throwable;

class MagicManager : public Engine::Behaviour {
public:
    // A handful of apples fall from 7 to 12 units above the crazy apple `t`.
    static void AppleRain(Throwable& t);
    // The crazy banana `t` bursts `delay` seconds of game time from now, wherever it is by then.
    static void ExplosiveBanana(Throwable& t, float delay);

    void _appleRain();
    void _explosiveBanana(float delay);
    Engine::Routine ExplosiveBananaWithDelay(float delay);
};

}  // namespace Quorvane
