// Animators and their controllers: parameters and transitions, keyframed clips, clip events, and
// the controllers the game ships in resources/Animations.
#include <filesystem>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "platform/anim/AnimationController.h"
#include "platform/anim/Animator.h"
#include "platform/base/Time.h"
#include "platform/render/MeshRenderer.h"

using namespace Quorvane::Engine;
using QuorvaneTest::EngineTest;

namespace {

// Receives the calls that clip events make by method name and counts them, so a test can tell a
// missed event from a repeated one.
class AnimatorTestProbe : public Behaviour {
public:
    int pings = 0, instantiated = 0;
    // The object's local height at the moment of the latest Ping, not at the end of the frame. It
    // stays -1 until a first call comes.
    float pingHeight = -1;
    void Ping() {
        ++pings;
        pingHeight = transform().localPosition().y;
    }
    void OnInstantiated() { ++instantiated; }
};
// Registration makes the type usable by name in scene data and its two methods reachable by the
// "method" string of a clip event. A handler left out of this list could not be found by name.
QV_REGISTER_COMPONENT(AnimatorTestProbe, QV_METHOD(AnimatorTestProbe, Ping),
                      QV_METHOD(AnimatorTestProbe, OnInstantiated));

// Stands in for a UI graphic: takes "color" and a property of its own, "fillAmount".
class AnimatorTestGraphic : public Behaviour, public IAnimatable {
public:
    Color color{1, 1, 1, 1};
    float fill = 1;
    // The return value is the contract: true claims the property for this graphic, false leaves it
    // to another component on the object, or to the warning that nothing takes it. "fillAmount"
    // uses x alone of the four numbers.
    bool SetAnimatedValue(const std::string& property, const Vector4& v) override {
        if (property == "color")
            color = v;
        else if (property == "fillAmount")
            fill = v.x;
        else
            return false;
        return true;
    }
    // Has to accept the same names as SetAnimatedValue, so that a value which can be driven can
    // also be read back. On false, v is left as it was.
    bool GetAnimatedValue(const std::string& property, Vector4& v) const override {
        if (property == "color")
            v = color;
        else if (property == "fillAmount")
            v = {fill, 0, 0, 0};
        else
            return false;
        return true;
    }
};
QV_REGISTER_COMPONENT(AnimatorTestGraphic);

}  // namespace

// Runs small controllers written as JSON in the tests. Animated saves one as a resource and loads
// it by path, so file loading is exercised along with playback. Tests then advance the engine by
// frames or seconds, 30 frames to the second unless the step is changed, and read the animator's
// state, the transform and the probe's counts.
class AnimatorTest : public EngineTest {
protected:
    // An object at `position` with a probe and an animator running `controller` (written as a file);
    // `before` adds what the animator is to drive.
    Animator* Animated(const std::string& controller, Vector3 position = {0, 0, 0}, const std::string& name = "thing",
                       const std::function<void(GameObject&)>& before = {}) {
        // A new number for each call keeps two animators in one test from overwriting or sharing a
        // controller file.
        const std::string path = "Animations/c" + std::to_string(++mFiles);
        Resource(path + ".json", controller);
        auto* go = GameObject::Create(name);
        go->transform().localPosition(position);
        probe = go->AddComponent<AnimatorTestProbe>();
        // Runs before the animator is added, so the renderers and graphics it is to drive are
        // already on the object when it receives its controller.
        if (before) before(*go);
        auto* a = go->AddComponent<Animator>();
        a->controller(AnimationController::Load(path));
        EXPECT_TRUE(a->controller()) << controller;
        return a;
    }
    static Vector3 Pos(Animator* a) { return a->transform().localPosition(); }

    // Belongs to the object made last: each call of Animated replaces it, so a test with several
    // objects must read it before making the next.
    AnimatorTestProbe* probe = nullptr;
    int mFiles = 0;
};

