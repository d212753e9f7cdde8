// Objects, moments, destruction, routines and scene loading of the engine core.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/base/Time.h"
#include "platform/scene/Archive.h"

using namespace Quorvane::Engine;
using QuorvaneTest::EngineTest;

namespace {

// The list is one static shared by the tests of this file, and its entries stay from one test to
// the next. A test that reads it therefore clears it first, before any object is made, because
// Awake entries appear as soon as a probe exists.
std::vector<std::string>& Trace() {
    static std::vector<std::string> t;
    return t;
}

// Each moment appends Tag plus the moment's name, with Tag read at the time of the call. A Tag set
// in code after AddComponent comes too late for Awake and OnEnable, which are traced as "p.Awake"
// and "p.OnEnable"; a Tag read from a scene is in place before both.
class Probe : public Behaviour {
public:
    std::string Tag = "p";
    Ref<GameObject> Other;
    float Speed = 1;
    // The field names are the keys used in the scene and template JSON. Other is written there as
    // an object's name, such as "b", or as "#" and an id, such as "#knob", and becomes a handle to
    // that object.
    void Serialize(Archive& a) override {
        a.Field("Tag", Tag);
        a.Field("Other", Other);
        a.Field("Speed", Speed);
    }
    void Awake() override { Trace().push_back(Tag + ".Awake"); }
    void OnEnable() override { Trace().push_back(Tag + ".OnEnable"); }
    void Start() override { Trace().push_back(Tag + ".Start"); }
    void Update() override {
        Trace().push_back(Tag + ".Update");
        if (spawnInUpdate) {
            // Cleared before the spawn, so later updates of the same probe add no more children.
            spawnInUpdate = false;
            auto* go = GameObject::Create("spawned");
            auto* p = go->AddComponent<Probe>();
            p->Tag = "child";  // set after Awake: Awake traced as "p.Awake"
        }
    }
    void OnDisable() override { Trace().push_back(Tag + ".OnDisable"); }
    void OnDestroy() override { Trace().push_back(Tag + ".OnDestroy"); }
    void Ping() { Trace().push_back(Tag + ".Ping"); }
    bool spawnInUpdate = false;
};
// Scenes refer to the component by this type name, and Ping has to be listed here for a
// MethodBinding to reach it by its string.
QV_REGISTER_COMPONENT(Probe, QV_METHOD(Probe, Ping));

int CountOf(const std::string& s) { return static_cast<int>(std::count(Trace().begin(), Trace().end(), s)); }
// Gives -1 for an entry that was not traced, which compares as earlier than any real position.
long IndexOf(const std::string& s) {
    auto it = std::find(Trace().begin(), Trace().end(), s);
    return it == Trace().end() ? -1 : it - Trace().begin();
}

}  // namespace

TEST_F(EngineTest, MomentsRunInOrderAndNewBehavioursStartNextFrame) {
    Trace().clear();
    Scene("Main", R"({"objects": [
        {"name": "a", "components": [{"type": "Probe", "Tag": "a", "Other": "b"}]},
        {"name": "b", "components": [{"type": "Probe", "Tag": "b", "Other": "#missing"}]}
    ]})");
    Start("Main");
    // Fields read, references resolved across objects, then Awake and OnEnable before any Start.
    auto* a = FindObjectOfType<Probe>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Tag, "a");
    ASSERT_TRUE(a->Other);
    EXPECT_EQ(a->Other->name(), "b");
    // Start loads the scene but runs no frame, so the whole trace is these four entries, and a is
    // both awake and enabled before b wakes.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));

    a->spawnInUpdate = true;
    Frames(1);
    EXPECT_LT(IndexOf("a.Start"), IndexOf("a.Update"));
    EXPECT_LT(IndexOf("b.Start"), IndexOf("a.Update"));
    // The behaviour added during Update woke at once but neither starts nor updates this frame.
    EXPECT_EQ(CountOf("child.Start"), 0);
    EXPECT_EQ(CountOf("child.Update"), 0);
    Frames(1);
    EXPECT_EQ(CountOf("child.Start"), 1);
    EXPECT_EQ(CountOf("child.Update"), 1);
    // Both counts above are 1, so neither index is the -1 of a missing entry and the comparison is
    // between real positions.
    EXPECT_LT(IndexOf("child.Start"), IndexOf("child.Update"));
}

