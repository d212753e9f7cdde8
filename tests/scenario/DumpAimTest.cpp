// A script that sees the round only through the dump: it finds the charged fruit and a target on
// the screen, swipes from one to the other, and reads from later dumps what the throw knocked down
// and what the round counted. The camera's place, rotation and field of view in the dump put every
// object where its "screen" point says; an interface element's point is where it is laid out.
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "RoundFixture.h"
#include "platform/ui/UiSystem.h"

using namespace Quorvane;
using namespace Quorvane::Engine;
using nlohmann::json;

namespace {

// Every dumped object, children included, in the order the dump lists them.
std::vector<json> Objects(const json& dump) {
    std::vector<json> out;
    std::function<void(const json&)> walk = [&](const json& o) {
        out.push_back(o);
        for (const json& child : o.value("children", json::array())) walk(child);
    };
    for (const json& scene : dump["scenes"])
        for (const json& o : scene["objects"]) walk(o);
    return out;
}
const json* Component(const json& object, const std::string& type) {
    for (const json& c : object["components"])
        if (c["type"] == type) return &c;
    return nullptr;
}
std::vector<json> With(const json& dump, const std::string& type) {
    std::vector<json> out;
    for (const json& o : Objects(dump))
        if (Component(o, type) && o["activeInHierarchy"].get<bool>()) out.push_back(o);
    return out;
}
Vector3 V3(const json& a) { return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()}; }
Vector2 V2(const json& a) { return {a[0].get<float>(), a[1].get<float>()}; }

class DumpAimTest : public QuorvaneTest::RoundTest {};

TEST_F(DumpAimTest, ASwipeAimedFromTheDumpKnocksATargetDownAndTheDumpSaysSo) {
    RemoteValues({{"MinTargets", 3}, {"MaxTargets", 3}});
    BootBare(6);
    ASSERT_NE(StartRound(), nullptr);
    ASSERT_TRUE(RunUntil([] { return Round()->thrower()->IsCharged(); }, 3));
    const json before = engine->Dump();

    // The main camera: the round's lens and pitch, and from them where each object is drawn.
    const auto cameras = With(before, "Camera");
    ASSERT_EQ(cameras.size(), 1u);
    const json camera = cameras[0];
    const float fov = (*Component(camera, "Camera"))["fieldOfView"].get<float>();
    EXPECT_FLOAT_EQ(fov, 60.f);
    EXPECT_NEAR(V3(camera["rotation"]).x, 22.f, 1e-3f) << "pitched down";
    EXPECT_FALSE(camera.contains("screen")) << "not in front of itself";
    const Vector2 size = V2(before["screenSize"]);
    EXPECT_EQ(size.x, 1080.f);
    EXPECT_EQ(size.y, 1920.f);
    const Quaternion turn = Euler(V3(camera["rotation"]));
    auto project = [&](const Vector3& world) {
        const Vector3 local = glm::inverse(turn) * (world - V3(camera["position"]));  // +z ahead
        const float f = 1.f / std::tan(glm::radians(fov) / 2);
        return Vector2(size.x / 2 * (1 + f * size.y / size.x * local.x / local.z),
                       size.y / 2 * (1 + f * local.y / local.z));
    };

    // The charged fruit waits on its own layer; the targets carry a TargetManager.
    std::optional<json> fruit;
    for (const json& o : Objects(before))
        if (o["layer"] == 7 && Component(o, "Throwable")) fruit = o;
    ASSERT_TRUE(fruit && fruit->contains("screen")) << "no charged fruit on the screen";
    const auto targets = With(before, "TargetManager");
    ASSERT_EQ(targets.size(), 3u);
    for (const json& o : targets) {
        ASSERT_TRUE(o.contains("screen")) << o["name"];
        const Vector2 drawn = project(V3(o["position"]));
        EXPECT_NEAR(V2(o["screen"]).x, drawn.x, 1.f) << o["name"];
        EXPECT_NEAR(V2(o["screen"]).y, drawn.y, 1.f) << o["name"];
    }
    // An interface element's point is where it is laid out: the restart button, for a tap.
    std::optional<json> button;
    for (const json& o : Objects(before))
        if (o["name"] == "Restart Button") button = o;
    const auto laid = UiSystem::ScreenRectOf(*GameObject::Find("Restart Button"));
    ASSERT_TRUE(button && laid && button->contains("screen"));
    EXPECT_NEAR(V2((*button)["screen"]).x, laid->x + laid->width / 2, 0.5f);
    EXPECT_NEAR(V2((*button)["screen"]).y, laid->y + laid->height / 2, 0.5f);
    const auto holders = With(before, "HolderManager");
    ASSERT_EQ(holders.size(), 3u);
    for (const json& h : holders) EXPECT_FALSE((*Component(h, "HolderManager"))["downed"].get<bool>());
    const json round = With(before, "PlayManager").at(0);
    EXPECT_EQ((*Component(round, "PlayManager"))["score"], 0);
    const int throwsLeft = (*Component(round, "PlayManager"))["throwsLeft"].get<int>();
    EXPECT_GT(throwsLeft, 0);

    // Aim at the target nearest the middle of the play area: the swipe from the fruit to it.
    const json* aimed = nullptr;
    auto offMiddle = [](const json& o) { return glm::length(Vector2(V3(o["position"]).x, V3(o["position"]).z + 2)); };
    for (const json& o : targets)
        if (!aimed || offMiddle(o) < offMiddle(*aimed)) aimed = &o;
    const Vector2 from = V2((*fruit)["screen"]), to = V2((*aimed)["screen"]);
    char line[160];
    std::snprintf(line, sizeof line, "%.4f swipe %.1f %.1f %.1f %.1f 0.2", engine->unscaledTime() + 0.1, from.x, from.y,
                  to.x, to.y);
    ASSERT_TRUE(ScriptedInput::Load(line, "dump aim"));

    // The holder under the aimed target, found again by its place, says it is down.
    const Vector3 aimedAt = V3((*aimed)["position"]);
    auto holderOf = [&](const json& dump) -> std::optional<json> {
        for (const json& h : With(dump, "HolderManager")) {
            const Vector3 p = V3(h["position"]);
            if (glm::length(Vector2(p.x - aimedAt.x, p.z - aimedAt.z)) < 0.3f) return h;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(holderOf(before)) << "no holder under the aimed target";
    json after;
    const bool down = RunUntil(
        [&] {
            after = engine->Dump();
            auto h = holderOf(after);
            return h && (*Component(*h, "HolderManager"))["downed"].get<bool>();
        },
        4);
    ASSERT_TRUE(down) << "the swipe from " << from.x << ", " << from.y << " to " << to.x << ", " << to.y
                      << " knocked nothing down";
    int downed = 0;
    for (const json& h : With(after, "HolderManager")) downed += (*Component(h, "HolderManager"))["downed"].get<bool>();
    EXPECT_EQ(downed, 1) << "only the aimed target";
    const json counted = *Component(With(after, "PlayManager").at(0), "PlayManager");
    EXPECT_EQ(counted["throwsLeft"], throwsLeft - 1);
    EXPECT_GT(counted["score"].get<int>(), 0) << "the target's points";
}

}  // namespace