// Follows one trigger through three cases: used at once, kept while the current state has no use
// for it, and taken back before a frame sees it.
TEST_F(AnimatorTest, TriggerFiresItsTransitionOnceAndIsUsedUp) {
    Start();
    auto* a = Animated(R"({
        "parameters": {"go": "trigger", "other": "trigger"},
        "states": [
            {"name": "idle", "transitions": [{"to": "press", "conditions": [{"param": "go"}]}]},
            {"name": "press", "duration": 0.3, "events": [{"time": 0, "method": "Ping"}],
             "transitions": [{"to": "idle", "exitTime": 1}]}
        ]})");
    Frames(1);
    EXPECT_EQ(a->currentState(), "idle");
    a->SetTrigger("go");
    Frames(1);
    EXPECT_EQ(a->currentState(), "press");
    EXPECT_FALSE(a->IsTriggerSet("go"));
    // Press lasts 0.3 s and then leaves by its exit time. With the trigger already spent, idle has
    // no reason to go back, so the event at time 0 has been called once.
    Seconds(1.0);
    EXPECT_EQ(a->currentState(), "idle");
    EXPECT_EQ(probe->pings, 1);

    // Set while no transition needs it, a trigger waits until one does.
    a->SetTrigger("go");
    // This frame enters press a second time. The trigger set next finds a state whose one way out
    // asks for an exit time, so it stays set through the three frames.
    Frames(1);
    a->SetTrigger("go");
    Frames(3);
    EXPECT_EQ(a->currentState(), "press");
    EXPECT_TRUE(a->IsTriggerSet("go"));
    Seconds(0.4);  // press ends at 0.3, idle takes the waiting trigger
    EXPECT_EQ(a->currentState(), "press");
    EXPECT_FALSE(a->IsTriggerSet("go"));
    Seconds(1.0);
    EXPECT_EQ(a->currentState(), "idle");
    // One call from the first part, one from the second entry into press, and one from the entry
    // made by the waiting trigger.
    EXPECT_EQ(probe->pings, 3);

    // A reset trigger fires nothing; another trigger leaves this transition alone.
    a->SetTrigger("go");
    // Set and reset with no frame between, so no transition gets to see it.
    a->ResetTrigger("go");
    a->SetTrigger("other");
    Frames(3);
    EXPECT_EQ(a->currentState(), "idle");
    EXPECT_EQ(probe->pings, 3);
}

// The levels have no transitions to each other. Going from 1 to 2 means leaving lev1 because the
// value is no longer 1, passing through idle, and entering lev2 from there.
TEST_F(AnimatorTest, IntegerConditionPicksItsState) {
    Start();
    auto* a = Animated(R"({
        "parameters": {"levType": 0},
        "states": [
            {"name": "idle", "transitions": [
                {"to": "lev1", "conditions": [{"param": "levType", "equals": 1}]},
                {"to": "lev2", "conditions": [{"param": "levType", "equals": 2}]},
                {"to": "lev3", "conditions": [{"param": "levType", "greater": 2}]}]},
            {"name": "lev1", "loop": true, "duration": 1,
             "transitions": [{"to": "idle", "conditions": [{"param": "levType", "notEquals": 1}]}]},
            {"name": "lev2", "loop": true, "duration": 1,
             "transitions": [{"to": "idle", "conditions": [{"param": "levType", "notEquals": 2}]}]},
            {"name": "lev3", "loop": true, "duration": 1,
             "transitions": [{"to": "idle", "conditions": [{"param": "levType", "less": 3}]}]}
        ]})");
    // The order counts, since one animator runs through the whole list. Going from 3 to 7 must
    // stay in lev3, whose exit needs a value under 3, and -1 must leave idle alone because it
    // matches none of the three conditions.
    const std::pair<int, const char*> cases[] = {{0, "idle"}, {1, "lev1"}, {2, "lev2"},  {3, "lev3"},
                                                 {7, "lev3"}, {0, "idle"}, {-1, "idle"}, {2, "lev2"}};
    for (auto& [value, state] : cases) {
        a->SetInteger("levType", value);
        // A change of value can need two transitions, one back to idle and one onwards; three
        // frames leave room for both.
        Frames(3);
        EXPECT_EQ(a->GetInteger("levType"), value);
        EXPECT_EQ(a->currentState(), state) << "levType " << value;
    }
}

TEST_F(AnimatorTest, ClipEventCallsItsMethodOncePerPass) {
    struct Case {
        bool loop;
        float duration, eventTime;
        double seconds;
        int calls;
    };
    // In a loop the calls fall at the event time plus whole durations. For the third case that is
    // 0.02, 0.07 and so on up to 0.97, which makes twenty within one second.
    const Case cases[] = {
        {true, 0.5f, 0.25f, 2.0, 4},    // 0.25, 0.75, 1.25, 1.75
        {true, 0.5f, 0.0f, 1.2, 3},     // the start of each pass: 0, 0.5, 1.0
        {true, 0.05f, 0.02f, 1.0, 20},  // several passes within one frame
        {false, 0.5f, 0.5f, 2.0, 1},    // a clip that holds its end calls once
        {false, 0.5f, 0.8f, 2.0, 1},    // an event past the end of a held clip comes at its end
    };
    Start();
    for (const auto& c : cases) {
        // std::to_string writes plain decimals such as 0.250000, which JSON reads as numbers.
        auto* a = Animated(R"({"states": [{"name": "s", "loop": )" + std::string(c.loop ? "true" : "false") +
                           R"(, "duration": )" + std::to_string(c.duration) + R"(, "events": [{"time": )" +
                           std::to_string(c.eventTime) + R"(, "method": "Ping"}]}]})");
        Seconds(c.seconds);
        EXPECT_EQ(probe->pings, c.calls) << "loop " << c.loop << ", clip " << c.duration << " s, event at "
                                         << c.eventTime;
        // Removes the finished case's object, so that just one animator is running when the next
        // case counts its calls.
        Destroy(&a->gameObject());
    }
}