TEST_F(EngineTest, DestroyTakesEffectAtFrameEndAndHandlesTurnToNone) {
    Trace().clear();
    Start();
    auto* parent = GameObject::Create("parent");
    auto* child = GameObject::Create("child");
    child->transform().SetParent(&parent->transform());
    auto* probe = child->AddComponent<Probe>();
    probe->Tag = "c";
    // A raw pointer does not change when its object dies, so what follows the destruction is
    // checked through these handles and not through parent, child or probe.
    Ref<GameObject> parentRef(parent), childRef(child);
    Ref<Probe> probeRef(probe);
    Frames(1);

    Destroy(parent);
    EXPECT_TRUE(parentRef) << "still there until the end of the frame";
    EXPECT_TRUE(probeRef);
    Frames(1);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef) << "children die with their parent";
    EXPECT_FALSE(probeRef);
    EXPECT_TRUE(probeRef == nullptr);
    EXPECT_EQ(CountOf("c.OnDisable"), 1);
    EXPECT_EQ(CountOf("c.OnDestroy"), 1);
    EXPECT_EQ(FindObjectOfType<Probe>(), nullptr);
    // The probe has updated twice so far: in the first frame and in the frame that carried out the
    // destruction. Two more frames must leave the count at 2.
    Frames(2);
    EXPECT_EQ(CountOf("c.Update"), 2) << "the frame that destroys still updates; none after it";
}

TEST_F(EngineTest, HiddenObjectsAreDisabledAndComeBack) {
    Trace().clear();
    Start();
    auto* go = GameObject::Create("x");
    auto* p = go->AddComponent<Probe>();
    p->Tag = "x";
    Frames(1);
    go->SetActive(false);
    // OnDisable runs inside SetActive itself; no frame has passed in between.
    EXPECT_EQ(CountOf("x.OnDisable"), 1);
    Frames(1);
    EXPECT_EQ(CountOf("x.Update"), 1);
    EXPECT_EQ(FindObjectOfType<Probe>(), nullptr) << "only active objects are found";
    go->SetActive(true);
    EXPECT_EQ(CountOf("x.OnEnable"), 1) << "the first OnEnable ran before the tag was set";
    EXPECT_EQ(CountOf("p.Awake"), 1) << "waking happens once";
    Frames(1);
    // One update came before hiding, none while hidden and one after coming back.
    EXPECT_EQ(CountOf("x.Update"), 2);
}

namespace {
// marks points at the test's own vector, which has to outlive the routine. The three entries are
// the game time at the start, after the wait and one frame later.
Routine Stepper(std::vector<double>* marks, float wait) {
    marks->push_back(Time::timeAsDouble());
    co_await WaitForSeconds{wait};
    marks->push_back(Time::timeAsDouble());
    co_await NextFrame{};
    marks->push_back(Time::timeAsDouble());
}
// The loop has no end of its own, so it runs until StopCoroutine or the death of its object ends
// it. It counts once on starting and once in each frame after that.
Routine Counter(int* n) {
    for (;;) {
        ++*n;
        co_await NextFrame{};
    }
}
}  // namespace

TEST_F(EngineTest, RoutineWaitsInGameTimeAndHaltsAtTimeScaleZero) {
    Start();
    auto* go = GameObject::Create("r");
    auto* p = go->AddComponent<Probe>();
    std::vector<double> marks;
    p->StartCoroutine(Stepper(&marks, 1.0f));
    ASSERT_EQ(marks.size(), 1u) << "runs at once up to its first wait";
    Frames(10);
    Time::timeScale(0);
    Seconds(5);  // five seconds of real time, none of game time
    EXPECT_EQ(marks.size(), 1u);
    Time::timeScale(1);
    // The limit of 100 frames turns a routine that never resumes into a failed assertion below
    // instead of an endless loop.
    for (int i = 0; i < 100 && marks.size() < 2; ++i) Frames(1);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_NEAR(marks[1] - marks[0], 1.0, 1.0 / 30 + 1e-6);
    // The wait ends on a frame boundary, so it may run over by up to a thirtieth of a second, but
    // it must not end early. The tiny margin allows for rounding in the clock.
    EXPECT_GE(marks[1] - marks[0], 1.0 - 1e-6);
    Frames(1);
    EXPECT_EQ(marks.size(), 3u);
}

