#pragma once
// A component that holds a mesh (a renderer): colliders take their shape from it without knowing
// what draws it.
#include <memory>

#include "platform/scene/Mesh.h"

namespace Quorvane::Engine {

class IMeshSource {
public:
    virtual ~IMeshSource() = default;
    virtual std::shared_ptr<const Mesh> sourceMesh() const = 0;
};

}  // namespace Quorvane::Engine
