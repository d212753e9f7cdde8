// What the drawing system gathers from a scene each frame (the same for every backend), run
// headless: the light, the draw lists, blob shadows, material instances and trails.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RendererSystem.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/Camera.h"

using namespace Quorvane::Engine;

namespace {

// Checks what the drawing system gathers from a scene, without a GL window. A test writes its
// scene as JSON, starts the engine, runs a frame and reads the resulting RenderFrame: camera,
// light, opaque and transparent draws, blob shadows and trail geometry. The scene text has to be
// written before the engine starts, and changes to objects show up in the frame gathered after
// them. The shadow cases run one test body over a table of scenes, and the trail tests add an
// object that moves a fixed step per frame.
class RenderSceneTest : public QuorvaneTest::EngineTest {
protected:
    // Runs one more frame before returning, so a change made just before the call is already in
    // the result, and each call also ages trails by a frame. The result is a reference to the
    // system's own record, not a copy.
    const RenderFrame& Frame() {
        Frames(1);
        auto* r = engine->GetSystem<RendererSystem>();
        EXPECT_NE(r, nullptr);
        return r->lastFrame();
    }
    // `extra` lands inside the Camera component right after its type, so a non-empty one has to
    // begin with a comma. The returned object has no trailing comma; a scene that lists more
    // objects adds it.
    static std::string CameraObject(const char* extra = "") {
        return std::string(
                   R"({"name": "cam", "position": [0, 2, -6], "rotation": [10, 0, 0], "components": [{"type": "Camera")") +
               extra + "}]}";
    }
};

// Builds the engine from its own options instead of calling Start(), because the width and height
// are what is under test. The frame record is still filled in with that size although drawing() is
// false.
TEST_F(RenderSceneTest, HeadlessRunsDrawNothingAndTheScreenIsTheSizeAsked) {
    EngineOptions o;
    o.headless = true;
    o.width = 300;
    o.height = 700;
    o.resourcesDir = mRes.string();
    o.dataDir = mData.string();
    Scene("Main", R"({"objects": []})");
    o.firstScene = "Main";
    engine = std::make_unique<EngineCore>(o);
    auto* r = engine->GetSystem<RendererSystem>();
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->drawing());
    EXPECT_EQ(Camera::screenSize(), Vector2(300, 700));
    engine->Frame();
    EXPECT_EQ(r->lastFrame().width, 300);
    EXPECT_EQ(r->lastFrame().height, 700);
    EXPECT_TRUE(RendererSystem::startupFailure().empty());
}

// The camera is the only object, so the light values in the frame can come from nowhere but
// Light::Default().
TEST_F(RenderSceneTest, ASceneWithoutALightGetsTheDefaultOne) {
    Scene("Main", R"({"objects": [)" + CameraObject() + "]}");
    Start();
    const RenderFrame& f = Frame();
    ASSERT_TRUE(f.hasCamera);
    Light::Settings d = Light::Default();
    EXPECT_NEAR(glm::distance(f.lightDirection, d.direction), 0.f, 1e-5f);
    EXPECT_LT(d.direction.y, -0.5f) << "the default light shines down";
    EXPECT_EQ(f.lightColor, d.color);
}

// A turn of 90 degrees about x takes forward (0, 0, 1) to (0, -1, 0). The intensity scales the
// colour, 0.5 * 0.8 = 0.4 for green, but not the ambient colour, whose blue stays 0.3.
TEST_F(RenderSceneTest, TheLightShinesAlongItsObjectsForwardWithItsColourTimesIntensity) {
    Scene("Main", R"({"objects": [)" + CameraObject() + R"(,
        {"name": "sun", "rotation": [90, 0, 0], "components": [{"type": "Light", "color": [1, 0.5, 0.25], "intensity": 0.8,
                                                                 "ambientColor": [0.1, 0.2, 0.3]}]}]})");
    Start();
    const RenderFrame& f = Frame();
    EXPECT_NEAR(glm::distance(f.lightDirection, Vector3(0, -1, 0)), 0.f, 1e-5f);
    EXPECT_NEAR(f.lightColor.r, 0.8f, 1e-5f);
    EXPECT_NEAR(f.lightColor.g, 0.4f, 1e-5f);
    EXPECT_NEAR(f.lightColor.b, 0.2f, 1e-5f);
    EXPECT_NEAR(f.ambientColor.b, 0.3f, 1e-5f);
    // Switched off, it no longer counts.
    GameObject::Find("sun")->GetComponent<Light>()->enabled(false);
    // The light's values are gathered anew each frame, so disabling the component takes effect in
    // the very next one.
    EXPECT_NEAR(glm::distance(Frame().lightDirection, Light::Default().direction), 0.f, 1e-5f);
}

