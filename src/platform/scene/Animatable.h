#pragma once
// What an animation clip may set on a component.
#include <string>

#include "platform/base/Math.h"

namespace Quorvane::Engine {

// Components that animation may drive besides transforms: mesh renderers take "color", "emission"
// and "alpha", UI images and labels "color" and "alpha", canvas groups "alpha", and any component
// may take properties of its own such as "fillAmount". Values come as up to four numbers in x, y,
// z, w. Animation finds them by this interface alone, so it knows no drawing or UI class.
class IAnimatable {
public:
    virtual ~IAnimatable() = default;
    // Takes the value of a property this component has; false when it has no such property.
    virtual bool SetAnimatedValue(const std::string& property, const Vector4& value) = 0;
    // The property's present value (for blending from it); false when it has no such property.
    virtual bool GetAnimatedValue(const std::string& property, Vector4& value) const = 0;
};

}  // namespace Quorvane::Engine
