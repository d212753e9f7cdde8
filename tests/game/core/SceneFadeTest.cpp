// The veil of a scene change: it rises while the next scene loads and clears once it is in, in
// under 0.3 s, and input goes through it to the old screen and the new one all along. Headless,
// over two small scenes of buttons.
#include <algorithm>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "core/AsyncLoader.h"
#include "core/SceneFade.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiSystem.h"

using namespace Quorvane;
using namespace Quorvane::Engine;

namespace {

// A screen with one button over all of it, so a press anywhere lands on it.
std::string ButtonScene(const std::string& button) {
    return R"({"objects": [
        {"name": "Canvas", "layer": 5, "components": [{"type": "Canvas"}], "children": [
            {"name": ")" +
           button + R"(", "layer": 5, "components": [
                {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                {"type": "Image", "color": "#ff8a3d"},
                {"type": "Button"}]}]},
        {"name": "EventSystem", "components": [{"type": "EventSystem"}]}]})";
}

class SceneFadeTest : public QuorvaneTest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Scene("First", ButtonScene("Old Button"));
        Scene("Second", ButtonScene("New Button"));
        Start("First");
    }
    void TearDown() override {
        ScriptedInput::Clear();
        EngineTest::TearDown();
    }

    // Counts the clicks on a button of the active scene, with the veil's opacity at the last one.
    void Listen(const std::string& name, int& clicks, float& alphaAtClick) {
        GameObject* go = GameObject::Find(name);
        ASSERT_NE(go, nullptr) << name;
        go->GetComponent<Button>()->clicked += [&clicks, &alphaAtClick] {
            ++clicks;
            alphaAtClick = SceneFade::Alpha();
        };
    }
    // A press on the next frame and its release on the one after.
    void TapNow() {
        const double t = engine->unscaledTime() + 0.01;
        ASSERT_TRUE(ScriptedInput::Load(
            std::to_string(t) + " press 270 480\n" + std::to_string(t + 1.0 / 30) + " release 270 480", "test"));
    }
    // Frames until `done`, at most `seconds`; false when it never held.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        const double until = engine->unscaledTime() + seconds;
        while (!done()) {
            if (engine->unscaledTime() >= until) return false;
            engine->Frame();
        }
        return true;
    }
};

TEST_F(SceneFadeTest, InputIsTakenWhileTheVeilRisesAndWhileItClears) {
    int oldClicks = 0, newClicks = 0;
    float oldAlpha = -1, newAlpha = -1;
    Listen("Old Button", oldClicks, oldAlpha);
    EXPECT_EQ(SceneFade::Alpha(), 0.f) << "no veil before a change";

    const double start = engine->unscaledTime();
    AsyncLoader::LoadScene("Second", nullptr);
    ASSERT_NO_FATAL_FAILURE(TapNow());
    ASSERT_TRUE(RunUntil([] { return SceneManager::ActiveSceneName() == "Second"; }, 1));
    const double switched = engine->unscaledTime();
    EXPECT_EQ(oldClicks, 1) << "the old screen took the tap while the next one loaded";
    EXPECT_GT(oldAlpha, 0.f) << "with the veil rising";
    EXPECT_LT(switched - start, SceneFade::kRise + 0.05) << "the load did not wait for the veil";

    // The new screen's first frame takes a press; the release a frame later is a click.
    Listen("New Button", newClicks, newAlpha);
    ASSERT_NO_FATAL_FAILURE(TapNow());
    ASSERT_TRUE(RunUntil([&] { return newClicks > 0; }, 0.2)) << "the new screen took no tap under the veil";
    EXPECT_GT(newAlpha, 0.2f) << "the click came while the veil was still clearing";

    ASSERT_TRUE(RunUntil([] { return SceneFade::Alpha() == 0.f; }, 1));
    EXPECT_LE(engine->unscaledTime() - start, 0.3 + 1e-6) << "the whole change, rise and clear";
    GameObject* veil = GameObject::Find("Veil");
    EXPECT_TRUE(veil == nullptr || !veil->activeInHierarchy()) << "nothing is drawn once clear";
}

// The veil is laid over each change again, and takes no pointer even at its fullest.
TEST_F(SceneFadeTest, EachChangeFadesAndTheVeilNeverCatchesAPointer) {
    for (const char* next : {"Second", "First", "Second"}) {
        SCOPED_TRACE(next);
        AsyncLoader::LoadScene(next, nullptr);
        float highest = 0;
        ASSERT_TRUE(RunUntil(
            [&] {
                highest = std::max(highest, SceneFade::Alpha());
                for (const UiHit& hit : UiSystem::Raycast({270, 480}))
                    EXPECT_NE(hit.gameObject->name(), "Veil") << "the veil caught a pointer";
                return SceneManager::ActiveSceneName() == next && SceneFade::Alpha() == 0.f;
            },
            1));
        EXPECT_GT(highest, 0.6f) << "the change went through the veil";
    }
    // A scene that cannot be loaded leaves the screen as it is, unveiled.
    AsyncLoader::LoadScene("No Such Scene", nullptr);
    Frames(10);
    EXPECT_EQ(SceneFade::Alpha(), 0.f);
}

}  // namespace