// The camera stands at z = -6 looking towards +z, so z = -12 is behind it. Both pairs are listed
// in the scene in the reverse of the expected order, so leaving them unsorted would fail. Near to
// far lets the depth test drop covered opaque pixels, while blending needs far to near. glassNear
// is transparent by its flag, glassFar by its alpha of 0.5 alone.
TEST_F(RenderSceneTest, OpaqueDrawsNearToFarTransparentFarToNearAndWhatIsBehindTheCameraNotAtAll) {
    Scene("Main", R"({"objects": [)" + CameraObject() + R"(,
        {"name": "far", "position": [0, 0, 10], "components": [{"type": "MeshRenderer", "mesh": "box"}]},
        {"name": "near", "position": [0, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "box"}]},
        {"name": "behind", "position": [0, 2, -12], "components": [{"type": "MeshRenderer", "mesh": "box"}]},
        {"name": "glassNear", "position": [0, 0, 1], "components": [{"type": "MeshRenderer", "mesh": "box", "transparent": true}]},
        {"name": "glassFar", "position": [0, 0, 8], "components": [{"type": "MeshRenderer", "mesh": "box", "color": [1, 1, 1, 0.5]}]},
        {"name": "hidden", "active": false, "components": [{"type": "MeshRenderer", "mesh": "box"}]}
    ]})");
    Start();
    const RenderFrame& f = Frame();
    // Draws are matched to objects by the address of the material, so the test compares pointers
    // and not material values.
    auto material = [](const char* name) {
        return &GameObject::Find(name)->GetComponent<MeshRenderer>()->sharedMaterial();
    };
    ASSERT_EQ(f.opaque.size(), 2u);
    EXPECT_EQ(f.opaque[0].material, material("near"));
    EXPECT_EQ(f.opaque[1].material, material("far"));
    ASSERT_EQ(f.transparent.size(), 2u);
    EXPECT_EQ(f.transparent[0].material, material("glassFar"));
    EXPECT_EQ(f.transparent[1].material, material("glassNear"));
}

// Both balls come from one prefab. Reading through sharedMaterial() leaves a renderer as it is;
// the call to material() is what gives it a material of its own, so painting one ball red must
// leave the other blue.
TEST_F(RenderSceneTest, EachRendererGetsItsOwnMaterialOnTheFirstChange) {
    Resource("Prefabs/ball.json",
             R"({"name": "ball", "components": [{"type": "MeshRenderer", "mesh": "sphere", "color": [0, 0, 1]}]})");
    Scene("Main", R"({"objects": [)" + CameraObject() + "]}");
    Start();
    auto* a = Instantiate("Prefabs/ball", {-1, 0, 0}, Quaternion(1, 0, 0, 0))->GetComponent<MeshRenderer>();
    auto* b = Instantiate("Prefabs/ball", {1, 0, 0}, Quaternion(1, 0, 0, 0))->GetComponent<MeshRenderer>();
    EXPECT_FALSE(a->hasOwnMaterial());
    a->material().color = {1, 0, 0, 1};
    EXPECT_TRUE(a->hasOwnMaterial());
    EXPECT_EQ(a->sharedMaterial().color, Color(1, 0, 0, 1));
    EXPECT_EQ(b->sharedMaterial().color, Color(0, 0, 1, 1));
    EXPECT_FALSE(b->hasOwnMaterial());
    const RenderFrame& f = Frame();
    ASSERT_EQ(f.opaque.size(), 2u);
    // The balls stand at x = -1 and x = 1, equally far from the camera, so their order in the list
    // is not something to rely on. The colours are counted instead.
    int red = 0, blue = 0;
    for (auto& item : f.opaque) (item.material->color.r > 0.5f ? red : blue)++;
    EXPECT_EQ(red, 1);
    EXPECT_EQ(blue, 1);
}

// One scene and the blobs expected in it. `objects` is a run of JSON objects without a leading
// comma, which the test puts in after the camera. With no blobs expected, `surface` is not looked
// at.
struct ShadowCase {
    const char* name;
    const char* objects;  // besides the camera
    int blobs;
    float surface;  // height of the blob, when there is one
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const ShadowCase& c, std::ostream* os) { *os << c.name; }