TEST_F(EngineTest, RoutineStopsFromOutsideAndDiesWithItsObject) {
    Start();
    auto* go = GameObject::Create("r");
    auto* p = go->AddComponent<Probe>();
    int a = 0, b = 0;
    auto ha = p->StartCoroutine(Counter(&a));
    p->StartCoroutine(Counter(&b));
    EXPECT_EQ(a, 1);
    Frames(3);
    // One step inside StartCoroutine and one in each of three frames: 1 + 3 = 4.
    EXPECT_EQ(a, 4);
    p->StopCoroutine(ha);
    Frames(3);
    EXPECT_EQ(a, 4);
    // The second routine ran on through all six frames, 1 + 3 + 3 = 7, so stopping one handle
    // leaves the behaviour's other routines alone.
    EXPECT_EQ(b, 7);
    Destroy(go);
    Frames(3);
    EXPECT_EQ(b, 8) << "one last step in the frame of the destroy, then none";
    // Neither the routine stopped by hand nor the one whose object died may stay in the engine's
    // books.
    EXPECT_EQ(engine->RoutineCount(), 0u);
}

TEST_F(EngineTest, AsyncLoadHoldsAtNinetyPercentAndSwitchesWhenAllowed) {
    Scene("Next", R"({"objects": [{"name": "n", "components": [{"type": "Probe", "Tag": "n"}]}]})");
    Start("Main");
    auto op = SceneManager::LoadSceneAsync("Next");
    // Set before a frame runs, so the load cannot switch scenes before the test has watched it
    // hold.
    op->allowSceneActivation(false);
    bool completed = false;
    op->completed += [&] { completed = true; };
    std::vector<float> seen;
    for (int i = 0; i < 10; ++i) {
        Frames(1);
        seen.push_back(op->progress());
        EXPECT_LE(op->progress(), 0.9f);
        EXPECT_EQ(SceneManager::ActiveSceneName(), "Main");
    }
    // The loop only checks an upper bound; this shows that the progress does climb to 0.9 and
    // waits there.
    EXPECT_FLOAT_EQ(seen.back(), 0.9f);
    EXPECT_FALSE(completed);
    op->allowSceneActivation(true);
    Frames(1);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Next");
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(completed);
    ASSERT_NE(FindObjectOfType<Probe>(), nullptr);
    EXPECT_EQ(FindObjectOfType<Probe>()->Tag, "n");
}

TEST_F(EngineTest, PersistentObjectsSurviveALoadAndOthersDie) {
    Scene("Next", R"({"objects": []})");
    Start("Main");
    auto* keep = GameObject::Create("keep");
    auto* lose = GameObject::Create("lose");
    // Only keep is marked; lose is an ordinary object and goes with the scene that is left.
    SceneManager::DontDestroyOnLoad(keep);
    Ref<GameObject> keepRef(keep), loseRef(lose);
    SceneManager::LoadScene("Next");
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Main") << "a plain load switches at the end of the frame";
    Frames(1);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Next");
    EXPECT_TRUE(keepRef);
    EXPECT_FALSE(loseRef);
}

TEST_F(EngineTest, InitHookRunsBeforeTheFirstSceneAndMayReplaceIt) {
    Trace().clear();
    Scene("Game", R"({"objects": [{"name": "g", "components": [{"type": "Probe", "Tag": "g"}]}]})");
    Scene("Loader", R"({"objects": [{"name": "l", "components": [{"type": "Probe", "Tag": "l"}]}]})");
    std::string seenStarting;
    // The hook is set on the class, not on this test's engine, and captures a local variable by
    // reference. It has to be removed before the test returns, or a later start would write to a
    // variable that is gone.
    EngineCore::SetInitHook([&] {
        seenStarting = SceneManager::StartingSceneName();
        Trace().push_back("hook");
        // The condition avoids asking for Loader again when it is already the starting scene.
        if (seenStarting != "Loader") SceneManager::LoadScene("Loader");
    });
    Start("Game");
    EngineCore::SetInitHook(nullptr);
    EXPECT_EQ(seenStarting, "Game");
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Loader");
    EXPECT_EQ(Trace().front(), "hook");
    EXPECT_EQ(CountOf("g.Awake"), 0) << "the replaced scene never starts";
    EXPECT_EQ(CountOf("l.Awake"), 1);
}

