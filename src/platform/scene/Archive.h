#pragma once
// Public fields of components, read from scene data or written to a dump. A component lists its
// fields once in Serialize; the same list serves both directions.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/Math.h"
#include "platform/base/Object.h"

namespace Quorvane::Engine {

class GameObject;
class Behaviour;

// A method of a behaviour on a target object, bound in scene data by name.
struct MethodBinding {
    Ref<GameObject> target;
    std::string method;
    // Calls the method on the first behaviour of the target that has it; false when none does.
    bool Invoke() const;
};

// A reference to an object template by resource path ("Prefabs/apple").
struct PrefabRef {
    std::string path;
    bool empty() const { return path.empty(); }
};

class Archive {
public:
    virtual ~Archive() = default;
    virtual bool IsReading() const = 0;
    // Whether scene data names this field (reading only); absent fields keep their values.
    virtual bool Has(const char* name) const = 0;

    virtual void Field(const char* name, bool& v) = 0;
    virtual void Field(const char* name, int& v) = 0;
    virtual void Field(const char* name, float& v) = 0;
    virtual void Field(const char* name, std::string& v) = 0;
    virtual void Field(const char* name, Vector2& v) = 0;
    virtual void Field(const char* name, Vector3& v) = 0;
    virtual void Field(const char* name, Vector4& v) = 0;     // also Color: [r,g,b] or [r,g,b,a] or "#rrggbb[aa]"
    virtual void Field(const char* name, Quaternion& v) = 0;  // Euler degrees [x,y,z] in data
    virtual void Field(const char* name, std::vector<float>& v) = 0;
    virtual void Field(const char* name, std::vector<std::string>& v) = 0;
    virtual void Field(const char* name, Ref<GameObject>& v) = 0;  // "#id" or an object's name
    virtual void Field(const char* name, std::vector<Ref<GameObject>>& v) = 0;
    virtual void Field(const char* name, PrefabRef& v) = 0;
    virtual void Field(const char* name, MethodBinding& v) = 0;  // {"target": ref, "method": name}
    virtual void Field(const char* name, std::vector<MethodBinding>& v) = 0;
    // Free-form data for components with structured settings (animation states and the like).
    virtual void Field(const char* name, nlohmann::json& v) = 0;

    // A component on a referenced object.
    template <typename T>
    void Component(const char* name, Ref<T>& v);
};

}  // namespace Quorvane::Engine

#include "platform/scene/Component.h"

namespace Quorvane::Engine {
template <typename T>
void Archive::Component(const char* name, Ref<T>& v) {
    Ref<GameObject> go;
    if (!IsReading() && v) go = Ref<GameObject>(&dynamic_cast<Engine::Component&>(*v.get()).gameObject());
    Field(name, go);
    if (IsReading() && Has(name)) v = go ? Ref<T>(go->GetComponent<T>()) : Ref<T>();
}
}  // namespace Quorvane::Engine