TEST_F(AnimatorTest, EventHandlerSeesThePoseOfTheEventsMomentOnALongFrame) {
    // A holder's rise calls out at its top; a slow frame that jumps past the event must not let the
    // handler place its target at the last frame's height.
    Start();
    // Frames now end at 0.3, 0.6, 0.9, 1.2 and 1.5 s. The event at 1 s falls inside the fourth,
    // between heights 0.9 and 1.2, and neither of those is the height the handler should see.
    engine->SetSimulatedStep(0.3f);
    auto* a = Animated(R"({"states": [{"name": "rise", "duration": 2,
        "tracks": {"position": [[0, [0, 0, 0]], [1, [0, 1, 0]], [2, [0, 2, 0]]]},
        "events": [{"time": 1, "method": "Ping"}]}]})");
    Frames(5);
    EXPECT_EQ(probe->pings, 1);
    // The clip rises one unit a second, so the pose at the event's own time of 1 s is a height of
    // exactly 1.
    EXPECT_NEAR(probe->pingHeight, 1, 1e-4);
    EXPECT_NEAR(Pos(a).y, 1.5, 1e-4);  // and the frame still ends at its own time
}

TEST_F(AnimatorTest, EventAtTheEndOfAClipFiresOnceBeforeItsExitAtFixedSteps) {
    // 30 steps of 0.02 s add up to a rounding short of 0.6, close enough for the exit to be taken.
    Start();
    auto* a = Animated(R"({"states": [
        {"name": "rise", "duration": 0.6, "events": [{"time": 0.6, "method": "Ping"}],
         "transitions": [{"to": "rest", "exitTime": 1}]},
        {"name": "rest"}]})");
    a->animatePhysics = true;
    Seconds(2.0);
    EXPECT_EQ(a->currentState(), "rest");
    // One call means that the exit, taken a rounding error early, did not skip the event at the
    // clip's end, and that the event was not called again on the way out.
    EXPECT_EQ(probe->pings, 1);
}

// The event comes round about ten times in a second of a 0.1 s loop. A warning on each pass would
// flood the log, so one line is expected, and the state must keep playing.
TEST_F(AnimatorTest, EventWithNoTakerIsLoggedOnce) {
    Start();
    auto* a = Animated(
        R"({"states": [{"name": "s", "loop": true, "duration": 0.1, "events": [{"time": 0.05, "method": "Nobody"}]}]})");
    Seconds(1.0);
    EXPECT_EQ(Log::Count("Animator on \"thing\": no behaviour there has the method \"Nobody\" that state \"s\" calls"),
              1);
    EXPECT_EQ(a->currentState(), "s");
}

// Keys are by default offsets from the rest pose, the transform as it was when the animator took
// it over; "absolute" makes them the values themselves.
TEST_F(AnimatorTest, KeyframesMoveFromTheRestPoseOrToAbsoluteValues) {
    Start();
    auto* a = Animated(R"({"states": [
        {"name": "move", "tracks": {
            "position": [[0, [0, 0, 0]], [1, [0, 1, 0]]],
            "rotation": [[0, [0, 0, 0]], [1, [0, 360, 0]]],
            "scale": [[0, 1], [1, 2]]}},
        {"name": "place", "space": "absolute", "tracks": {"position": [[0, [0, 0, 0]], [1, [0, 1, 0]]]}}
    ]})",
                       {1, 2, 3});
    a->transform().localScale({2, 2, 2});
    // Without this the rest scale would still be the one from before the line above, and the scale
    // checked below would not come out at 3.
    a->Rebind();  // the scale set after creation is part of the rest pose
    // Fifteen frames of a thirtieth of a second reach 0.5 s, halfway between the keys. Position
    // adds, so y is 2 + 0.5. Scale multiplies, so x is 2 x 1.5 = 3.
    Frames(15);
    EXPECT_NEAR(a->stateTime(), 0.5f, 1e-4);
    Vector3 p = Pos(a);
    EXPECT_NEAR(p.x, 1, 1e-4);
    EXPECT_NEAR(p.y, 2.5, 1e-4);
    EXPECT_NEAR(p.z, 3, 1e-4);
    // Half of a full turn: Euler keys turn through 180 degrees rather than taking the short way to 360.
    Vector3 f = a->transform().forward();
    EXPECT_NEAR(f.z, -1, 1e-4);
    EXPECT_NEAR(a->transform().localScale().x, 3, 1e-4);
    // 45 frames make 1.5 s, past the last key at 1 s. Height stays at the rest 2 plus the key's 1.
    Frames(30);  // a held clip stays at its end
    EXPECT_NEAR(Pos(a).y, 3, 1e-4);

    a->Play("place");
    // No frame has run since Play, so Play itself must put the new state's first pose on the
    // object. Being absolute, that pose is the origin and not (1, 2, 3).
    EXPECT_NEAR(glm::length(Pos(a)), 0, 1e-5);
    Frames(15);
    EXPECT_NEAR(Pos(a).y, 0.5, 1e-4);
}