// A ground that casts adds no blob, having nothing below it. In the crate case the two blobs are
// the crate's on the ground at height 0 and the ball's on the crate's top at height 1. Beside the
// ground, the 2 x 2 plane reaches only to x = 1 while the ball is at x = 5.
const ShadowCase kShadows[] = {
    {"resting on the ground", R"({"name": "ground", "components": [{"type": "MeshRenderer", "mesh": "plane"}]},
        {"name": "ball", "position": [0, 0.5, 0], "components": [{"type": "MeshRenderer", "mesh": "sphere"}]})",
     1, 0},
    {"on top of a crate", R"({"name": "ground", "components": [{"type": "MeshRenderer", "mesh": "plane"}]},
        {"name": "crate", "position": [0, 0.5, 0], "components": [{"type": "MeshRenderer", "mesh": "box"}]},
        {"name": "ball", "position": [0, 1.6, 0], "components": [{"type": "MeshRenderer", "mesh": "sphere"}]})",
     2, 1},
    {"castShadow off",
     R"({"name": "ground", "components": [{"type": "MeshRenderer", "mesh": "plane", "castShadow": false}]},
        {"name": "ball", "position": [0, 1, 0], "components": [{"type": "MeshRenderer", "mesh": "sphere", "castShadow": false}]})",
     0, 0},
    {"over nothing",
     R"({"name": "ball", "position": [0, 1, 0], "components": [{"type": "MeshRenderer", "mesh": "sphere"}]})", 0, 0},
    {"over another ball, which is not flat",
     R"({"name": "low", "position": [0, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "sphere", "castShadow": false}]},
        {"name": "ball", "position": [0, 1.5, 0], "components": [{"type": "MeshRenderer", "mesh": "sphere"}]})",
     0, 0},
    {"beside the ground",
     R"({"name": "ground", "components": [{"type": "MeshRenderer", "mesh": "plane", "size": [2, 0, 2]}]},
        {"name": "ball", "position": [5, 1, 0], "components": [{"type": "MeshRenderer", "mesh": "sphere"}]})",
     0, 0},
    {"under the ground",
     R"({"name": "ground", "position": [0, 2, 0], "components": [{"type": "MeshRenderer", "mesh": "plane"}]},
        {"name": "ball", "position": [0, 1, 0], "components": [{"type": "MeshRenderer", "mesh": "sphere"}]})",
     0, 0},
};

// WithParamInterface adds just the parameter, since the fixture already derives from a GoogleTest
// test class.
class RenderShadowTest : public RenderSceneTest, public ::testing::WithParamInterface<ShadowCase> {};

TEST_P(RenderShadowTest, BlobsLieOnTheFlatSurfaceRightBelowACaster) {
    Scene("Main", R"({"objects": [)" + CameraObject() + "," + GetParam().objects + "]}");
    Start();
    const RenderFrame& f = Frame();
    ASSERT_EQ(static_cast<int>(f.blobs.size()), GetParam().blobs);
    if (f.blobs.empty()) return;
    // The highest blob is the one of the ball; in the crate case the other lies on the ground
    // below it.
    const BlobShadow& top =
        *std::max_element(f.blobs.begin(), f.blobs.end(), [](auto& a, auto& b) { return a.center.y < b.center.y; });
    EXPECT_NEAR(top.center.y, GetParam().surface, 1e-4f);
    EXPECT_NEAR(top.center.x, 0.f, 1e-4f);
    EXPECT_GT(top.radius, 0.5f);
    EXPECT_GT(top.strength, 0.f);
}

// Test names may hold only letters, digits and underscores, so "castShadow off" becomes
// "castShadow_off". Two cases that differ only in punctuation would get the same name, which
// GoogleTest refuses.
INSTANTIATE_TEST_SUITE_P(Cases, RenderShadowTest, ::testing::ValuesIn(kShadows), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

// The ground does not cast, so the single blob is the ball's.
TEST_F(RenderSceneTest, ABlobFadesAndWidensAsItsObjectRises) {
    Scene("Main", R"({"objects": [)" + CameraObject() + R"(,
        {"name": "ground", "components": [{"type": "MeshRenderer", "mesh": "plane", "castShadow": false}]},
        {"name": "ball", "position": [0, 0.5, 0], "components": [{"type": "MeshRenderer", "mesh": "sphere"}]}]})");
    Start();
    auto* ball = GameObject::Find("ball");
    // Starting values beyond what the first height should give, so the strict comparisons also
    // work on the first pass.
    float lastStrength = 2, lastRadius = 0;
    for (float height : {0.5f, 1.f, 1.5f, 2.5f}) {
        ball->transform().position({0, height, 0});
        const RenderFrame& f = Frame();
        ASSERT_EQ(f.blobs.size(), 1u) << "height " << height;
        EXPECT_LT(f.blobs[0].strength, lastStrength) << "height " << height;
        EXPECT_GT(f.blobs[0].radius, lastRadius) << "height " << height;
        lastStrength = f.blobs[0].strength;
        lastRadius = f.blobs[0].radius;
    }
    ball->transform().position({0, 30, 0});
    EXPECT_TRUE(Frame().blobs.empty()) << "far above the ground there is no shadow";
}

// Moves its object along +x by `step` each frame.
class Slider : public Behaviour {
public:
    // Distance per frame, not per second: ten frames move the object by 1 whatever the frame time.
    float step = 0.1f;
    void Update() override { transform().position(transform().position() + Vector3(step, 0, 0)); }
};

