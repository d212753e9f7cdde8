#pragma once
// How a collider's surface behaves in contacts: bounciness, friction, and how the values of two
// touching surfaces combine. Loaded as a resource from "Materials/<name>" (a JSON file); the format
// is described in docs/physics.md.
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Quorvane::Engine {

// When the two surfaces of a contact ask for different rules, the later one in this list wins.
enum class PhysicsMaterialCombine { Average = 0, Minimum = 1, Multiply = 2, Maximum = 3 };

class PhysicsMaterial {
public:
    std::string name;        // the resource path it was loaded from, or empty
    float bounciness = 0.f;  // 0 no rebound .. 1 full rebound
    float friction = 0.6f;
    PhysicsMaterialCombine bounceCombine = PhysicsMaterialCombine::Average;
    PhysicsMaterialCombine frictionCombine = PhysicsMaterialCombine::Average;

    // A material from the resource folder ("Materials/jumping"); none when there is no such file
    // or it is not a JSON object (the latter with an error line). Bad members keep their defaults,
    // each with a warning.
    static std::shared_ptr<PhysicsMaterial> Load(const std::string& path);
    static std::shared_ptr<PhysicsMaterial> FromJson(const nlohmann::json& data, const std::string& where);

    // The surface of colliders that have no material of their own.
    static const PhysicsMaterial& Default();

    // The value a contact uses for two surfaces.
    static float Combine(float a, PhysicsMaterialCombine ruleA, float b, PhysicsMaterialCombine ruleB);

    static const char* CombineName(PhysicsMaterialCombine c);
};

}  // namespace Quorvane::Engine
