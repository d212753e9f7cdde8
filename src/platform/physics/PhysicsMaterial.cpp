/*
 * Turns a JSON resource into a surface description and computes the value two touching surfaces
 * share. Load finds and parses the file, then FromJson starts from a default material and
 * overwrites only the members it can read, so a bad member costs a warning and not the material.
 * Combine takes plain numbers and rules, so it can serve bounciness and friction alike.
 */
#include "platform/physics/PhysicsMaterial.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/base/Resources.h"

namespace Quorvane::Engine {
namespace {

// Case is ignored, so "Multiply" and "MULTIPLY" are the same. On an unknown word out is left
// untouched, which ReadCombine relies on.
bool ParseCombine(std::string text, PhysicsMaterialCombine& out) {
    // The unsigned char matters: std::tolower is undefined for most negative values, which a plain
    // char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    if (text == "average")
        out = PhysicsMaterialCombine::Average;
    else if (text == "minimum")
        out = PhysicsMaterialCombine::Minimum;
    else if (text == "multiply")
        out = PhysicsMaterialCombine::Multiply;
    else if (text == "maximum")
        out = PhysicsMaterialCombine::Maximum;
    else
        return false;
    return true;
}

// An absent key leaves out as it was, without a warning. With 0 to 1 allowed, 1.5 becomes 1 and
// -0.2 becomes 0, each logged.
void ReadNumber(const nlohmann::json& data, const char* key, float lo, float hi, float& out, const std::string& where) {
    if (!data.contains(key)) return;
    const auto& v = data[key];
    if (!v.is_number()) {
        Log::Warning("\"" + std::string(key) + "\" of physics material " + where + " is not a number; kept " +
                     std::to_string(out));
        return;
    }
    float f = v.get<float>();
    if (!(f >= lo && f <= hi)) {  // also catches NaN
        // std::clamp would let NaN through, since it fails both comparisons, so the former value
        // is used.
        float clamped = std::isnan(f) ? out : std::clamp(f, lo, hi);
        Log::Warning("\"" + std::string(key) + "\" of physics material " + where + " is outside " + std::to_string(lo) +
                     ".." + std::to_string(hi) + "; using " + std::to_string(clamped));
        f = clamped;
    }
    out = f;
}

void ReadCombine(const nlohmann::json& data, const char* key, PhysicsMaterialCombine& out, const std::string& where) {
    if (!data.contains(key)) return;
    const auto& v = data[key];
    // The type test must come first: get<std::string>() throws on other JSON types.
    if (!v.is_string() || !ParseCombine(v.get<std::string>(), out))
        Log::Warning("\"" + std::string(key) + "\" of physics material " + where +
                     " should be one of Average, Minimum, Multiply, Maximum; kept " +
                     PhysicsMaterial::CombineName(out));
}

}  // namespace

std::shared_ptr<PhysicsMaterial> PhysicsMaterial::Load(const std::string& path) {
    auto file = Resources::Find(path, {".json"});
    if (!file) return nullptr;
    auto text = Resources::ReadFile(*file);
    // The false turns off parse exceptions, so bad JSON comes back as a discarded value.
    auto data = nlohmann::json::parse(text.value_or(""), nullptr, false);
    if (data.is_discarded() || !data.is_object()) {
        Log::Error("Physics material " + file->string() + " is not a JSON object");
        return nullptr;
    }
    auto m = FromJson(data, "\"" + path + "\"");
    // Collider::Serialize writes this path back to the scene.
    m->name = path;
    return m;
}

std::shared_ptr<PhysicsMaterial> PhysicsMaterial::FromJson(const nlohmann::json& data, const std::string& where) {
    auto m = std::make_shared<PhysicsMaterial>();
    if (!data.is_object()) {
        Log::Warning("Physics material " + where + " is not a JSON object; using the default surface");
        return m;
    }
    ReadNumber(data, "bounciness", 0.f, 1.f, m->bounciness, where);
    ReadNumber(data, "friction", 0.f, 1e6f, m->friction, where);
    ReadCombine(data, "bounceCombine", m->bounceCombine, where);
    ReadCombine(data, "frictionCombine", m->frictionCombine, where);
    for (auto& [key, value] : data.items()) {
        (void)value;
        // Names are matched by exact case: "Friction" is reported here and friction keeps its
        // default.
        if (key != "bounciness" && key != "friction" && key != "bounceCombine" && key != "frictionCombine")
            Log::Warning("Physics material " + where + " has an unknown member \"" + key + "\"; ignored");
    }
    return m;
}

const PhysicsMaterial& PhysicsMaterial::Default() {
    static const PhysicsMaterial d;
    return d;
}

float PhysicsMaterial::Combine(float a, PhysicsMaterialCombine ruleA, float b, PhysicsMaterialCombine ruleB) {
    // The higher enum value wins whichever side it is on, so the order of the enumerators matters:
    // Average with Multiply gives Multiply, and 0.5 with 0.6 then makes 0.3.
    switch (std::max(ruleA, ruleB)) {
        case PhysicsMaterialCombine::Average:
            return (a + b) * 0.5f;
        case PhysicsMaterialCombine::Minimum:
            return std::min(a, b);
        case PhysicsMaterialCombine::Multiply:
            return a * b;
        case PhysicsMaterialCombine::Maximum:
            return std::max(a, b);
    }
    return (a + b) * 0.5f;
}

const char* PhysicsMaterial::CombineName(PhysicsMaterialCombine c) {
    switch (c) {
        case PhysicsMaterialCombine::Average:
            return "Average";
        case PhysicsMaterialCombine::Minimum:
            return "Minimum";
        case PhysicsMaterialCombine::Multiply:
            return "Multiply";
        case PhysicsMaterialCombine::Maximum:
            return "Maximum";
    }
    return "Average";
}

}  // namespace Quorvane::Engine