class RenderTrailTest : public RenderSceneTest {
protected:
    // The base fixture goes first, then the scene and the engine, since the object is created in
    // the running scene. The trail is set up before any further frame runs, so every point the
    // tests look at is laid with these values.
    void SetUp() override {
        RenderSceneTest::SetUp();
        Scene("Main", R"({"objects": [)" + CameraObject() + "]}");
        Start();
        auto* go = GameObject::Create("fruit");
        go->AddComponent<Slider>();
        trail = go->AddComponent<TrailRenderer>();
        trail->time = 0.5f;
        trail->startWidth = 0.4f;
        trail->endWidth = 0.1f;
        trail->color = {1, 0.8f, 0.2f, 0.9f};
    }
    // Not owned: the component belongs to the "fruit" object.
    TrailRenderer* trail = nullptr;
};

TEST_F(RenderTrailTest, TheRibbonIsWideAndOpaqueAtTheObjectAndNarrowsAndFadesBehind) {
    Frames(10);  // 1/3 s: nothing has expired yet
    const RenderFrame& f = Frame();
    ASSERT_GE(f.trailVertices.size(), 8u);
    const size_t n = f.trailVertices.size();
    // Each point gives two vertices, and each gap between neighbouring points a quad of two
    // triangles. Eight vertices are 4 pairs, so 3 quads and 18 indices.
    EXPECT_EQ(f.trailIndices.size(), (n / 2 - 1) * 6);
    // Pairs run from oldest to newest: pair 0 is the tail and pair n / 2 - 1 the head.
    auto width = [&](size_t pair) {
        return glm::distance(f.trailVertices[pair * 2].position, f.trailVertices[pair * 2 + 1].position);
    };
    // The newest pair sits at the object.
    Vector3 head = (f.trailVertices[n - 2].position + f.trailVertices[n - 1].position) * 0.5f;
    EXPECT_NEAR(glm::distance(head, GameObject::Find("fruit")->transform().position()), 0.f, 1e-4f);
    EXPECT_NEAR(width(n / 2 - 1), 0.4f, 1e-4f);
    EXPECT_NEAR(f.trailVertices[n - 1].color.a, 0.9f, 1e-4f);
    EXPECT_LT(width(0), width(n / 2 - 1));
    EXPECT_LT(f.trailVertices[0].color.a, f.trailVertices[n - 1].color.a);
    // The oldest point has not reached the full trail time, so the tail is still a little wider
    // than endWidth.
    EXPECT_GT(width(0), 0.1f - 1e-4f);
    // The ribbon faces the camera: across it is perpendicular to the way to the eye.
    Vector3 across = glm::normalize(f.trailVertices[n - 1].position - f.trailVertices[n - 2].position);
    Vector3 toEye = glm::normalize(f.cameraPosition - head);
    EXPECT_NEAR(glm::dot(across, toEye), 0.f, 1e-4f);
}

TEST_F(RenderTrailTest, PointsExpireAfterTheTrailTimeAndStopComingWhenNotEmitting) {
    Frames(30);  // 1 s of movement
    // Only the last half second of points is kept: about 15 of them at 1/30 s a frame.
    EXPECT_LE(trail->points().size(), 16u);
    EXPECT_GE(trail->points().size(), 14u);
    // Existing points go on ageing. After 5 and 10 frames, 1/6 s and 1/3 s, some are left and
    // their number falls; after 30 frames, 1 s, all are past the half second.
    trail->emitting = false;
    Frames(5);
    size_t before = trail->points().size();
    Frames(5);
    EXPECT_LT(trail->points().size(), before);
    Frames(20);
    EXPECT_TRUE(trail->points().empty());
    EXPECT_TRUE(Frame().trailIndices.empty());
}

// With the frame that Frame() adds, 12 frames pass, 0.4 s, so the run laid before the gap has not
// expired when the quads are counted.
TEST_F(RenderTrailTest, SwitchedBackOnItDoesNotJoinTheGapAndClearEmptiesIt) {
    Frames(4);
    trail->emitting = false;
    Frames(3);  // the object moves on without laying points
    trail->emitting = true;
    Frames(4);
    const RenderFrame& f = Frame();
    // Two runs: no quad spans the gap, so there is one quad fewer than point pairs minus one.
    const size_t pairs = f.trailVertices.size() / 2;
    // Each run has one quad fewer than its pairs. Runs of 4 and 5 pairs, for example, give 3 + 4 =
    // 7 quads, which is 9 - 2.
    EXPECT_EQ(f.trailIndices.size(), (pairs - 2) * 6);
    trail->Clear();
    EXPECT_TRUE(trail->points().empty());
}

}  // namespace
