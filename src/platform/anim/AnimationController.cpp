/*
 * Turns a JSON description of states, tracks, events and transitions into a shared constant
 * controller, and samples its tracks. Load() finds the file and caches the result; Build() does
 * the work through Parser in a fixed order: parameters, then states, then transitions, since
 * transitions refer to the others by index. Unusable parts are dropped with a warning, so one slip
 * does not cost the whole controller; Build() gives null only for data that is not an object.
 * AnimationTrack::Evaluate() relies on the key order that the parser sets up, and uses ApplyEase()
 * between two keys.
 */
#include "platform/anim/AnimationController.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/base/Resources.h"

namespace Quorvane::Engine {

using json = nlohmann::json;

// Maps progress between two keys to a blend weight. Input outside 0 to 1 is clamped, and every
// curve starts at 0 and ends at 1, so a segment meets its keys exactly.
float ApplyEase(AnimationEase ease, float u) {
    u = std::clamp(u, 0.f, 1.f);
    switch (ease) {
        case AnimationEase::Linear:
            return u;
        case AnimationEase::Smooth:
            // Flat at both ends: 0.25 gives 0.15625, 0.5 gives 0.5.
            return u * u * (3 - 2 * u);
        case AnimationEase::In:
            return u * u;
        case AnimationEase::Out:
            return 1 - (1 - u) * (1 - u);
        case AnimationEase::Back: {
            // Overshoots a little and settles: pop-ups and presses.
            const float c1 = 1.70158f, c3 = c1 + 1;
            const float v = u - 1;
            // At u = 0.5 this is already about 1.088. Weights above 1 push the value past the
            // later key, so a colour or scale may leave its range for a moment.
            return 1 + c3 * v * v * v + c1 * v * v;
        }
        case AnimationEase::Step:
            return u >= 1 ? 1.f : 0.f;
    }
    return u;
}

// Holds the first value before the first key and the last value after the last one. In between,
// keys must be sorted by time, as the search is binary; Parser::Track() sorts them.
Vector4 AnimationTrack::Evaluate(float time) const {
    if (keys.empty()) return {0, 0, 0, 0};
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // Finds the first key later than time. The two checks above leave time strictly inside the
    // range, so there is a key on both sides. Of several keys at one time the last one becomes a,
    // which makes an instant jump.
    auto next =
        std::upper_bound(keys.begin(), keys.end(), time, [](float t, const AnimationKey& k) { return t < k.time; });
    const AnimationKey& b = *next;
    const AnimationKey& a = *(next - 1);
    const float span = b.time - a.time;
    // Keys at 0 and 2 seconds with values 10 and 20, read at 0.5, give u = 0.25: 12.5 with linear
    // ease, 11.5625 with smooth.
    const float u = span > 0 ? (time - a.time) / span : 1.f;
    // The curve belongs to the key being approached. An on/off value has nothing in between, so it
    // switches at the key whatever ease is set.
    const AnimationEase ease = property == AnimationProperty::Active ? AnimationEase::Step : b.ease;
    return glm::mix(a.value, b.value, ApplyEase(ease, u));
}

namespace {

// Reads the sections of one controller, with mSource as the label in its messages. Value(), Ease()
// and Fits() just return false on bad input; their callers know the place and log it.
class Parser {
public:
    explicit Parser(std::string source) : mSource(std::move(source)) {}

    void Warn(const std::string& what) const { Log::Warning("Animation controller " + mSource + ": " + what); }

