#pragma once
// What the throw input talks to: every behaviour implementing this interface hears each throw
// gesture and each hold on the charged fruit.

namespace Quorvane {

class IThrowHandler {
public:
    virtual ~IThrowHandler() = default;

    // A throw gesture: `horizontal` is the heading in degrees, positive to the right of straight
    // ahead; `speed` the gesture's strength, 0 for the weakest (a fraction of the screen height).
    virtual void OnThrow(float horizontal, float speed) = 0;
    // The player is holding the charged fruit.
    virtual void OnHold() = 0;
};

}  // namespace Quorvane
