#pragma once
// Something in a scene that shows how far a scene load has got.
namespace Quorvane {

class IProgressBar {
public:
    virtual ~IProgressBar() = default;
    // Called once a frame while a load runs; percent is a fraction from 0 to 1.
    virtual void OnProgress(float percent) = 0;
};

}  // namespace Quorvane