// An ease written on a key shapes the way from the key before it, not the way onwards. The "step"
// track shows this: it holds 0 until 1 s, jumps to 10, and then runs evenly to 20, giving 15 at
// 1.5 s.
TEST_F(AnimatorTest, EasesShapeTheStretchLeadingToTheirKey) {
    auto c = AnimationController::Parse(nlohmann::json::parse(R"({"states": [{"name": "s", "tracks": {
        "smooth": [[0, 0], [1, 10, "smooth"]],
        "in": [[0, 0], [1, 10, "in"]],
        "out": [[0, 0], [1, 10, "out"]],
        "step": [[0, 0], [1, 10, "step"], [2, 20]],
        "back": [[0, 0], [1, 10, "back"]]}}]})"),
                                        "eases");
    ASSERT_TRUE(c);
    auto track = [&](const std::string& n) -> const AnimationTrack& {
        for (auto& t : c->states()[0].tracks)
            if (t.name == n) return t;
        // The function returns a reference and has nothing to refer to when the name is missing,
        // so it throws, which gtest reports as a failure.
        throw std::runtime_error("no track " + n);
    };
    // With t as the share of the stretch, "smooth" is 3t² - 2t³, so 0.25 gives 0.15625 and, times
    // 10, 1.5625. "in" is t² and "out" is 1 - (1 - t)², which at one half give 2.5 and 7.5.
    const std::tuple<const char*, float, float> cases[] = {
        {"smooth", 0.25f, 1.5625f}, {"smooth", 0.75f, 8.4375f}, {"in", 0.5f, 2.5f},   {"out", 0.5f, 7.5f},
        {"step", 0.99f, 0.f},       {"step", 1.f, 10.f},        {"step", 1.5f, 15.f}, {"back", 1.f, 10.f},
    };
    for (auto& [name, t, v] : cases) EXPECT_NEAR(track(name).Evaluate(t).x, v, 1e-4) << name << " at " << t;
    float peak = 0;
    // The end value of "back" is 10 like the others, so its overshoot can be seen only by
    // searching along the way.
    for (float t = 0; t <= 1; t += 0.01f) peak = std::max(peak, track("back").Evaluate(t).x);
    EXPECT_GT(peak, 10.5f);  // overshoots before settling
}

// Runs the same controller on two objects: one with just a renderer, and one where a graphic
// stands in front of a renderer. This shows who receives each property and what happens to one
// that nobody knows.
TEST_F(AnimatorTest, ColourGoesToAGraphicOrToTheRenderersOwnMaterial) {
    Start();
    const std::string controller = R"({"states": [{"name": "s", "tracks": {
        "color": [[0, "#ff0000"]],
        "emission": [[0, [0, 0, 0]], [1, [1, 1, 1]]],
        "alpha": [[0, 1], [1, 0.5]],
        "fillAmount": [[0, 1], [1, 0]],
        "wobble": [[0, 1]]}}]})";
    Material shared;
    shared.color = {0.2f, 0.4f, 0.6f, 1};
    MeshRenderer* r = nullptr;
    Animated(controller, {0, 0, 0}, "mesh", [&](GameObject& go) {
        r = go.AddComponent<MeshRenderer>();
        r->sharedMaterial(shared);
    });
    AnimatorTestGraphic* g = nullptr;
    MeshRenderer* behind = nullptr;
    Animated(controller, {0, 0, 0}, "ui", [&](GameObject& go) {
        g = go.AddComponent<AnimatorTestGraphic>();
        behind = go.AddComponent<MeshRenderer>();
    });
    // At 0.5 s each two-key track is at its middle: emission 0.5, alpha 0.75 and fillAmount 0.5.
    Frames(15);

    // The renderer began with a shared material. Animating it must give it a copy of its own, or
    // other objects using the shared one would change with it.
    ASSERT_TRUE(r->hasOwnMaterial());
    const Material& m = r->material();
    EXPECT_EQ(Vector3(m.color), Vector3(1, 0, 0));
    EXPECT_NEAR(m.color.a, 0.75, 1e-4);  // three numbers of colour leave the alpha track alone
    EXPECT_NEAR(m.emission.r, 0.5, 1e-4);
    // Alpha has fallen below 1, and the material must be marked transparent for that to show.
    EXPECT_TRUE(m.transparent);

    // The graphic takes colour, alpha (through its colour) and its own property; the renderer
    // behind it only what the graphic does not take.
    EXPECT_EQ(Vector3(g->color), Vector3(1, 0, 0));
    EXPECT_NEAR(g->color.a, 0.75, 1e-4);
    EXPECT_NEAR(g->fill, 0.5, 1e-4);
    // Still white although the clip's colour is red: the graphic claimed the property, so it was
    // not passed on. Emission, which the graphic refuses, did get through.
    EXPECT_EQ(behind->material().color, Color(1, 1, 1, 1));
    EXPECT_NEAR(behind->material().emission.r, 0.5, 1e-4);
    // Fifteen frames ran, yet the property without a taker is reported once.
    EXPECT_EQ(Log::Count("Animator on \"ui\": nothing on \"ui\" takes the property \"wobble\""), 1);
}

