// Ray casts, physics materials as resources, and the physics components read from scene data.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "PhysicsFixture.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsMaterial.h"
#include "platform/scene/Camera.h"

using namespace Quorvane::Engine;
using QuorvaneTest::PhysicsTest;

// Casts rays into small scenes and checks which collider is met, then loads surface materials and
// whole components from JSON and checks the values, the fallbacks and the logged messages. A hit
// is chosen by distance among the colliders that the layer mask and the trigger flag let through,
// and expected distances follow from box centres and half sizes. In the data tests, files are
// written before the load that reads them. Bad values do not stop a load: they are clamped or
// replaced by a default, and the exact warning is part of what is checked.
struct RayCase {
    const char* name;
    int mask;
    bool triggers;
    const char* expected;  // nullptr: no hit
};

class PhysicsRayTest : public PhysicsTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(PhysicsRayTest, NearestHitOnTheMask) {
    const RayCase& c = GetParam();
    // Along +z: a solid on layer 0 at 3 m, a trigger on layer 7 (a charged fruit's volume) at 6 m,
    // a solid on layer 7 at 9 m.
    StaticBox("Near", {0, 0, 3}, {1, 1, 0.2f}, 0);
    GameObject* fruit = Object("Fruit", {0, 0, 6}, 7);
    fruit->AddComponent<Rigidbody>()->useGravity(false);
    AddBox(fruit, {1, 1, 0.2f}, true);
    StaticBox("Far", {0, 0, 9}, {1, 1, 0.2f}, 7);