TEST_F(EngineTest, ButtonBindingsCallMethodsByName) {
    Trace().clear();
    Scene("Main", R"({"objects": [{"name": "target", "components": [{"type": "Probe", "Tag": "t"}]}]})");
    Start("Main");
    MethodBinding bind{Ref<GameObject>(GameObject::Find("target")), "Ping"};
    EXPECT_TRUE(bind.Invoke());
    EXPECT_EQ(CountOf("t.Ping"), 1);
    // A method name that was not registered makes Invoke return false.
    MethodBinding wrong{bind.target, "Nope"};
    EXPECT_FALSE(wrong.Invoke());
}

TEST_F(EngineTest, TemplatesInstantiateWithTheirChildrenAtAPlace) {
    Resource("Prefabs/thing.json",
             R"({"name": "thing", "layer": 7, "components": [{"type": "Probe", "Tag": "t", "Other": "#knob"}],
        "children": [{"name": "knob", "id": "knob", "position": [0, 1, 0]}]})");
    Start();
    // The template is named by its resource path without the ".json" ending.
    auto* go = Instantiate("Prefabs/thing", {1, 2, 3}, Euler(0, 90, 0));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->layer(), 7);
    auto* p = go->GetComponent<Probe>();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->Other);
    EXPECT_EQ(p->Other->name(), "knob");
    // The knob sits one unit up the parent's y axis, and a turn about that axis does not move it:
    // (1, 2, 3) + (0, 1, 0) = (1, 3, 3).
    Vector3 knob = p->Other->transform().position();
    EXPECT_NEAR(knob.x, 1, 1e-5);
    EXPECT_NEAR(knob.y, 3, 1e-5);
    EXPECT_NEAR(knob.z, 3, 1e-5);
    EXPECT_EQ(Instantiate("Prefabs/none", {}, {}), nullptr);
    EXPECT_TRUE(Log::Contains("Cannot instantiate \"Prefabs/none\": no such template"));
}

TEST_F(EngineTest, TransformReparentKeepsLocalLayoutAndSiblingOrder) {
    Start();
    auto* p = GameObject::Create("p");
    p->transform().localPosition({10, 0, 0});
    auto* a = GameObject::Create("a");
    auto* x = GameObject::Create("x");
    auto* b = GameObject::Create("b");
    for (auto* c : {a, x, b}) {
        c->transform().localPosition({1, 0, 0});
        // With false the local position is kept and read against the new parent, so the world x
        // becomes 10 + 1 = 11.
        c->transform().SetParent(&p->transform(), false);
    }
    EXPECT_NEAR(a->transform().position().x, 11, 1e-5);
    EXPECT_EQ(x->transform().GetSiblingIndex(), 1);
    // The children go from a, x, b to a, b, x, which puts x at index 2; moving it first then gives
    // x, a, b.
    x->transform().SetAsLastSibling();
    EXPECT_EQ(p->transform().GetChild(2), &x->transform());
    x->transform().SetAsFirstSibling();
    EXPECT_EQ(p->transform().GetChild(0), &x->transform());
    // Keeping the world place instead.
    b->transform().SetParent(nullptr, true);
    // Keeping the local position would have left b at x = 1.
    EXPECT_NEAR(b->transform().position().x, 11, 1e-5);
}

namespace {
// The condition holds the pointer, not the value, so each check sees what the test has since
// written to the flag.
Routine WaitForFlag(bool* flag, int* resumed) {
    co_await WaitUntil{[flag] { return *flag; }};
    ++*resumed;
}
}  // namespace

TEST_F(EngineTest, WaitUntilResumesOnceItsConditionHolds) {
    Start();
    auto* p = GameObject::Create("w")->AddComponent<Probe>();
    bool flag = false;
    int resumed = 0;
    p->StartCoroutine(WaitForFlag(&flag, &resumed));
    Frames(5);
    EXPECT_EQ(resumed, 0);
    flag = true;
    Frames(1);
    EXPECT_EQ(resumed, 1);
    // Already true: no frame is spent waiting.
    p->StartCoroutine(WaitForFlag(&flag, &resumed));
    // No Frames call comes before this check: StartCoroutine itself ran the routine past the wait
    // to its end.
    EXPECT_EQ(resumed, 2);
}