    std::vector<AnimationParameter> Parameters(const json& j) const {
        std::vector<AnimationParameter> out;
        if (j.is_null()) return out;
        if (!j.is_object()) {
            Warn("\"parameters\" should be an object of names and types");
            return out;
        }
        // The JSON library keeps object keys sorted, so parameters come out in name order, not
        // file order. Conditions store positions in this list, so it must not be reordered later.
        for (auto& [name, spec] : j.items()) {
            AnimationParameter p;
            p.name = name;
            std::string type;
            const json* def = nullptr;
            // Short forms: "trigger" names a type, true is a bool that starts on, 3 is an int that
            // starts at 3. A bare 1.5 fits none and is left out.
            if (spec.is_string()) {
                type = spec.get<std::string>();
            } else if (spec.is_boolean()) {
                type = "bool";
                def = &spec;
            } else if (spec.is_number_integer()) {
                type = "int";
                def = &spec;
            } else if (spec.is_object() && spec.contains("type") && spec["type"].is_string()) {
                type = spec["type"].get<std::string>();
                if (spec.contains("default")) def = &spec["default"];
            } else {
                Warn("parameter \"" + name +
                     "\" should be \"trigger\", \"bool\", \"int\" or {\"type\", \"default\"}; left out");
                continue;
            }
            if (type == "trigger")
                p.type = AnimationParameterType::Trigger;
            else if (type == "bool")
                p.type = AnimationParameterType::Bool;
            else if (type == "int" || type == "integer")
                p.type = AnimationParameterType::Int;
            else {
                Warn("parameter \"" + name + "\" has the unknown type \"" + type + "\"; left out");
                continue;
            }
            // A default given for a trigger is ignored. Fractions round to the nearest whole
            // number, halves away from zero: 2.5 becomes 3.
            if (def && p.type != AnimationParameterType::Trigger) {
                if (def->is_boolean())
                    p.defaultValue = def->get<bool>() ? 1 : 0;
                else if (def->is_number())
                    p.defaultValue = static_cast<int>(std::lround(def->get<double>()));
                else
                    Warn("parameter \"" + name + "\" has a default that is not a number or boolean; it starts at 0");
                // Brings a numeric default of a bool to 0 or 1: 5 becomes 1. Rounding comes first,
                // so 0.4 ends as 0.
                if (p.type == AnimationParameterType::Bool) p.defaultValue = p.defaultValue != 0;
            }
            out.push_back(p);
        }
        return out;
    }

    // Numbers of one key value; `count` how many were given (0: unreadable).
    static bool Value(const json& j, Vector4& v, int& count) {
        v = {0, 0, 0, 0};
        count = 0;
        if (j.is_boolean()) {
            v.x = j.get<bool>() ? 1.f : 0.f;
            count = 1;
            return true;
        }
        if (j.is_number()) {
            v.x = j.get<float>();
            count = 1;
            return true;
        }
        if (j.is_string()) {
            std::string s = j.get<std::string>();
            // Colours are #rrggbb or #rrggbbaa. All digits are checked before the conversion,
            // because std::stoi throws on text it cannot read.
            if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
            for (size_t i = 1; i < s.size(); ++i)
                if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
            auto hex = [&](size_t i) { return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.f; };
            // "#ff8000" becomes (1, 0.502, 0, 1) with count 3: alpha is filled in as opaque, but
            // the count tells that it was not given.
            v = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.f};
            count = s.size() == 9 ? 4 : 3;
            return true;
        }
        if (!j.is_array() || j.empty() || j.size() > 4) return false;
        // A bad element returns with count still 0 and v partly filled, so v is only good when the
        // result is true.
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return false;
            v[static_cast<int>(i)] = j[i].get<float>();
        }
        count = static_cast<int>(j.size());
        return true;
    }

    // Writes e only when the name is known, so the caller's starting value survives a failure.
    static bool Ease(const json& j, AnimationEase& e) {
        if (!j.is_string()) return false;
        static const std::map<std::string, AnimationEase> names{
            {"linear", AnimationEase::Linear}, {"smooth", AnimationEase::Smooth}, {"in", AnimationEase::In},
            {"out", AnimationEase::Out},       {"back", AnimationEase::Back},     {"step", AnimationEase::Step}};
        auto it = names.find(j.get<std::string>());
        if (it == names.end()) return false;
        e = it->second;
        return true;
    }

    // A missing ease inherits the fallback, from state to track to key; Build() starts the chain
    // with linear.
    AnimationEase EaseOr(const json& owner, AnimationEase fallback, const std::string& where) const {
        if (!owner.is_object() || !owner.contains("ease")) return fallback;
        AnimationEase e = fallback;
        if (!Ease(owner["ease"], e)) Warn(where + ": unknown ease " + owner["ease"].dump() + "; linear is used");
        return e;
    }

    // Any other name becomes a custom property instead of an error, so a track called "glow" is
    // kept under that name.
    static AnimationProperty PropertyOf(const std::string& name) {
        if (name == "position") return AnimationProperty::Position;
        if (name == "rotation") return AnimationProperty::Rotation;
        if (name == "scale") return AnimationProperty::Scale;
        if (name == "color") return AnimationProperty::Color;
        if (name == "emission") return AnimationProperty::Emission;
        if (name == "alpha") return AnimationProperty::Alpha;
        if (name == "active") return AnimationProperty::Active;
        return AnimationProperty::Custom;
    }