TEST_F(AnimatorTest, TimeScaleZeroHoldsAnimatorsUnlessTheyRunUnscaled) {
    Start();
    const std::string controller =
        R"({"states": [{"name": "s", "loop": true, "tracks": {"position": [[0, [0, 0, 0]], [1, [1, 0, 0]]]}}]})";
    auto* held = Animated(controller, {0, 0, 0}, "held");
    auto* loose = Animated(controller, {0, 0, 0}, "loose");
    loose->unscaledTime = true;
    // Takes both clips to 0.1 s before time stops, so a held animator can be told from one that
    // never started.
    Frames(3);
    Time::timeScale(0);
    const Vector3 at = Pos(held);
    Seconds(0.5);
    EXPECT_NEAR(held->stateTime(), 0.1f, 1e-4);
    EXPECT_EQ(Pos(held), at);
    // The 0.1 s from before plus the half second during which scaled time stood still.
    EXPECT_NEAR(loose->stateTime(), 0.6f, 1e-4);
    Time::timeScale(2);
    Frames(3);
    // Three frames are 0.1 s of real time and count double at a time scale of 2, so the held clip
    // goes from 0.1 to 0.3 s.
    EXPECT_NEAR(held->stateTime(), 0.3f, 1e-4);
}

TEST_F(AnimatorTest, BlendedTransitionStartsFromThePoseItFinds) {
    Start();
    auto* a = Animated(R"({
        "parameters": {"out": "trigger"},
        "anyState": [{"to": "out", "conditions": [{"param": "out"}], "blend": 0.3}],
        "states": [
            {"name": "bob", "loop": true, "tracks": {"position": [[0, [0, 0, 0]], [0.5, [0, 1, 0]], [1, [0, 0, 0]]]}},
            {"name": "out", "tracks": {"position": [[0, [0, 0, 0]], [1, [0, -1, 0]]]}}
        ]})");
    // Half a second brings the bob to its top at height 1, as far as it gets from the new clip's
    // start at 0, so a jump would be plain to see.
    Frames(15);
    EXPECT_NEAR(Pos(a).y, 1, 1e-4);
    a->SetTrigger("out");
    Frames(1);
    EXPECT_EQ(a->currentState(), "out");
    EXPECT_NEAR(Pos(a).y, 1, 1e-4);  // no jump to the new clip's start
    // The blend is now a third done. An even mix of the old height 1 and the new clip's -0.1 is
    // about 0.63, well above the 0.5 asked for.
    Frames(3);
    EXPECT_GT(Pos(a).y, 0.5f);
    Frames(6);  // 0.3 s in: the blend is over
    EXPECT_NEAR(Pos(a).y, -0.3, 1e-3);
    // Any-state transitions do not restart the state they lead to unless they say so.
    a->SetTrigger("out");
    Frames(3);
    // The frame that entered the state left its time at 0, and 3 + 6 + 3 frames have run since,
    // which makes 0.4 s. A restart on the second trigger would have set it back to near 0.
    EXPECT_NEAR(a->stateTime(), 0.4f, 1e-4);
}

// A controller can be named by path or written into the component itself. A path that leads
// nowhere is logged with the object's name, and the rest of the scene still loads.
TEST_F(AnimatorTest, ControllerInSceneDataInlineOrByPath) {
    Resource("Animations/pulse.json", R"({"parameters": {"glow": "bool"}, "states": [
        {"name": "off", "transitions": [{"to": "on", "conditions": [{"param": "glow"}]}]},
        {"name": "on", "events": [{"time": 0, "method": "Ping"}]}]})");
    Scene("Main", R"({"objects": [
        {"name": "byPath", "components": [{"type": "AnimatorTestProbe"}, {"type": "Animator", "controller": "Animations/pulse"}]},
        {"name": "inline", "components": [{"type": "AnimatorTestProbe"}, {"type": "Animator",
            "parameters": {"n": {"type": "int", "default": 2}},
            "defaultState": "b",
            "states": [{"name": "a"}, {"name": "b", "transitions": [{"to": "a", "conditions": [{"param": "n", "less": 2}]}]}]}]},
        {"name": "lost", "components": [{"type": "Animator", "controller": "Animations/none"}]}
    ]})");
    Start();
    auto* byPath = GameObject::Find("byPath")->GetComponent<Animator>();
    auto* inl = GameObject::Find("inline")->GetComponent<Animator>();
    EXPECT_TRUE(Log::Contains("Animation controller \"Animations/none\" of \"lost\" is missing"));
    EXPECT_EQ(byPath->currentState(), "off");
    // The inline controller names "b" as its default state, which must win over "a" although "a"
    // is listed first.
    EXPECT_EQ(inl->currentState(), "b");
    EXPECT_EQ(inl->GetInteger("n"), 2);
    byPath->SetBool("glow", true);
    // The value was 2, which is not less than 2, so the animator waited in "b". At 1 the condition
    // holds.
    inl->SetInteger("n", 1);
    Frames(2);
    EXPECT_EQ(byPath->currentState(), "on");
    EXPECT_EQ(GameObject::Find("byPath")->GetComponent<AnimatorTestProbe>()->pings, 1);
    EXPECT_EQ(inl->currentState(), "a");

    // The dump shows where each animator is and its values.
    auto dump = engine->Dump();
    // The checks sit inside nested searches and would be passed over silently if the dump had no
    // such object or animator; the flag turns that into a failure.
    bool seen = false;
    for (auto& o : dump["scenes"][0]["objects"])
        if (o["name"] == "byPath")
            for (auto& c : o["components"])
                if (c["type"] == "Animator") {
                    EXPECT_EQ(c["state"], "on");
                    EXPECT_EQ(c["values"]["glow"], true);
                    EXPECT_EQ(c["controller"], "Animations/pulse");
                    seen = true;
                }
    EXPECT_TRUE(seen);
}