    RaycastHit hit;
    bool got = Physics::Raycast({{0, 0, 0}, {0, 0, 1}}, hit, c.mask, c.triggers);
    // A null name means no hit is expected, so the test ends before reading a hit that was never
    // filled in.
    if (!c.expected) {
        EXPECT_FALSE(got);
        return;
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(hit.gameObject->name(), c.expected);
    EXPECT_EQ(&hit.collider->gameObject(), hit.gameObject);
    // The near face is half the 0.2 m thickness before the centre: 2.9 for Near, 5.9 for Fruit,
    // 8.9 for Far. The ray starts at the origin with a unit direction, so distance and z are the
    // same number.
    float z = hit.gameObject->transform().position().z - 0.1f;
    EXPECT_NEAR(hit.distance, z, 1e-3f);
    EXPECT_NEAR(hit.point.z, z, 1e-3f);
    // The normal points out of the face, back toward the start of the ray.
    EXPECT_NEAR(hit.normal.z, -1.f, 1e-3f);
    EXPECT_EQ(hit.rigidbody, hit.gameObject->GetComponent<Rigidbody>());
}

// Near wins whenever layer 0 is on the mask, triggers or not, as it is closest. The mask 1 << 7
// skips it and leaves Fruit, or Far once triggers are out. A mask of 0 means no layer at all, not
// a default.
INSTANTIATE_TEST_SUITE_P(Masks, PhysicsRayTest,
                         ::testing::Values(RayCase{"Everything", Physics::kAllLayers, false, "Near"},
                                           RayCase{"EverythingWithTriggers", Physics::kAllLayers, true, "Near"},
                                           RayCase{"Layer7WithTriggers", 1 << 7, true, "Fruit"},
                                           RayCase{"Layer7SolidsOnly", 1 << 7, false, "Far"},
                                           RayCase{"LayerWithNothing", 1 << 3, true, nullptr},
                                           RayCase{"NoLayers", 0, true, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, RayReachesFarAndSeesObjectsMovedThisFrame) {
    GameObject* far = StaticBox("Far", {0, 0, 0}, {10, 10, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({{0, 0, -5000}, {0, 0, 1}}, hit));
    // The box is 1 m thick, so its face is at -0.5 and 4999.5 m away. The tolerance is wider than
    // elsewhere because floats near 5000 are about half a millimetre apart.
    EXPECT_NEAR(hit.distance, 4999.5f, 0.05f);
    // No step or frame runs before the next cast, so the query itself has to take account of the
    // moved transform.
    far->transform().position({100, 0, 0});
    EXPECT_FALSE(Physics::Raycast({{0, 0, -5000}, {0, 0, 1}}, hit));
    // A body that has fallen during steps is where the scene shows it.
    Rigidbody* rb = BoxBody("Falling", {0, 10, 0}, {1, 1, 1});
    Steps(20);
    ASSERT_TRUE(Physics::Raycast({{0, 20, 0}, {0, -1, 0}}, hit));
    EXPECT_EQ(hit.rigidbody, rb);
    // The top face is half the cube above the position the scene reports, so the ray and the
    // transform must agree on the same moment.
    EXPECT_NEAR(hit.point.y, rb->transform().position().y + 0.5f, 1e-3f);
}

TEST_F(PhysicsTest, RayFromTheMainCameraThroughAScreenPoint) {
    // The size is fixed so that {270, 480} is exactly the middle of the screen and its ray runs
    // straight along the camera's view.
    Camera::screenSize({540, 960});
    GameObject* camObj = Object("Main Camera", {0, 1, -5});
    camObj->AddComponent<Camera>();
    GameObject* fruit = Object("Fruit", {0, 1, 0}, 7);
    fruit->AddComponent<Rigidbody>()->useGravity(false);
    AddBox(fruit, {0.5f, 0.5f, 0.5f}, true);

    RaycastHit hit;
    ASSERT_TRUE(Physics::RaycastFromCamera({270, 480}, hit, 1 << 7, true));
    EXPECT_EQ(hit.gameObject, fruit);
    EXPECT_NEAR(hit.point.z, -0.25f, 1e-3f);  // the fruit's face toward the camera
    EXPECT_NEAR(hit.point.y, 1.f, 1e-3f);
    // The same ray as before, but the fruit's box is a trigger, so with triggers left out nothing
    // remains to hit.
    EXPECT_FALSE(Physics::RaycastFromCamera({270, 480}, hit, 1 << 7, false));
    EXPECT_FALSE(Physics::RaycastFromCamera({20, 20}, hit, 1 << 7, true));  // the corner misses it

    Destroy(*camObj);
    engine->Frame();
    // Without the camera the call has no ray to cast; it must report no hit instead of failing.
    EXPECT_FALSE(Physics::RaycastFromCamera({270, 480}, hit, 1 << 7, true));
}

TEST_F(PhysicsTest, RayPicksThePartOfACompoundOnTheMask) {
    // One body, two parts on different layers; the ray meets the layer-0 part first.
    GameObject* root = Object("Body", {0, 0, 0});
    root->AddComponent<Rigidbody>()->useGravity(false);
    GameObject* front = Object("Front", {0, 0, 0}, 0);
    front->transform().SetParent(&root->transform(), false);
    // The parts are centred 1 m before and 1 m behind the root, so Front hides Back from a ray
    // along +z unless the mask leaves Front out.
    front->transform().localPosition({0, 0, -1});
    AddBox(front, {1, 1, 0.2f});
    GameObject* back = Object("Back", {0, 0, 0}, 7);
    back->transform().SetParent(&root->transform(), false);
    back->transform().localPosition({0, 0, 1});
    AddBox(back, {1, 1, 0.2f});

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({{0, 0, -5}, {0, 0, 1}}, hit));
    EXPECT_EQ(hit.gameObject, front);
    ASSERT_TRUE(Physics::Raycast({{0, 0, -5}, {0, 0, 1}}, hit, 1 << 7));
    EXPECT_EQ(hit.gameObject, back);
    // The hit names the child that holds the collider but the body of the root, since both parts
    // belong to that one body.
    EXPECT_EQ(hit.rigidbody, root->GetComponent<Rigidbody>());
    // Back's near face is at 1 - 0.1 = 0.9, and the ray starts at -5.
    EXPECT_NEAR(hit.distance, 5.9f, 1e-3f);
}

// A material file's text, the values it should give and the warning it should log. With no warning
// named, the log must stay empty, so a stray message fails the case too.
struct MaterialCase {
    const char* name;
    const char* json;
    float bounciness, friction;
    PhysicsMaterialCombine bounceCombine;
    const char* warning;  // nullptr: none
};

class PhysicsMaterialTest : public PhysicsTest, public ::testing::WithParamInterface<MaterialCase> {};

TEST_P(PhysicsMaterialTest, LoadsFromTheResourceFolder) {
    const MaterialCase& c = GetParam();
    // Written with its extension but loaded without it; the name without it is also what the
    // material keeps.
    Resource("Materials/test.json", c.json);
    auto m = PhysicsMaterial::Load("Materials/test");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->name, "Materials/test");
    EXPECT_FLOAT_EQ(m->bounciness, c.bounciness);
    EXPECT_FLOAT_EQ(m->friction, c.friction);
    EXPECT_EQ(m->bounceCombine, c.bounceCombine);
    if (c.warning)
        EXPECT_TRUE(Log::Contains(c.warning)) << testing::PrintToString(Log::Lines());
    else
        EXPECT_TRUE(Log::Lines().empty()) << testing::PrintToString(Log::Lines());
}

// The empty object shows the defaults: bounciness 0, friction 0.6, Average. The faulty files show
// that one bad member costs only itself: 3 is clamped to 1, a text or an unknown rule keeps the
// default, and an unknown key is ignored. In the full file, the lower-case rule name must pass
// without a warning.
INSTANTIATE_TEST_SUITE_P(
    Files, PhysicsMaterialTest,
    ::testing::Values(
        MaterialCase{
            "Full", R"({"bounciness": 0.8, "friction": 0.2, "bounceCombine": "Maximum", "frictionCombine": "minimum"})",
            0.8f, 0.2f, PhysicsMaterialCombine::Maximum, nullptr},
        MaterialCase{"Empty", "{}", 0.f, 0.6f, PhysicsMaterialCombine::Average, nullptr},
        MaterialCase{
            "BouncinessAboveOne", R"({"bounciness": 3})", 1.f, 0.6f, PhysicsMaterialCombine::Average,
            "\"bounciness\" of physics material \"Materials/test\" is outside 0.000000..1.000000; using 1.000000"},
        MaterialCase{"NotANumber", R"({"friction": "high"})", 0.f, 0.6f, PhysicsMaterialCombine::Average,
                     "\"friction\" of physics material \"Materials/test\" is not a number; kept 0.600000"},
        MaterialCase{"UnknownRule", R"({"bounciness": 0.5, "bounceCombine": "Sum"})", 0.5f, 0.6f,
                     PhysicsMaterialCombine::Average,
                     "\"bounceCombine\" of physics material \"Materials/test\" should be one of Average, Minimum, "
                     "Multiply, Maximum; kept Average"},
        MaterialCase{"UnknownKey", R"({"bouncyness": 0.5})", 0.f, 0.6f, PhysicsMaterialCombine::Average,
                     "Physics material \"Materials/test\" has an unknown member \"bouncyness\"; ignored"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, MissingOrBrokenMaterialIsNone) {
    EXPECT_FALSE(PhysicsMaterial::Load("Materials/none"));
    // An absent file is an ordinary answer and logs nothing. This has to be checked before the
    // broken file below adds its message.
    EXPECT_TRUE(Log::Lines().empty());
    Resource("Materials/broken.json", "[1, 2");
    EXPECT_FALSE(PhysicsMaterial::Load("Materials/broken"));
    EXPECT_TRUE(
        Log::Contains("Physics material " + (mRes / "Materials/broken.json").string() + " is not a JSON object"));
}

TEST(PhysicsMaterialCombine, TheHigherRuleOfTheTwoDecides) {
    using C = PhysicsMaterialCombine;
    // Equal rules simply apply: (0.2 + 0.6) / 2 = 0.4. Then Minimum outranks Average and gives
    // 0.2, and Multiply outranks Minimum and gives 0.12. The last two checks swap the sides, as
    // the result must not depend on which surface comes first.
    EXPECT_FLOAT_EQ(PhysicsMaterial::Combine(0.2f, C::Average, 0.6f, C::Average), 0.4f);
    EXPECT_FLOAT_EQ(PhysicsMaterial::Combine(0.2f, C::Minimum, 0.6f, C::Average), 0.2f);
    EXPECT_FLOAT_EQ(PhysicsMaterial::Combine(0.2f, C::Minimum, 0.6f, C::Multiply), 0.12f);
    EXPECT_FLOAT_EQ(PhysicsMaterial::Combine(0.9f, C::Maximum, 0.f, C::Average), 0.9f);
    EXPECT_FLOAT_EQ(PhysicsMaterial::Combine(0.f, C::Average, 0.9f, C::Maximum), 0.9f);
}

TEST_F(PhysicsTest, ComponentsReadTheirFieldsFromSceneData) {
    Resource("Materials/soft.json", R"({"bounciness": 0.3})");
    Scene("Fields", R"({"objects": [
        {"name": "Crate", "position": [0, 5, 0], "layer": 7, "components": [
            {"type": "Rigidbody", "mass": 2.5, "useGravity": false, "isKinematic": false, "drag": 0.5,
             "maxAngularVelocity": 20, "continuous": false},
            {"type": "BoxCollider", "center": [0, 0.5, 0], "size": [1, 2, 3], "isTrigger": true, "material": "Materials/soft"},
            {"type": "SphereCollider", "radius": 0.3, "enabled": false},
            {"type": "CapsuleCollider", "radius": 0.2, "height": 1.5, "direction": 2, "material": "Materials/missing"},
            {"type": "MeshCollider"}
        ]},
        {"name": "Bad", "components": [{"type": "Rigidbody", "mass": -1}, {"type": "CapsuleCollider", "direction": 4}]}
    ]})");
    // The fixture's engine goes first, and the new one starts only after the material and the
    // scene have been written, since it reads both.
    engine.reset();
    Start("Fields");
    // Fetched again so that the counts at the end are those of the world the new engine runs.
    world = PhysicsWorld::Current();
    GameObject* crate = GameObject::Find("Crate");
    ASSERT_TRUE(crate);
    auto* rb = crate->GetComponent<Rigidbody>();
    ASSERT_TRUE(rb);
    EXPECT_FLOAT_EQ(rb->mass(), 2.5f);
    EXPECT_FALSE(rb->useGravity());
    EXPECT_FLOAT_EQ(rb->drag(), 0.5f);
    EXPECT_FLOAT_EQ(rb->maxAngularVelocity(), 20.f);
    EXPECT_FALSE(rb->continuous());
    auto* box = crate->GetComponent<BoxCollider>();
    EXPECT_EQ(box->center(), Vector3(0, 0.5f, 0));
    EXPECT_EQ(box->size(), Vector3(1, 2, 3));
    EXPECT_TRUE(box->isTrigger());
    ASSERT_TRUE(box->material());
    EXPECT_FLOAT_EQ(box->material()->bounciness, 0.3f);
    auto* sphere = crate->GetComponent<SphereCollider>();
    EXPECT_FLOAT_EQ(sphere->radius(), 0.3f);
    EXPECT_FALSE(sphere->enabled());
    auto* capsule = crate->GetComponent<CapsuleCollider>();
    EXPECT_EQ(capsule->direction(), 2);
    EXPECT_FLOAT_EQ(capsule->height(), 1.5f);
    // A material that cannot be found leaves the pointer empty; the collider itself stays and uses
    // the default surface.
    EXPECT_FALSE(capsule->material());
    EXPECT_TRUE(
        Log::Contains("Physics material \"Materials/missing\" of a collider on \"Crate\" is missing; the collider uses "
                      "the default surface"));
    EXPECT_TRUE(crate->GetComponent<MeshCollider>());

    GameObject* bad = GameObject::Find("Bad");
    // A mass must be above zero, so -1 is raised to the smallest one allowed, 0.0001.
    EXPECT_FLOAT_EQ(bad->GetComponent<Rigidbody>()->mass(), 1e-4f);
    EXPECT_TRUE(Log::Contains("Rigidbody on \"Bad\" has mass -1.000000; using 0.000100"));
    EXPECT_EQ(bad->GetComponent<CapsuleCollider>()->direction(), 1);
    EXPECT_TRUE(Log::Contains("Capsule direction 4 on \"Bad\" is not 0, 1 or 2; kept 1"));

    // Enabled colliders are in the world; the switched-off sphere is not.
    EXPECT_EQ(world->ColliderCount(), 4u);
    EXPECT_EQ(world->BodyCount(), 2u);

    // The dump writes the same fields back.
    auto dump = engine->Dump().dump();
    // The dump holds the material's resource name, not its values, so the text can be loaded again
    // as scene data.
    EXPECT_NE(dump.find("\"material\":\"Materials/soft\""), std::string::npos);
    EXPECT_NE(dump.find("\"type\":\"CapsuleCollider\""), std::string::npos);
}