    // Whether `count` numbers make a value of this property.
    static bool Fits(AnimationProperty p, int count) {
        // Colours may leave out alpha, and one number is enough for an even scale, which Track()
        // spreads over three axes.
        switch (p) {
            case AnimationProperty::Position:
            case AnimationProperty::Rotation:
                return count == 3;
            case AnimationProperty::Scale:
                return count == 1 || count == 3;
            case AnimationProperty::Color:
            case AnimationProperty::Emission:
                return count == 3 || count == 4;
            case AnimationProperty::Alpha:
            case AnimationProperty::Active:
                return count == 1;
            case AnimationProperty::Custom:
                return count >= 1;
        }
        return false;
    }

    // Accepts a bare list of keys, or an object with "keys" and optionally "path" and "ease". A
    // returned track has at least one key and its keys are sorted; Build() needs both to read the
    // duration from the last key.
    std::optional<AnimationTrack> Track(const std::string& property, const json& spec, AnimationEase stateEase,
                                        const std::string& where) const {
        AnimationTrack t;
        t.name = property;
        t.property = PropertyOf(property);
        const json* keys = &spec;
        AnimationEase ease = stateEase;
        if (spec.is_object()) {
            if (spec.contains("path")) {
                if (spec["path"].is_string())
                    t.path = spec["path"].get<std::string>();
                else
                    Warn(where + ": \"path\" should be a text");
            }
            ease = EaseOr(spec, stateEase, where);
            if (!spec.contains("keys")) {
                Warn(where + ": no \"keys\"; left out");
                return std::nullopt;
            }
            keys = &spec["keys"];
        }
        if (!keys->is_array()) {
            Warn(where + ": keys should be a list of [time, value]; left out");
            return std::nullopt;
        }
        int minCount = 4;
        for (auto& k : *keys) {
            const json *time = nullptr, *value = nullptr, *keyEase = nullptr;
            // Keys come as [time, value], [time, value, ease] or an object with the same names.
            // time and value are set together, so checking time alone guards both pointers below.
            if (k.is_array() && (k.size() == 2 || k.size() == 3)) {
                time = &k[0];
                value = &k[1];
                if (k.size() == 3) keyEase = &k[2];
            } else if (k.is_object() && k.contains("time") && k.contains("value")) {
                time = &k["time"];
                value = &k["value"];
                if (k.contains("ease")) keyEase = &k["ease"];
            }
            AnimationKey key;
            int count = 0;
            if (!time || !time->is_number() || time->get<float>() < 0 || !Value(*value, key.value, count) ||
                !Fits(t.property, count)) {
                Warn(where + ": the key " + k.dump() + " is not [time, value] with a value that fits \"" + property +
                     "\"; left out");
                continue;
            }
            key.time = time->get<float>();
            key.ease = ease;
            if (keyEase && !Ease(*keyEase, key.ease))
                Warn(where + ": unknown ease " + keyEase->dump() + "; linear is used");
            // One number scales evenly: 1.5 becomes (1.5, 1.5, 1.5). The count is raised too, or
            // the track would claim a single component.
            if (t.property == AnimationProperty::Scale && count == 1) {
                key.value = Vector4(key.value.x, key.value.x, key.value.x, 0);
                count = 3;
            }
            minCount = std::min(minCount, count);
            t.keys.push_back(key);
        }
        if (t.keys.empty()) {
            Warn(where + ": no usable keys; left out");
            return std::nullopt;
        }
        // The smallest count holds for the whole track: one colour key with 3 numbers among others
        // with 4 gives 3, since not all keys supply alpha.
        t.components = minCount;
        // Evaluate() searches by time. A stable sort keeps keys of equal time in file order, which
        // decides the jump between them.
        std::stable_sort(t.keys.begin(), t.keys.end(),
                         [](const AnimationKey& a, const AnimationKey& b) { return a.time < b.time; });
        return t;
    }

    // Takes an object keyed by property, read in name order, or a list read in file order. Object
    // keys are unique, so only the list can hold two tracks for one property, say with different
    // paths.
    std::vector<AnimationTrack> Tracks(const json& j, AnimationEase stateEase, const std::string& state) const {
        std::vector<AnimationTrack> out;
        if (j.is_null()) return out;
        const std::string where = "state \"" + state + "\"";
        if (j.is_object()) {
            for (auto& [property, spec] : j.items())
                if (auto t = Track(property, spec, stateEase, where + ", track \"" + property + "\""))
                    out.push_back(*t);
        } else if (j.is_array()) {
            for (auto& spec : j) {
                if (!spec.is_object() || !spec.contains("property") || !spec["property"].is_string()) {
                    Warn(where + ": a track without \"property\"; left out");
                    continue;
                }
                std::string property = spec["property"].get<std::string>();
                if (auto t = Track(property, spec, stateEase, where + ", track \"" + property + "\""))
                    out.push_back(*t);
            }
        } else {
            Warn(where + ": \"tracks\" should be an object or a list");
        }
        return out;
    }