// Setting a name the controller does not declare stores the value and warns once for the name,
// however often it is set. A declared name set as the wrong type is refused and keeps its old
// value.
TEST_F(AnimatorTest, ParametersTheControllerLacksAreLoggedOnceAndKept) {
    Start();
    auto* a = Animated(R"({"parameters": {"glow": "bool"}, "states": [{"name": "s"}]})");
    a->SetBool("shine", true);
    a->SetBool("shine", false);
    a->SetBool("shine", true);
    EXPECT_TRUE(a->GetBool("shine"));
    EXPECT_EQ(Log::Count("Animator on \"thing\": the controller has no parameter \"shine\""), 1);
    a->SetInteger("glow", 3);  // of the wrong kind: refused
    EXPECT_FALSE(a->GetBool("glow"));
    EXPECT_TRUE(Log::Contains("Animator on \"thing\": \"glow\" is a bool, not an integer"));
    EXPECT_TRUE(a->HasParameter("glow"));
    // Asks about the controller's declarations, so it is false for "shine" even though a value is
    // stored under that name.
    EXPECT_FALSE(a->HasParameter("shine"));
}

// Each case breaks one thing in an otherwise usable controller. Parsing must name the fault in the
// log, drop the faulty part, and still return a controller whose first state is "a".
TEST_F(AnimatorTest, BadControllerDataIsLoggedAndLeftOut) {
    struct Case {
        const char* json;
        const char* warning;
        // In the second case the transition to "nowhere" is dropped and its neighbour survives,
        // which gives 1. A transition whose condition is faulty goes entirely; without its
        // condition it could fire when it should not.
        size_t transitions;  // of state "a" that survive
    };
    const Case cases[] = {
        {R"({"parameters": {"n": "float"}, "states": [{"name": "a"}]})",
         "parameter \"n\" has the unknown type \"float\"", 0},
        {R"({"states": [{"name": "a", "transitions": [{"to": "nowhere", "exitTime": 1}, {"to": "a", "exitTime": 1}]}]})",
         "a transition goes to \"nowhere\", which is not a state", 1},
        {R"({"states": [{"name": "a", "transitions": [{"to": "a", "conditions": [{"param": "missing"}]}]}]})",
         "the condition names \"missing\", which is not a parameter", 0},
        {R"({"parameters": {"n": "int"}, "states": [{"name": "a", "transitions": [{"to": "a", "conditions": [{"param": "n"}]}]}]})",
         "the integer \"n\" needs \"equals\"", 0},
        {R"({"parameters": {"t": "trigger"}, "states": [{"name": "a", "transitions": [{"to": "a", "conditions": [{"param": "t", "equals": 1}]}]}]})",
         "the trigger \"t\" takes no comparison", 0},
        {R"({"states": [{"name": "a", "transitions": [{"to": "a"}]}]})", "has neither conditions nor an exit time", 0},
        {R"({"states": [{"name": "a", "tracks": {"position": [[0, [1, 2]], [1, [0, 0, 0]]]}}]})",
         "is not [time, value]", 0},
        {R"({"states": [{"name": "a", "events": [{"time": 1}]}]})", "should be {\"time\": seconds, \"method\": name}",
         0},
        {R"({"states": [{"name": "a", "ease": "wobbly"}]})", "unknown ease \"wobbly\"", 0},
        {R"({"defaultState": "b", "states": [{"name": "a"}]})", "the default state \"b\" is not a state", 0},
        {R"({"states": [{"name": "a"}, {"name": "a"}]})", "a second state \"a\"", 0},
    };
    for (const auto& c : cases) {
        // Emptied for each case, or a warning left by an earlier one could be taken for this
        // one's.
        Log::Clear();
        // The second argument is the name used in messages, with its quotes already in it, which
        // is why the expected prefix contains them.
        auto ctl = AnimationController::Parse(nlohmann::json::parse(c.json), "\"case\"");
        ASSERT_TRUE(ctl) << c.json;
        bool found = false;
        for (auto& line : Log::Lines())
            if (line.find(c.warning) != std::string::npos) {
                found = true;
                EXPECT_EQ(line.rfind("Animation controller \"case\": ", 0), 0u) << line;
            }
        EXPECT_TRUE(found) << c.json << " should log: " << c.warning;
        ASSERT_GE(ctl->states().size(), 1u);
        EXPECT_EQ(ctl->states()[0].name, "a");
        EXPECT_EQ(ctl->states()[0].transitions.size(), c.transitions) << c.json;
        // Also holds for the case that asks for the unknown default "b": it falls back to the
        // first state.
        EXPECT_EQ(ctl->defaultState(), 0);
    }
    Log::Clear();
    // Data that is not an object has nothing to save, so here no controller comes back at all.
    EXPECT_FALSE(AnimationController::Parse(nlohmann::json::array(), "\"list\""));
    EXPECT_TRUE(Log::Contains("Animation controller \"list\" is not a JSON object"));
    Resources::SetRoot(mRes);  // no engine runs here to point the resources at the test's folder
    Resource("Animations/broken.json", "{\"states\": [");
    Log::Clear();
    // Text that is not valid JSON is logged as an error and gives no controller, and neither does
    // a missing file.
    EXPECT_FALSE(AnimationController::Load("Animations/broken"));
    // An assertion and not an expectation, because back() on an empty list is undefined.
    ASSERT_FALSE(Log::Entries().empty());
    EXPECT_EQ(Log::Entries().back().level, LogLevel::Error);
    EXPECT_FALSE(AnimationController::Load("Animations/none"));
}

