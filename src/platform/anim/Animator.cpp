/*
 * Plays an animation controller on a game object: it steps a clock through the current state's
 * clip, calls the events the clock passes, picks transitions and writes the evaluated tracks into
 * transforms and graphics. LateUpdate or FixedUpdate drives Advance, which runs FireEvents, then
 * TryTransitions, then ApplyPose. A state is entered through Enter, which binds tracks to objects,
 * records the pose to blend from and bumps mEntries; code that has run event handlers compares
 * that counter to learn whether one of them changed the state. mTime is the unwrapped time spent
 * in the state, and mEventCursor marks how far its events have fired. Parameter values live in
 * mParams, apart from the controller, so they outlast a controller change.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/base/Resources.h"
#include "platform/base/Time.h"
#include "platform/scene/Archive.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(Animator);

namespace {
using json = nlohmann::json;

// Events at the very start of a clip fire on the first step after the state is entered.
constexpr float kBeforeStart = -1e-6f;
// A frame never runs more passes of a tiny looping clip than this.
constexpr int kMaxPassesPerStep = 1000;

const char* Article(AnimationParameterType t) {
    switch (t) {
        case AnimationParameterType::Trigger:
            return "a trigger";
        case AnimationParameterType::Bool:
            return "a bool";
        case AnimationParameterType::Int:
            return "an integer";
    }
    // Reached only by a value outside the enum, since the switch returns for each enumerator.
    return "?";
}

const char* TypeName(AnimationParameterType t) {
    switch (t) {
        case AnimationParameterType::Trigger:
            return "trigger";
        case AnimationParameterType::Bool:
            return "bool";
        case AnimationParameterType::Int:
            return "integer";
    }
    return "?";
}

Vector4 Pack(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
// The quaternion constructor takes w first while the packed vector keeps it last, so the identity,
// packed as (0, 0, 0, 1), comes back as Quaternion(1, 0, 0, 0). Pack and Unpack must change
// together.
Quaternion Unpack(const Vector4& v) { return Quaternion(v.w, v.x, v.y, v.z); }
}  // namespace

// Serves both loading and dumping. "state" and "values" are written but not read back, so a loaded
// animator does not resume where the dumped one stood.
void Animator::Serialize(Archive& a) {
    a.Field("controller", mControllerPath);
    a.Field("speed", speed);
    a.Field("unscaledTime", unscaledTime);
    a.Field("animatePhysics", animatePhysics);
    const std::string where = "the animator of \"" + gameObject().name() + "\"";
    if (a.IsReading()) {
        // One of these keys is enough to make the controller inline; those absent are left out of
        // the JSON handed to Parse.
        if (a.Has("states") || a.Has("parameters") || a.Has("anyState") || a.Has("defaultState")) {
            json data = json::object();
            for (const char* key : {"parameters", "states", "anyState", "defaultState"}) {
                if (!a.Has(key)) continue;
                json v;
                a.Field(key, v);
                data[key] = v;
            }
            if (!mControllerPath.empty())
                Log::Warning("Animation controller " + where +
                             " is given both by \"controller\" and inline; the inline one is used");
            // Must be set before controller() is called: that setter checks mInline and, with an
            // empty path, would otherwise store the controller's name as if it were a file path.
            mInline = std::make_shared<const json>(data);
            controller(AnimationController::Parse(data, where));
        } else if (a.Has("controller")) {
            auto c = mControllerPath.empty() ? nullptr : AnimationController::Load(mControllerPath);
            // Load reports a file that is no controller by itself but says nothing of a missing
            // one, so the error here is limited to the case where no such file is found.
            if (!c && !mControllerPath.empty() && !Resources::Find(mControllerPath, {".json"}))
                Log::Error("Animation controller \"" + mControllerPath + "\" of \"" + gameObject().name() +
                           "\" is missing");
            // Runs for a null controller too, so an empty or failed path takes away the controller
            // the animator had. With neither inline keys nor "controller" in the data, the current
            // one stays.
            controller(c);
        }
        return;
    }
    // Written for the dump: the inline controller as given, where the animator is, its values.
    if (mInline)
        for (auto& [key, value] : mInline->items()) {
            json v = value;
            a.Field(key.c_str(), v);
        }
    std::string state = currentState();
    a.Field("state", state);
    json values = json::object();
    // Values are stored as int whatever the type; integers are dumped as numbers, bools and
    // triggers as true or false.
    for (auto& [name, p] : mParams) {
        if (p.type == AnimationParameterType::Int)
            values[name] = p.value;
        else
            values[name] = p.value != 0;
    }
    a.Field("values", values);
}

// ---- parameters ----

void Animator::WarnOnce(const std::string& key, const std::string& text) const {
    // The insert succeeds only the first time a key is seen. Callers prefix the key with the kind
    // of problem, so one name can still be reported once as "param:" and once as "type:".
    if (mWarned.insert(key).second) Log::Warning(text);
}

// Merges the controller's parameters into mParams without losing values already set. After
// SetInteger("level", 3) with no controller, one that declares "level" as an integer leaves it at
// 3, while one that declares it as a bool replaces it with its default. Parameters of an earlier
// controller are not removed.
void Animator::DeclareParameters() {
    if (!mController) return;
    for (auto& p : mController->parameters()) {
        auto it = mParams.find(p.name);
        if (it != mParams.end() && it->second.type == p.type) continue;
        // A trigger starts unset whatever default was given, so entering play cannot fire a
        // transition by itself.
        Param v{p.type, p.type == AnimationParameterType::Trigger ? 0 : p.defaultValue};
        mParams[p.name] = v;
    }
}

// Used by the setters. An unknown name is created with the type the caller asks for; a known name
// of another type gives null, and the setter then changes nothing.
Animator::Param* Animator::Lookup(const std::string& name, AnimationParameterType type) {
    auto it = mParams.find(name);
    if (it == mParams.end()) {
        // Kept all the same: game code reads back what it set, and a controller given later declares it.
        WarnOnce("param:" + name, "Animator on \"" + gameObject().name() + "\": " +
                                      (mController ? "the controller has no parameter \"" + name + "\""
                                                   : "no controller, so no parameter \"" + name + "\""));
        it = mParams.emplace(name, Param{type, 0}).first;
    }
    if (it->second.type != type) {
        WarnOnce("type:" + name, "Animator on \"" + gameObject().name() + "\": \"" + name + "\" is " +
                                     Article(it->second.type) + ", not " + Article(type));
        return nullptr;
    }
    return &it->second;
}

// Used by the getters. Unlike Lookup it does not create a missing parameter, so the caller falls
// back to false or 0.
const Animator::Param* Animator::Find(const std::string& name, AnimationParameterType type) const {
    auto it = mParams.find(name);
    if (it == mParams.end() || it->second.type != type) {
        WarnOnce("get:" + name,
                 "Animator on \"" + gameObject().name() + "\" has no " + TypeName(type) + " \"" + name + "\"");
        return nullptr;
    }
    return &it->second;
}

void Animator::SetTrigger(const std::string& name) {
    // The value stays 1 until a transition that tests this trigger is taken or ResetTrigger is
    // called, so a trigger set early waits across frames.
    if (Param* p = Lookup(name, AnimationParameterType::Trigger)) p->value = 1;
}
void Animator::ResetTrigger(const std::string& name) {
    if (Param* p = Lookup(name, AnimationParameterType::Trigger)) p->value = 0;
}
bool Animator::IsTriggerSet(const std::string& name) const {
    const Param* p = Find(name, AnimationParameterType::Trigger);
    return p && p->value != 0;
}
void Animator::SetBool(const std::string& name, bool value) {
    if (Param* p = Lookup(name, AnimationParameterType::Bool)) p->value = value ? 1 : 0;
}
bool Animator::GetBool(const std::string& name) const {
    const Param* p = Find(name, AnimationParameterType::Bool);
    return p && p->value != 0;
}
void Animator::SetInteger(const std::string& name, int value) {
    if (Param* p = Lookup(name, AnimationParameterType::Int)) p->value = value;
}
int Animator::GetInteger(const std::string& name) const {
    const Param* p = Find(name, AnimationParameterType::Int);
    return p ? p->value : 0;
}
bool Animator::HasParameter(const std::string& name) const {
    // Asks the controller's declarations, not mParams: a value kept for an undeclared name does
    // not count.
    return mController && mController->FindParameter(name) >= 0;
}

// ---- states ----

void Animator::controller(std::shared_ptr<const AnimationController> c) {
    // Swaps the controller and forgets the old state and targets, which index into the old one's
    // lists. A running animator enters the new default state at once; one not running waits for
    // OnEnable, so the order of enabling and assigning does not matter.
    mController = std::move(c);
    if (mController && mControllerPath.empty() && !mInline) mControllerPath = mController->name();
    DeclareParameters();
    mState = -1;
    mTargets.clear();
    if (mRunning && mController && mController->defaultState() >= 0) {
        Enter(mController->defaultState(), 0, 0);
        ApplyPose();
    }
}

const std::string& Animator::currentState() const {
    // Static, so the returned reference stays valid when there is no state.
    static const std::string none;
    const AnimationState* s = State();
    return s ? s->name : none;
}

// The pointer leads into the controller's own list, so it holds only while that controller is
// alive. Null covers both a missing controller and a state not yet entered.
const AnimationState* Animator::State() const {
    if (!mController || mState < 0 || mState >= static_cast<int>(mController->states().size())) return nullptr;
    return &mController->states()[static_cast<size_t>(mState)];
}

float Animator::normalizedTime() const {
    const AnimationState* s = State();
    if (!s) return 0;
    // Not wrapped or capped: 2.5 seconds into a one-second clip gives 2.5, looping or not. A clip
    // without length counts as finished.
    return s->duration > 0 ? mTime / s->duration : 1.f;
}

// Maps mTime to a moment inside the clip. With mTime 2.3 and a duration of 1, a looping clip gives
// 0.3 and any other holds its end at 1. mTime itself stays unwrapped because exit times and event
// passes are measured on it.
float Animator::ClipTime() const {
    const AnimationState* s = State();
    if (!s || s->duration <= 0) return 0;
    return s->loop ? std::fmod(mTime, s->duration) : std::min(mTime, s->duration);
}

// Enters the state without consulting transitions, and restarts it if it is already current. On an
// animator that is not running the choice is recorded, but OnEnable replaces it with the default
// state.
void Animator::Play(const std::string& state, float blend) {
    int i = mController ? mController->FindState(state) : -1;
    if (i < 0) {
        WarnOnce("state:" + state, "Animator on \"" + gameObject().name() + "\" has no state \"" + state + "\"");
        return;
    }
    Enter(i, 0, blend);
    if (mRunning) ApplyPose();
}

void Animator::Rebind() {
    // Cleared before the pose is applied, so the next relative write takes the transforms as they
    // stand then as the new rest pose. Call this when the objects are where offsets should count
    // from. Parameter values are untouched.
    mRest.clear();
    if (mController && mController->defaultState() >= 0) {
        Enter(mController->defaultState(), 0, 0);
        if (mRunning) ApplyPose();
    }
}

// The index must be valid. This neither applies the pose nor fires events; callers do that.
// mTargets, mBlendFrom and mHasBlendFrom run parallel to the state's tracks, so all three are
// resized here, and the targets must be found before the blend pose is read from them.
void Animator::Enter(int index, float time, float blend) {
    const AnimationState& s = mController->states()[static_cast<size_t>(index)];
    mTargets.assign(s.tracks.size(), {});
    for (size_t i = 0; i < s.tracks.size(); ++i) {
        // Paths are resolved once per entry: a child added or renamed later is picked up at the
        // next Enter. A path not found leaves an empty target, which ApplyPose skips.
        const std::string& path = s.tracks[i].path;
        if (path.empty()) {
            mTargets[i] = Ref<GameObject>(&gameObject());
        } else if (Transform* t = transform().Find(path)) {
            mTargets[i] = Ref<GameObject>(&t->gameObject());
        } else {
            WarnOnce("path:" + path, "Animator on \"" + gameObject().name() + "\": state \"" + s.name +
                                         "\" animates \"" + path + "\", which is not a child");
        }
    }
    // The new clip fades in from the pose as it stands.
    mBlend = blend;
    mBlendElapsed = 0;
    mBlendFrom.assign(s.tracks.size(), Vector4(0));
    mHasBlendFrom.assign(s.tracks.size(), false);
    if (blend > 0)
        for (size_t i = 0; i < s.tracks.size(); ++i)
            if (GameObject* go = mTargets[i].get()) mHasBlendFrom[i] = Read(s.tracks[i], *go, mBlendFrom[i]);
    mState = index;
    mTime = time;
    // Just below zero, because FireEvents tests `from < at` and an event at 0 would otherwise be
    // missed. It ignores `time`, so a clip entered at 0.06 still fires its events at 0 and 0.05.
    mEventCursor = kBeforeStart;
    // Counts re-entry of the same state too, which comparing mState would miss.
    ++mEntries;
}

void Animator::OnEnable() {
    // Every time the object shows again its animation starts over; parameter values stay.
    mRunning = true;
    if (mController && mController->defaultState() >= 0) {
        Enter(mController->defaultState(), 0, 0);
        ApplyPose();
    }
}

// State, time and parameters are kept. The flag also stops the step under way from posing the
// object if a handler disables the animator.
void Animator::OnDisable() { mRunning = false; }

void Animator::LateUpdate() {
    // Exactly one of LateUpdate and FixedUpdate advances the clock, as animatePhysics says;
    // unscaledTime matters only here.
    if (!State() || animatePhysics) return;
    float dt = unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    Advance(dt * speed);
}

void Animator::FixedUpdate() {
    if (State() && animatePhysics) Advance(Time::fixedDeltaTime() * speed);
}

// `dt` already includes the animator's speed; the state's own speed scales the clip but not the
// blend. With a frame of 0.02, animator speed 2 and state speed 0.5, the clip moves 0.02 and the
// blend 0.04.
void Animator::Advance(float dt) {
    const unsigned entries = mEntries;
    mTime += dt * State()->speed;
    mBlendElapsed += dt;
    FireEvents(mEventCursor, mTime);
    // Transitions are skipped when a handler has just changed the state. After a transition the
    // second call fires what the new clip has already passed, its start included. At most one
    // transition is taken per step.
    if (mEntries == entries && State() && TryTransitions()) FireEvents(mEventCursor, mTime);
    if (State() && mRunning) ApplyPose();
}

// Fires the events in the half-open range after `from` up to and including `to`, so consecutive
// steps neither repeat nor skip one on the boundary.
void Animator::FireEvents(float from, float to) {
    const AnimationState* s = State();
    // Moved before any handler runs: a handler that enters a state resets the cursor, and setting
    // it afterwards would overwrite that.
    mEventCursor = std::max(mEventCursor, to);
    if (!s || s->events.empty() || to <= from) return;
    const unsigned entries = mEntries;
    const float d = s->duration;
    if (!s->loop || d <= 0) {
        for (auto& e : s->events) {
            // An event placed past the clip's end fires at the end: time 1.5 in a clip of 1
            // becomes 1.
            float at = std::min(e.time, std::max(d, 0.f));
            if (from < at && at <= to && !FireAt(e, at, entries)) return;
        }
        return;
    }
    // One call per event per pass of a looping clip, however many passes this step covers.
    long long first = std::max(0LL, static_cast<long long>(std::floor(from / d)));
    // With a duration of 1, from 2.3 to 3.1 covers passes 2 and 3: an event at 0.5 fires at 2.5,
    // and one at 0 is skipped at 2.0 but fires at 3.0.
    for (long long k = first, n = 0; static_cast<float>(k) * d <= to && n < kMaxPassesPerStep; ++k, ++n)
        for (auto& e : s->events) {
            float at = static_cast<float>(k) * d + std::min(e.time, d);
            // The pose time is passed within the clip, not as `at`. For an event at the end of a
            // one-second loop `at` may be 3, which ClipTime would wrap to 0 and show the first
            // frame.
            if (from < at && at <= to && !FireAt(e, std::min(e.time, d), entries)) return;
        }
}

// False tells FireEvents to stop, since the remaining events belong to a state that is no longer
// current.
bool Animator::FireAt(const AnimationEvent& e, float clipTime, unsigned entries) {
    // The handler sees the pose of the moment its event marks, not the last frame's: a long frame
    // would otherwise have it place things where the animated object no longer is.
    if (mRunning) ApplyPose(clipTime);
    return Fire(e, entries);
}

bool Animator::Fire(const AnimationEvent& e, unsigned entries) {
    // The handler may add components, so walk a copy; it may also jump to another state.
    std::vector<std::pair<Behaviour*, std::weak_ptr<char>>> behaviours;
    for (auto& c : gameObject().components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->IsAlive()) behaviours.emplace_back(b, b->Token());
    bool taken = false;
    for (auto& [b, token] : behaviours) {
        // An expired token means an earlier handler in this walk did away with the behaviour, so
        // its raw pointer must not be used.
        if (token.expired() || !Registry::FindMethod(*b, e.method)) continue;
        taken = true;
        EngineCore::SafeCall(*b, "an animation event", [b = b, &e] { b->CallMethod(e.method); });
    }
    if (!taken)
        WarnOnce("event:" + e.method, "Animator on \"" + gameObject().name() +
                                          "\": no behaviour there has the method \"" + e.method + "\" that state \"" +
                                          currentState() + "\" calls");
    return IsAlive() && mEntries == entries;
}

// True when the exit time is reached and every condition passes; with neither given it holds at
// once. Needs a current state and valid parameter indices.
bool Animator::Holds(const AnimationTransition& t) const {
    const AnimationState* s = State();
    // The small tolerance absorbs rounding in the summed time: exit time 1 of a 0.5 second clip is
    // met from 0.499999. A clip without length does not wait for its exit time.
    if (t.exitTime >= 0 && s->duration > 0 && mTime < t.exitTime * s->duration - 1e-6f) return false;
    for (auto& c : t.conditions) {
        const std::string& name = mController->parameters()[static_cast<size_t>(c.parameter)].name;
        auto it = mParams.find(name);
        int v = it != mParams.end() ? it->second.value : 0;
        switch (c.op) {
            case AnimationCondition::Op::If:
                if (v == 0) return false;
                break;
            case AnimationCondition::Op::IfNot:
                if (v != 0) return false;
                break;
            case AnimationCondition::Op::Equals:
                if (v != c.value) return false;
                break;
            case AnimationCondition::Op::NotEquals:
                if (v == c.value) return false;
                break;
            case AnimationCondition::Op::Greater:
                if (v <= c.value) return false;
                break;
            case AnimationCondition::Op::Less:
                if (v >= c.value) return false;
                break;
        }
    }
    return true;
}

bool Animator::TryTransitions() {
    const AnimationTransition* chosen = nullptr;
    // Any-state transitions come before the state's own, and within each list the first that holds
    // wins. Without the check on `to`, a bool that stays true would restart its state every step.
    for (auto& t : mController->anyState())
        if ((t.to != mState || t.canSelf) && Holds(t)) {
            chosen = &t;
            break;
        }
    if (!chosen)
        for (auto& t : State()->transitions)
            if (Holds(t)) {
                chosen = &t;
                break;
            }
    if (!chosen) return false;
    // The transition uses up the triggers it waited for.
    for (auto& c : chosen->conditions) {
        const auto& p = mController->parameters()[static_cast<size_t>(c.parameter)];
        // Only the triggers of the chosen transition are cleared; others stay set for later steps.
        if (p.type == AnimationParameterType::Trigger) mParams[p.name].value = 0;
    }
    const AnimationState& from = *State();
    const AnimationState& to = mController->states()[static_cast<size_t>(chosen->to)];
    float carry = 0;
    if (chosen->exitTime >= 0 && from.duration > 0) {
        // The clip's pose at its exit point goes out first, so an end it holds (a scale back to 1, a
        // fade to nothing) is reached exactly rather than a frame short.
        const float now = mTime;
        // Set for the moment so that ApplyPose, FireEvents and the handlers all see the exit point
        // as the current time.
        mTime = chosen->exitTime * from.duration;
        if (mRunning) ApplyPose();
        // The exit point may be reached a rounding short of an event at the clip's end: it still fires.
        const unsigned entries = mEntries;
        FireEvents(mEventCursor, mTime);
        if (!IsAlive()) return true;
        // mTime is not put back here: the handler's Enter has set it for the new state, and `now`
        // belongs to the old clip.
        if (mEntries != entries) return true;  // a handler has moved the animator on itself
        // The time past the exit point carries into the next clip, so loops keep their beat.
        if (from.speed > 0) carry = std::max(0.f, now - mTime) / from.speed * to.speed;
        mTime = now;
    }
    // Comes after the exit pose is applied, so a blend starts from that pose.
    Enter(chosen->to, carry, chosen->blend);
    return true;
}

// ---- pose ----

GameObject* Animator::Target(size_t track) { return track < mTargets.size() ? mTargets[track].get() : nullptr; }

// Returns the transform an object had before its first relative write, kept per object so that
// tracks on the same one share it. It is not retaken on state changes, or offsets would pile up.
// The reference is into a growing list: use it before the next call.
const Animator::Rest& Animator::RestOf(GameObject& go) {
    for (auto& [ref, rest] : mRest)
        if (ref.get() == &go) return rest;
    // Entries of objects that are gone are dropped before a new one is added.
    std::erase_if(mRest, [](const auto& r) { return !r.first; });
    const Transform& t = go.transform();
    mRest.emplace_back(Ref<GameObject>(&go), Rest{t.localPosition(), t.localRotation(), t.localScale()});
    return mRest.back().second;
}

void Animator::ApplyPose() { ApplyPose(ClipTime()); }

void Animator::ApplyPose(float at) {
    const AnimationState* s = State();
    if (!s) return;
    // A blend of 0.2 that has run 0.05 gives 0.25: a quarter of the new clip over the recorded
    // pose. Tracks without a recorded value use 1 and apply in full.
    const float weight = mBlend > 0 ? std::clamp(mBlendElapsed / mBlend, 0.f, 1.f) : 1.f;
    for (size_t i = 0; i < s->tracks.size(); ++i) {
        GameObject* go = Target(i);
        if (!go) continue;
        const AnimationTrack& t = s->tracks[i];
        Write(t, *go, t.Evaluate(at), mHasBlendFrom[i] ? weight : 1.f, mBlendFrom[i]);
    }
}

// Fetches the present value in the form Write blends from: absolute local values, with rotation as
// a packed quaternion. False means the track cannot be blended; Active always gives that, as it
// has no halfway value.
bool Animator::Read(const AnimationTrack& t, GameObject& go, Vector4& out) const {
    const Transform& tr = go.transform();
    switch (t.property) {
        case AnimationProperty::Position:
            out = Vector4(tr.localPosition(), 0);
            return true;
        case AnimationProperty::Rotation:
            out = Pack(tr.localRotation());
            return true;
        case AnimationProperty::Scale:
            out = Vector4(tr.localScale(), 0);
            return true;
        case AnimationProperty::Active:
            return false;
        default:
            break;
    }
    for (auto* a : go.GetComponents<IAnimatable>()) {
        if (a->GetAnimatedValue(t.name, out)) return true;
        Vector4 c;
        // Mirrors the fallback in WriteGraphic. The alpha goes into x, where alpha tracks keep
        // their value.
        if (t.property == AnimationProperty::Alpha && a->GetAnimatedValue("color", c)) {
            out = {c.w, 0, 0, 0};
            return true;
        }
    }
    return false;
}

void Animator::Write(const AnimationTrack& t, GameObject& go, const Vector4& value, float weight, const Vector4& from) {
    Transform& tr = go.transform();
    const AnimationState& s = *State();
    switch (t.property) {
        case AnimationProperty::Position: {
            Vector3 p = Vector3(value);
            // The rest pose is added before blending because `from` is absolute. With rest 2,
            // offset 1, from 2.5 and weight 0.5, the target is 3 and the result 2.75.
            if (s.relative) p += RestOf(go).position;
            tr.localPosition(glm::mix(Vector3(from), p, weight));
            return;
        }
        case AnimationProperty::Rotation: {
            Quaternion q = Euler(Vector3(value));
            // With the rest rotation on the left, the clip's turn happens about the object's own
            // rested axes.
            if (s.relative) q = RestOf(go).rotation * q;
            tr.localRotation(weight < 1 ? glm::slerp(Unpack(from), q, weight) : q);
            return;
        }
        case AnimationProperty::Scale: {
            Vector3 sc = Vector3(value);
            // Scales multiply, so a key of 1 gives back the rest scale.
            if (s.relative) sc *= RestOf(go).scale;
            tr.localScale(glm::mix(Vector3(from), sc, weight));
            return;
        }
        case AnimationProperty::Active: {
            bool on = value.x >= 0.5f;
            // Compared first so that SetActive is called only on a change, not every frame.
            if (go.activeSelf() != on) go.SetActive(on);
            return;
        }
        default:
            break;
    }
    Vector4 v = value;
    if (weight < 1) {
        // A colour of three numbers blends only red, green and blue.
        Vector4 mixed = glm::mix(from, value, weight);
        v = t.components == 3 ? Vector4(Vector3(mixed), value.w) : mixed;
    }
    if (!WriteGraphic(t, go, v))
        WarnOnce("take:" + t.name + ":" + go.name(), "Animator on \"" + gameObject().name() + "\": nothing on \"" +
                                                         go.name() + "\" takes the property \"" + t.name + "\"");
}

bool Animator::WriteGraphic(const AnimationTrack& t, GameObject& go, Vector4 v) {
    // A colour of three numbers says nothing of alpha, so the component's present alpha is read
    // back and kept. Red on a graphic at alpha 0.4 is written as (1, 0, 0, 0.4), which lets an
    // alpha track work beside it.
    const bool keepAlpha =
        t.components == 3 && (t.property == AnimationProperty::Color || t.property == AnimationProperty::Emission);
    for (auto* a : go.GetComponents<IAnimatable>()) {
        if (keepAlpha) {
            Vector4 now;
            if (a->GetAnimatedValue(t.name, now)) v.w = now.w;
        }
        // The first component that accepts the value ends the search; later ones are not offered
        // it.
        if (a->SetAnimatedValue(t.name, v)) return true;
        // A graphic that has a colour but no alpha of its own fades through its colour.
        Vector4 c;
        if (t.property == AnimationProperty::Alpha && a->GetAnimatedValue("color", c)) {
            // Only w changes: colour (1, 0.5, 0, 1) with an alpha of 0.3 becomes (1, 0.5, 0, 0.3).
            c.w = v.x;
            if (a->SetAnimatedValue("color", c)) return true;
        }
    }
    return false;
}

}  // namespace Quorvane::Engine