    // Returns the events sorted by time; those of equal time stay in file order. A missing time
    // counts as 0, but a bad one drops the event.
    std::vector<AnimationEvent> Events(const json& j, const std::string& state) const {
        std::vector<AnimationEvent> out;
        if (j.is_null()) return out;
        if (!j.is_array()) {
            Warn("state \"" + state + "\": \"events\" should be a list");
            return out;
        }
        for (auto& e : j) {
            if (!e.is_object() || !e.contains("method") || !e["method"].is_string() ||
                e["method"].get<std::string>().empty() ||
                (e.contains("time") && (!e["time"].is_number() || e["time"].get<float>() < 0))) {
                Warn("state \"" + state + "\": the event " + e.dump() +
                     " should be {\"time\": seconds, \"method\": name}; left out");
                continue;
            }
            out.push_back({e.value("time", 0.f), e["method"].get<std::string>()});
        }
        std::stable_sort(out.begin(), out.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
        return out;
    }

    // Transitions name states and parameters, so they are read once all states are known.
    std::vector<AnimationTransition> Transitions(const json& j, const std::vector<AnimationParameter>& params,
                                                 const std::vector<std::string>& stateNames,
                                                 const std::string& where) const {
        std::vector<AnimationTransition> out;
        if (j.is_null()) return out;
        if (!j.is_array()) {
            Warn(where + ": transitions should be a list");
            return out;
        }
        for (auto& t : j) {
            AnimationTransition tr;
            if (!t.is_object() || !t.contains("to") || !t["to"].is_string()) {
                Warn(where + ": the transition " + t.dump() + " has no \"to\"; left out");
                continue;
            }
            std::string to = t["to"].get<std::string>();
            auto it = std::find(stateNames.begin(), stateNames.end(), to);
            if (it == stateNames.end()) {
                Warn(where + ": a transition goes to \"" + to + "\", which is not a state; left out");
                continue;
            }
            // A position among the names is also the state's index in mStates, as Build() fills
            // both lists together.
            tr.to = static_cast<int>(it - stateNames.begin());
            // A bad exit time or blend is only reported, and the default stays. An exit time below
            // 0 means none.
            if (t.contains("exitTime")) {
                if (t["exitTime"].is_number() && t["exitTime"].get<float>() >= 0)
                    tr.exitTime = t["exitTime"].get<float>();
                else
                    Warn(where + ": \"exitTime\" of the transition to \"" + to +
                         "\" should be a number of passes, 0 or more");
            }
            if (t.contains("blend")) {
                if (t["blend"].is_number() && t["blend"].get<float>() >= 0)
                    tr.blend = t["blend"].get<float>();
                else
                    Warn(where + ": \"blend\" of the transition to \"" + to + "\" should be seconds, 0 or more");
            }
            if (t.contains("canSelf") && t["canSelf"].is_boolean()) tr.canSelf = t["canSelf"].get<bool>();
            // Cleared by the first unreadable condition, which Condition() has already reported;
            // the check after the loop tests it to avoid a second warning.
            bool ok = true;
            if (t.contains("conditions")) {
                if (!t["conditions"].is_array()) {
                    Warn(where + ": \"conditions\" of the transition to \"" + to +
                         "\" should be a list; transition left out");
                    continue;
                }
                for (auto& cj : t["conditions"]) {
                    auto cond = Condition(cj, params, where + ", transition to \"" + to + "\"");
                    if (!cond) {
                        ok = false;
                        break;
                    }
                    tr.conditions.push_back(*cond);
                }
            }
            // Without a condition or an exit time a transition would fire at once, for ever.
            if (ok && tr.conditions.empty() && tr.exitTime < 0) {
                Warn(where + ": the transition to \"" + to + "\" has neither conditions nor an exit time; left out");
                continue;
            }
            if (ok) out.push_back(tr);
        }
        return out;
    }

    // A condition that cannot be read drops its whole transition: leaving it out would make the
    // transition fire when it should not.
    std::optional<AnimationCondition> Condition(const json& j, const std::vector<AnimationParameter>& params,
                                                const std::string& where) const {
        if (!j.is_object() || !j.contains("param") || !j["param"].is_string()) {
            Warn(where + ": the condition " + j.dump() + " has no \"param\"; transition left out");
            return std::nullopt;
        }
        std::string name = j["param"].get<std::string>();
        auto it =
            std::find_if(params.begin(), params.end(), [&](const AnimationParameter& p) { return p.name == name; });
        if (it == params.end()) {
            Warn(where + ": the condition names \"" + name + "\", which is not a parameter; transition left out");
            return std::nullopt;
        }
        AnimationCondition c;
        c.parameter = static_cast<int>(it - params.begin());
        // Searched in this order, and the first name found wins: with both "equals" and "less"
        // present, "less" is ignored.
        static const std::vector<std::pair<const char*, AnimationCondition::Op>> ops{
            {"equals", AnimationCondition::Op::Equals},
            {"notEquals", AnimationCondition::Op::NotEquals},
            {"greater", AnimationCondition::Op::Greater},
            {"less", AnimationCondition::Op::Less}};
        const json* operand = nullptr;
        for (auto& [key, op] : ops)
            if (j.contains(key)) {
                c.op = op;
                operand = &j[key];
                break;
            }
        switch (it->type) {
            case AnimationParameterType::Trigger:
                if (operand) {
                    Warn(where + ": the trigger \"" + name + "\" takes no comparison; transition left out");
                    return std::nullopt;
                }
                c.op = AnimationCondition::Op::If;
                return c;
            case AnimationParameterType::Bool:
                if (!operand) return c;  // true
                if (!operand->is_boolean() ||
                    (c.op != AnimationCondition::Op::Equals && c.op != AnimationCondition::Op::NotEquals)) {
                    Warn(where + ": the bool \"" + name +
                         "\" compares with \"equals\": true or false; transition left out");
                    return std::nullopt;
                }
                {
                    // Folds four spellings into two tests: {"notEquals": false} gives want = true
                    // and so If, the same as {"equals": true}.
                    bool want = operand->get<bool>();
                    if (c.op == AnimationCondition::Op::NotEquals) want = !want;
                    c.op = want ? AnimationCondition::Op::If : AnimationCondition::Op::IfNot;
                }
                return c;
            case AnimationParameterType::Int:
                if (!operand || !operand->is_number_integer()) {
                    Warn(where + ": the integer \"" + name +
                         "\" needs \"equals\", \"notEquals\", \"greater\" or \"less\" with a whole number; transition "
                         "left out");
                    return std::nullopt;
                }
                c.value = operand->get<int>();
                return c;
        }
        return std::nullopt;
    }

private:
    std::string mSource;
};

// One parsed file and the write time it had. Holding the controller here keeps it alive while
// nobody uses it; replacing the entry does not disturb users who still hold the old one.
struct CacheEntry {
    std::filesystem::file_time_type stamp;
    std::shared_ptr<const AnimationController> controller;
};

}  // namespace