// ---- the game's controllers ----

class ShippedAnimationsTest : public AnimatorTest {
protected:
    // The shipped files are copied into the test's own resource folder once the base class has set
    // that up, and before the engine starts with it.
    void SetUp() override {
        AnimatorTest::SetUp();
        std::filesystem::path from = std::filesystem::path(QUORVANE_SOURCE_RESOURCES) / "Animations";
        std::filesystem::create_directories(mRes / "Animations");
        for (auto& f : std::filesystem::directory_iterator(from))
            std::filesystem::copy_file(f.path(), mRes / "Animations" / f.path().filename());
        Start();
    }
    // Puts the named controller on an object that has a graphic, a renderer and a probe, so that
    // its properties and events can find a taker. The position away from the origin is the rest
    // pose the tests compare with; it is set before the animator exists.
    Animator* Shipped(const std::string& name) {
        auto* go = GameObject::Create(name);
        go->transform().localPosition({0.5f, 1, -2});
        probe = go->AddComponent<AnimatorTestProbe>();
        graphic = go->AddComponent<AnimatorTestGraphic>();
        go->AddComponent<MeshRenderer>();
        auto* a = go->AddComponent<Animator>();
        a->controller(AnimationController::Load("Animations/" + name));
        return a;
    }
    AnimatorTestGraphic* graphic = nullptr;
};

// Ties the shipped files to parameter names and types. A renamed or retyped one would still load,
// so it has to be checked by name here.
TEST_F(ShippedAnimationsTest, ControllersReadCleanlyAndDeclareWhatTheGameSets) {
    const std::tuple<const char*, const char*, AnimationParameterType> cases[] = {
        {"holder", "levType", AnimationParameterType::Int},     {"holder", "out", AnimationParameterType::Trigger},
        {"fruit", "glow", AnimationParameterType::Bool},        {"star", "light", AnimationParameterType::Bool},
        {"messenger", "mess", AnimationParameterType::Trigger}, {"ground", "goal", AnimationParameterType::Trigger},
        {"button", "go", AnimationParameterType::Trigger},
    };
    for (auto& [file, param, type] : cases) {
        Log::Clear();
        auto c = AnimationController::Load(std::string("Animations/") + file);
        ASSERT_TRUE(c) << file;
        // Faulty parts are left out with a warning while the load still succeeds, so an empty log
        // is what shows that nothing was dropped.
        EXPECT_TRUE(Log::Lines().empty()) << file << ": " << (Log::Lines().empty() ? "" : Log::Lines()[0]);
        int p = c->FindParameter(param);
        // FindParameter gives an index, negative when there is none. It must be ruled out before
        // the cast below, which would turn it into a huge index.
        ASSERT_GE(p, 0) << file << " lacks " << param;
        EXPECT_EQ(c->parameters()[static_cast<size_t>(p)].type, type) << file << " " << param;
    }
}

