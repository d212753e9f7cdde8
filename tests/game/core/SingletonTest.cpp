// Single instances: made once, adopted from a scene, gone for good after destruction.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "core/Singleton.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/scene/SceneManager.h"

namespace Quorvane {
// A service of the tests' own.
class ProbeService : public Singleton<ProbeService> {
public:
    // Counts the Awake calls on this instance, so a test can tell that asking twice did not set it
    // up twice.
    int awakes = 0;
    void Awake() override { ++awakes; }
};
QV_REGISTER_COMPONENT(ProbeService);
}  // namespace Quorvane

namespace {

using Quorvane::ProbeService;
using Quorvane::Engine::GameObject;

class SingletonTest : public QuorvaneTest::EngineTest {
protected:
    int ObjectsNamed(const std::string& name) {
        int n = 0;
        // The comparison adds 1 or 0. The IsAlive check keeps a destroyed object that is still
        // enumerated out of the count.
        engine->ForEachObject([&](GameObject& go) { n += go.name() == name && go.IsAlive(); });
        return n;
    }
};

TEST_F(SingletonTest, AskedTwiceGivesOneInstanceThatSurvivesSceneLoads) {
    Scene("Other", R"({"objects": []})");
    Start();
    ProbeService* a = ProbeService::Instance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ProbeService::Instance(), a);
    EXPECT_EQ(a->awakes, 1);
    EXPECT_EQ(a->gameObject().name(), "Quorvane.ProbeService");
    EXPECT_EQ(ObjectsNamed("Quorvane.ProbeService"), 1);

    // The load is asynchronous, so frames have to run before it completes. The assertion on the
    // active scene then proves the switch took place; without it, the instance could pass as a
    // survivor of a change that never came.
    Quorvane::Engine::SceneManager::LoadSceneAsync("Other");
    Frames(10);
    ASSERT_EQ(Quorvane::Engine::SceneManager::ActiveSceneName(), "Other");
    EXPECT_EQ(ProbeService::Instance(), a);
    EXPECT_TRUE(a->IsAlive());
}

TEST_F(SingletonTest, OneAlreadyInTheSceneIsAdopted) {
    Scene("Main", R"({"objects": [{"name": "placed", "components": [{"type": "ProbeService"}]}]})");
    Scene("Other", R"({"objects": []})");
    Start();
    ProbeService* placed = ProbeService::Instance();
    ASSERT_NE(placed, nullptr);
    // The name tells the adopted object from a created one, which would be called
    // "Quorvane.ProbeService" as in the test above.
    EXPECT_EQ(placed->gameObject().name(), "placed");
    EXPECT_EQ(ObjectsNamed("Quorvane.ProbeService"), 0);
    EXPECT_FALSE(placed->gameObject().scene()->persistent());  // adopted ones stay with their scene

    Quorvane::Engine::SceneManager::LoadSceneAsync("Other");
    Frames(10);
    EXPECT_EQ(ProbeService::Instance(), nullptr);  // it went with its scene
}

TEST_F(SingletonTest, NothingAfterDestruction) {
    Start();
    ProbeService* a = ProbeService::Instance();
    ASSERT_NE(a, nullptr);
    Quorvane::Engine::Destroy(a->gameObject());
    Frames(1);
    // Asked twice on purpose: the first null answer must not clear the way for a new instance on
    // the second call.
    EXPECT_EQ(ProbeService::Instance(), nullptr);
    EXPECT_EQ(ProbeService::Instance(), nullptr);
    EXPECT_EQ(ObjectsNamed("Quorvane.ProbeService"), 0);
}

TEST_F(SingletonTest, ANewEngineStartsAfresh) {
    Start();
    // Puts the service into its destroyed state first, so the instance found after the restart
    // shows that this state ended with the old engine.
    Quorvane::Engine::Destroy(ProbeService::Instance()->gameObject());
    Frames(1);
    ASSERT_EQ(ProbeService::Instance(), nullptr);
    engine.reset();
    Start();
    ProbeService* b = ProbeService::Instance();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->IsAlive());
}

}  // namespace