// Returns the index that transitions and mDefault use, or -1. Build() lets each name in once, so
// the first match is the only one.
int AnimationController::FindState(const std::string& name) const {
    for (size_t i = 0; i < mStates.size(); ++i)
        if (mStates[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimationController::FindParameter(const std::string& name) const {
    for (size_t i = 0; i < mParameters.size(); ++i)
        if (mParameters[i].name == name) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<const AnimationController> AnimationController::Parse(const json& data, const std::string& source) {
    return Build(data, source, source);
}

std::shared_ptr<const AnimationController> AnimationController::Build(const json& data, const std::string& source,
                                                                      const std::string& name) {
    if (!data.is_object()) {
        Log::Error("Animation controller " + source + " is not a JSON object");
        return nullptr;
    }
    Parser p(source);
    auto c = std::make_shared<AnimationController>();
    c->mName = name;
    c->mParameters = p.Parameters(data.contains("parameters") ? data["parameters"] : json());

    // A local copy that has to outlive the second pass over the states, because stateData points
    // into it.
    const json states = data.contains("states") ? data["states"] : json();
    // stateData[i], names[i] and mStates[i] belong to the same state, so a state that is left out
    // must skip all three.
    std::vector<const json*> stateData;
    std::vector<std::string> names;
    if (!states.is_array() || states.empty()) {
        p.Warn("no \"states\" list; the animator holds its object as it is");
    } else {
        for (auto& s : states) {
            if (!s.is_object() || !s.contains("name") || !s["name"].is_string() ||
                s["name"].get<std::string>().empty()) {
                p.Warn("a state without a \"name\"; left out");
                continue;
            }
            std::string name = s["name"].get<std::string>();
            if (std::find(names.begin(), names.end(), name) != names.end()) {
                p.Warn("a second state \"" + name + "\"; left out");
                continue;
            }
            AnimationState st;
            st.name = name;
            if (s.contains("loop") && s["loop"].is_boolean()) st.loop = s["loop"].get<bool>();
            if (s.contains("space")) {
                if (s["space"] == "absolute")
                    st.relative = false;
                else if (s["space"] != "relative")
                    p.Warn("state \"" + name + "\": \"space\" is \"relative\" or \"absolute\"; relative is used");
            }
            if (s.contains("speed")) {
                if (s["speed"].is_number() && s["speed"].get<float>() >= 0)
                    st.speed = s["speed"].get<float>();
                else
                    p.Warn("state \"" + name + "\": \"speed\" should be a number, 0 or more");
            }
            AnimationEase ease = p.EaseOr(s, AnimationEase::Linear, "state \"" + name + "\"");
            st.tracks = p.Tracks(s.contains("tracks") ? s["tracks"] : json(), ease, name);
            st.events = p.Events(s.contains("events") ? s["events"] : json(), name);
            // The duration is the latest key or event: keys up to 0.4 s and an event at 0.6 s give
            // 0.6. back() is the latest key because each track is sorted and not empty.
            float last = 0;
            for (auto& t : st.tracks) last = std::max(last, t.keys.back().time);
            for (auto& e : st.events) last = std::max(last, e.time);
            st.duration = last;
            // A given duration replaces the computed one, even if it is shorter.
            if (s.contains("duration")) {
                if (s["duration"].is_number() && s["duration"].get<float>() >= 0)
                    st.duration = s["duration"].get<float>();
                else
                    p.Warn("state \"" + name + "\": \"duration\" should be seconds, 0 or more");
            }
            c->mStates.push_back(std::move(st));
            stateData.push_back(&s);
            names.push_back(name);
        }
    }
    // A second pass, so that a state can lead to one that stands further down in the file.
    for (size_t i = 0; i < c->mStates.size(); ++i) {
        const json& s = *stateData[i];
        c->mStates[i].transitions = p.Transitions(s.contains("transitions") ? s["transitions"] : json(), c->mParameters,
                                                  names, "state \"" + names[i] + "\"");
    }
    c->mAnyState =
        p.Transitions(data.contains("anyState") ? data["anyState"] : json(), c->mParameters, names, "any state");
    // The first accepted state is the default unless a valid name replaces it; FindState() gives
    // -1 for unknown names.
    if (!c->mStates.empty()) c->mDefault = 0;
    if (data.contains("defaultState")) {
        int d = data["defaultState"].is_string() ? c->FindState(data["defaultState"].get<std::string>()) : -1;
        if (d >= 0)
            c->mDefault = d;
        else
            p.Warn("the default state " + data["defaultState"].dump() + " is not a state; the first one is used");
    }
    return c;
}

// Returns null without a message when no file is found. The cache is keyed by the found file's
// path, so two names for one file share an entry.
std::shared_ptr<const AnimationController> AnimationController::Load(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, CacheEntry> cache;
    auto file = Resources::Find(path, {".json"});
    if (!file) return nullptr;
    std::error_code ec;
    // Taken before reading: if the file is written in between, the stored stamp is old and the
    // next call reads it again. The form with an error code does not throw.
    auto stamp = std::filesystem::last_write_time(*file, ec);
    // Held through parsing, so two threads asking for the same file parse it once.
    std::lock_guard lock(mutex);
    if (auto it = cache.find(file->string()); it != cache.end() && it->second.stamp == stamp)
        return it->second.controller;
    auto text = Resources::ReadFile(*file);
    // The false turns exceptions off, so bad text comes back as discarded. An unreadable file
    // becomes empty text and takes the same path.
    json data = json::parse(text.value_or(""), nullptr, false);
    if (data.is_discarded()) {
        Log::Error("Animation controller " + file->string() + " is not valid JSON");
        return nullptr;
    }
    auto c = Build(data, "\"" + path + "\"", path);
    // Failures are not stored, so a broken file is tried again on the next call.
    if (c) cache[file->string()] = {stamp, c};
    return c;
}

}  // namespace Quorvane::Engine