// Takes the holder through its life in order: rise, idle, the three levitations, rest and exit.
// One animator is used throughout, so each stage begins where the last one ended.
TEST_F(ShippedAnimationsTest, HolderRisesCallsOnInstantiatedOnceLevitatesAndSinks) {
    auto* a = Shipped("holder");
    const Vector3 rest{0.5f, 1, -2};
    Frames(1);
    EXPECT_LT(Pos(a).y, rest.y - 0.3f);  // starts below its place
    Seconds(1.0);
    EXPECT_EQ(probe->instantiated, 1);
    EXPECT_NEAR(glm::distance(Pos(a), rest), 0, 1e-4);
    EXPECT_EQ(a->currentState(), "idle");

    // Ends with 0 on purpose: the checks after the loop need the holder to be back in idle.
    const std::pair<int, const char*> levitations[] = {{1, "bob"}, {2, "spin"}, {3, "sway"}, {0, "idle"}};
    for (auto& [type, state] : levitations) {
        a->SetInteger("levType", type);
        Seconds(1.0);
        EXPECT_EQ(a->currentState(), state) << "levType " << type;
        EXPECT_LT(glm::distance(Pos(a), rest), 0.1f) << "levitation stays gentle";
    }
    // Back at rest when levitation ends, turned as it was placed.
    EXPECT_NEAR(glm::distance(Pos(a), rest), 0, 1e-4);
    // (1, 0, 0, 0) is the unturned rotation, with w first. A quaternion and its negative stand for
    // the same rotation, so the absolute value of the dot product is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(a->transform().localRotation(), Quaternion(1, 0, 0, 0))), 1, 1e-4);
    // Leaves from the middle of a levitation, so the exit has to work from a moving state and not
    // just from idle.
    a->SetInteger("levType", 2);
    Seconds(1.0);
    a->SetTrigger("out");
    Seconds(1.0);
    EXPECT_EQ(a->currentState(), "out");
    EXPECT_NEAR(Pos(a).y, rest.y - 0.8f, 0.01f);
    // Neither levitating nor sinking may call OnInstantiated again; the rise at the beginning is
    // the one caller.
    EXPECT_EQ(probe->instantiated, 1);
}

TEST_F(ShippedAnimationsTest, FruitGlowsWhileItsBoolIsSet) {
    auto* a = Shipped("fruit");
    auto* r = a->gameObject().GetComponent<MeshRenderer>();
    Frames(2);
    EXPECT_EQ(a->currentState(), "idle");
    a->SetBool("glow", true);
    Seconds(0.5);
    EXPECT_EQ(a->currentState(), "glow");
    EXPECT_GT(r->material().emission.r, 0.1f);
    a->SetBool("glow", false);
    Seconds(1.0);
    EXPECT_EQ(a->currentState(), "idle");
    // Compared exactly: once the glow is over, no remainder of it may stay on the material.
    EXPECT_EQ(Vector3(r->material().emission), Vector3(0, 0, 0));
    EXPECT_NEAR(a->transform().localScale().x, 1, 1e-4);
}

TEST_F(ShippedAnimationsTest, WidgetsPlayOnTheirParameterAndSettle) {
    struct Case {
        const char* file;
        std::function<void(Animator&)> set;
        const char* playing;
        // For the star this equals the playing state, because its bool stays set. The others are
        // started by triggers, which are used up, so they return to a resting state.
        const char* settled;
    };
    const Case cases[] = {
        {"star", [](Animator& a) { a.SetBool("light", true); }, "lit", "lit"},
        {"messenger", [](Animator& a) { a.SetTrigger("mess"); }, "show", "hidden"},
        {"ground", [](Animator& a) { a.SetTrigger("goal"); }, "goal", "idle"},
        {"button", [](Animator& a) { a.SetTrigger("go"); }, "go", "idle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Log::Clear();
        auto* a = Shipped(c.file);
        Frames(2);
        c.set(*a);
        Frames(3);
        EXPECT_EQ(a->currentState(), c.playing);
        // Long enough for each widget's clip to end, so the checks that follow see the settled
        // pose at its rest place and scale.
        Seconds(3.5);
        EXPECT_EQ(a->currentState(), c.settled);
        EXPECT_NEAR(glm::distance(Pos(a), Vector3(0.5f, 1, -2)), 0, 1e-4);
        EXPECT_NEAR(a->transform().localScale().x, 1, 1e-3);
        // The message after << is built only when the check fails, so the first line is not read
        // from an empty log.
        EXPECT_TRUE(Log::Lines().empty()) << Log::Lines()[0];
    }
    // The lit star is gold, the finished pop-up invisible.
    EXPECT_GT(FindObjectsOfType<AnimatorTestGraphic>()[0]->color.r, 0.9f);
    // The objects of all four cases are still alive, and the index follows the order they were
    // made in: the star is 0 and the messenger is 1.
    EXPECT_EQ(FindObjectsOfType<AnimatorTestGraphic>()[1]->color.a, 0.f);
}
