// Real drawing, offscreen: SDL's offscreen video driver with EGL needs no display, so this runs
// in CI. Every case runs on the GL 3.3 core path and on the GL ES 3.0 path.
#include <cstdlib>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "EngineFixture.h"
#include "Picture.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RendererSystem.h"
#include "platform/render/TrailRenderer.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/Window.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Mesh.h"
#include "platform/scene/SdlEvents.h"

using namespace Quorvane::Engine;

namespace {

using QuorvaneTest::Near;
using QuorvaneTest::Picture;
using QuorvaneTest::Rgb;

class RenderOffscreenTest : public QuorvaneTest::EngineTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    EngineOptions Options(const std::string& scene) {
        EngineOptions o = DrawnOptions(scene, 360, 640);
        o.forceGles = GetParam();
        return o;
    }
    // An engine drawing the test's "Main" scene, asked for a screenshot `at` seconds in.
    void DrawMain(const std::string& shot, float at) {
        EngineOptions o = Options("Main");
        o.resourcesDir = mRes.string();
        o.screenshotPath = (mData / shot).string();
        o.screenshotAt = at;
        engine = std::make_unique<EngineCore>(o);
        ASSERT_TRUE(engine->GetSystem<RendererSystem>()->drawing()) << RendererSystem::startupFailure();
    }
    // The screenshot once the run has written it.
    void Shot(const std::string& shot, Picture& pic) {
        ASSERT_TRUE(engine->GetSystem<RendererSystem>()->screenshotWritten());
        ASSERT_TRUE(pic.Load((mData / shot).string()));
    }

    // A window and a GL backend of the test's own, for frames put together by hand; none (and a
    // failure) when either cannot start.
    GlRenderer* Backend() {
        std::string error;
        mWindow = Window::Open(Options("none"), error);
        EXPECT_TRUE(mWindow) << error;
        if (!mWindow) return nullptr;
        mGl = std::make_unique<GlRenderer>(mWindow->gles());
        EXPECT_TRUE(mGl->ok());
        return mGl->ok() ? mGl.get() : nullptr;
    }
    // Another backend on the same window (after Backend), destroyed before it.
    std::unique_ptr<GlRenderer> SecondBackend() { return std::make_unique<GlRenderer>(mWindow->gles()); }

private:
    std::unique_ptr<Window> mWindow;
    std::unique_ptr<GlRenderer> mGl;  // goes before the window's context
};

TEST_P(RenderOffscreenTest, TheTestSceneShowsALitRedBallOverGreenGroundUnderTheSky) {
    EngineOptions o = Options("RenderTest");
    o.resourcesDir = QUORVANE_SOURCE_RESOURCES;
    o.screenshotPath = (mData / "shot.png").string();
    o.screenshotAt = 0.2f;
    engine = std::make_unique<EngineCore>(o);
    auto* renderer = engine->GetSystem<RendererSystem>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(renderer->drawing()) << RendererSystem::startupFailure();
    EXPECT_EQ(renderer->gles(), GetParam());
    EXPECT_EQ(Camera::screenSize(), Vector2(360, 640));

    int frames = engine->Run(100);
    EXPECT_LT(frames, 100) << "the run stops once the screenshot is written";
    ASSERT_TRUE(renderer->screenshotWritten());
    Picture pic;
    ASSERT_TRUE(pic.Load(o.screenshotPath));
    ASSERT_EQ(pic.w, 360);
    ASSERT_EQ(pic.h, 640);

    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    GameObject* ball = GameObject::Find("Ball");
    ASSERT_NE(ball, nullptr);
    // The middle of the ball faces the light: bright red, little green or blue.
    Vector3 centre = cam->WorldToScreenPoint(ball->transform().position());
    Rgb c = pic.At(centre.x, centre.y);
    EXPECT_GT(c.r, 190) << "lit";
    EXPECT_LT(c.g, c.r / 2);
    EXPECT_LT(c.b, c.r / 2);
    // Its lower side, turned from the light, is darker.
    Vector3 low = cam->WorldToScreenPoint(ball->transform().position() + Vector3(0.3f, -0.85f, -0.3f));
    EXPECT_LT(pic.At(low.x, low.y).r, c.r - 40);
    // The ground in the open is green.
    Vector3 open = cam->WorldToScreenPoint({-1.f, 0, -2.f});
    ASSERT_GT(open.z, 0);
    ASSERT_TRUE(open.x > 0 && open.x < 360 && open.y > 0 && open.y < 640);
    Rgb g = pic.At(open.x, open.y);
    EXPECT_GT(g.g, g.r + 60);
    EXPECT_GT(g.g, g.b + 60);
    // Right under the ball it is in the blob shadow: still green, but darker.
    Vector3 under = cam->WorldToScreenPoint({0, 0, 0});
    Rgb s = pic.At(under.x, under.y);
    EXPECT_GT(s.g, s.r);
    EXPECT_LT(s.g, g.g - 25);
    // The top of the picture is the camera's clear colour (rows were flipped the right way).
    Color sky = cam->backgroundColor;
    Rgb want{static_cast<int>(sky.r * 255 + 0.5f), static_cast<int>(sky.g * 255 + 0.5f),
             static_cast<int>(sky.b * 255 + 0.5f)};
    EXPECT_TRUE(Near(pic.At(180, 637), want, 2));
    EXPECT_TRUE(Near(pic.At(3, 600), want, 2));
}

// Moves its object along +x each frame.
class Slider : public Behaviour {
public:
    void Update() override { transform().position(transform().position() + Vector3(0.12f, 0, 0)); }
};

TEST_P(RenderOffscreenTest, ATrailIsDrawnAlongThePathOfItsObject) {
    Scene("Main", R"({"objects": [{"name": "cam", "position": [0, 0, -6], "components": [{"type": "Camera"}]}]})");
    ASSERT_NO_FATAL_FAILURE(DrawMain("trail.png", 0.5f));
    engine->Boot();
    auto* go = GameObject::Create("comet");
    go->transform().position({-1.5f, 0, 0});
    go->AddComponent<Slider>();
    auto* trail = go->AddComponent<TrailRenderer>();
    trail->time = 1;
    trail->startWidth = 0.4f;
    trail->color = {1, 0, 1, 1};
    engine->Run(100);
    Picture pic;
    ASSERT_NO_FATAL_FAILURE(Shot("trail.png", pic));
    Camera* cam = Camera::main();
    ASSERT_GE(trail->points().size(), 10u);
    // Near the object the ribbon is nearly opaque magenta; off the path it is sky.
    const Vector3 recent = trail->points()[trail->points().size() - 3].position;
    Vector3 p = cam->WorldToScreenPoint(recent);
    Rgb on = pic.At(p.x, p.y);
    EXPECT_GT(on.r, 200);
    EXPECT_LT(on.g, 100);
    EXPECT_GT(on.b, 200);
    Vector3 off = cam->WorldToScreenPoint(recent + Vector3(0, 1, 0));
    EXPECT_GT(pic.At(off.x, off.y).g, 150);
    // Further back it has faded towards the sky.
    Vector3 old = cam->WorldToScreenPoint(trail->points()[1].position);
    EXPECT_GT(pic.At(old.x, old.y).g, on.g + 40);
}

// A rim light brightens a ball towards its outline and leaves the middle, which faces the eye,
// as it is: on the matte path (worked out per vertex) and on the lit one (per pixel).
TEST_P(RenderOffscreenTest, ARimLightsTheOutlineAndNotTheMiddle) {
    Scene("Main", R"({"objects": [
      {"name": "cam", "position": [0, 0, -6], "components": [{"type": "Camera"}]},
      {"name": "matte", "position": [-1.5, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "sphere", "size": [0.4, 0, 0], "color": [0.1, 0.1, 0.5], "glossiness": 0}]},
      {"name": "matte rim", "position": [-0.5, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "sphere", "size": [0.4, 0, 0], "color": [0.1, 0.1, 0.5], "glossiness": 0, "rim": [3, 3, 3]}]},
      {"name": "lit", "position": [0.5, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "sphere", "size": [0.4, 0, 0], "color": [0.1, 0.1, 0.5], "glossiness": 0.2}]},
      {"name": "lit rim", "position": [1.5, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "sphere", "size": [0.4, 0, 0], "color": [0.1, 0.1, 0.5], "glossiness": 0.2, "rim": [3, 3, 3]}]}
    ]})");
    ASSERT_NO_FATAL_FAILURE(DrawMain("rim.png", 0.1f));
    engine->Run(100);
    Picture pic;
    ASSERT_NO_FATAL_FAILURE(Shot("rim.png", pic));
    Camera* cam = Camera::main();
    auto at = [&](const char* ball, Vector3 offset) {
        const Vector3 p = cam->WorldToScreenPoint(GameObject::Find(ball)->transform().position() + offset);
        return pic.At(p.x, p.y);
    };
    const Vector3 middle{0, 0, 0}, outline{0, 0.36f, 0};  // nine tenths of the way out, at the top
    for (const char* path : {"matte", "lit"}) {
        SCOPED_TRACE(path);
        const std::string rim = std::string(path) + " rim";
        EXPECT_TRUE(Near(at(rim.c_str(), middle), at(path, middle), 12)) << "the middle faces the eye";
        const Rgb plain = at(path, outline), lit = at(rim.c_str(), outline);
        EXPECT_GT(lit.r, plain.r + 80) << "towards the outline the rim shows";
        EXPECT_GT(lit.g, plain.g + 80);
        EXPECT_GT(lit.r, 160) << "a bright rim, not a tint";
    }
}

TEST_P(RenderOffscreenTest, UiBatchesDrawOverTheSceneInTheirOrderWithTheirTextures) {
    GlRenderer* backend = Backend();
    ASSERT_NE(backend, nullptr);
    GlRenderer& gl = *backend;

    auto quad = [](float x0, float y0, float x1, float y1, Color c, std::shared_ptr<const Texture> t = nullptr) {
        UiBatch b;
        b.texture = std::move(t);
        b.vertices = {{{x0, y0}, {0, 0}, c}, {{x1, y0}, {1, 0}, c}, {{x1, y1}, {1, 1}, c}, {{x0, y1}, {0, 1}, c}};
        b.indices = {0, 1, 2, 0, 2, 3};
        return b;
    };
    // Two texels: red on the left, green on the right.
    auto texture = std::make_shared<Texture>(2, 1, std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255});
    std::vector<UiBatch> batches = {
        quad(20, 20, 120, 80, {0, 0, 1, 1}),              // blue
        quad(200, 300, 300, 400, {1, 1, 1, 1}, texture),  // red | green
        quad(70, 50, 170, 150, {1, 1, 1, 0.5f}),          // half white, partly over the blue
    };
    RenderFrame frame;
    frame.width = 360;
    frame.height = 640;
    frame.clearColor = {0, 0, 0, 1};
    frame.ui = &batches;
    gl.Draw(frame);
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(gl.ReadPixels(360, 640, rgba));
    auto at = [&](int x, int y) {  // bottom row first, as GL reads
        size_t i = (static_cast<size_t>(y) * 360 + static_cast<size_t>(x)) * 4;
        return Rgb{rgba[i], rgba[i + 1], rgba[i + 2]};
    };
    EXPECT_TRUE(Near(at(30, 30), {0, 0, 255}, 1));        // blue alone
    EXPECT_TRUE(Near(at(100, 60), {128, 128, 255}, 3));   // half white over blue
    EXPECT_TRUE(Near(at(150, 120), {128, 128, 128}, 3));  // half white over black
    EXPECT_TRUE(Near(at(210, 350), {255, 0, 0}, 2));      // left of the texture
    EXPECT_TRUE(Near(at(290, 350), {0, 255, 0}, 2));      // right of the texture
    EXPECT_TRUE(Near(at(10, 630), {0, 0, 0}, 0));         // untouched
}

// A GL backend on an offscreen window of 64 x 64, drawing frames built by hand: the left half of
// the screen a white box in the 3D scene (identity camera, black sky), and interface quads.
class HandBuiltFrames {
public:
    // `keepsPicture`: the backend is told the screen keeps its picture between frames (as the
    // offscreen window does) and draws changed parts straight onto it.
    explicit HandBuiltFrames(const EngineOptions& o, bool keepsPicture = false) {
        window = Window::Open(o, error);
        if (window) gl = std::make_unique<GlRenderer>(window->gles(), keepsPicture && window->keepsPicture());
        material.unlit = true;
        box = Mesh::Box({1, 2, 0.5f});
        frame.width = frame.height = 64;
        frame.hasCamera = true;
        frame.clearColor = {0, 0, 0, 1};
        frame.opaque.push_back({box.get(), &material, glm::translate(Matrix4(1.f), Vector3(-0.5f, 0, 0)), 0});
        frame.ui = &batches;
    }
    static UiBatch Quad(float x0, float y0, float x1, float y1, Color c, std::shared_ptr<const Texture> t = nullptr) {
        UiBatch b;
        b.texture = std::move(t);
        b.vertices = {{{x0, y0}, {0, 0}, c}, {{x1, y0}, {1, 0}, c}, {{x1, y1}, {1, 1}, c}, {{x0, y1}, {0, 1}, c}};
        b.indices = {0, 1, 2, 0, 2, 3};
        return b;
    }
    std::vector<uint8_t> Draw() {
        gl->Draw(frame);
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(gl->ReadPixels(64, 64, rgba));
        return rgba;
    }
    static int Red(const std::vector<uint8_t>& rgba, int x, int y) {
        return rgba[(static_cast<size_t>(y) * 64 + x) * 4];
    }

    std::string error;
    std::unique_ptr<Window> window;
    std::unique_ptr<GlRenderer> gl;
    Material material;
    std::shared_ptr<const Mesh> box;
    std::vector<UiBatch> batches;
    RenderFrame frame;
};

// At half the resolution the scene's edge is scaled up, filtered over two pixels; the interface
// is drawn at the screen's own resolution, its texels still landing one on each pixel.
TEST_P(RenderOffscreenTest, TheSceneIsDrawnAtTheRenderScaleAndTheInterfaceAtTheScreens) {
    HandBuiltFrames f(Options("none"));
    ASSERT_TRUE(f.gl && f.gl->ok()) << f.error;
    // A checker of 8 x 8 texels, drawn 8 x 8 pixels large at the top right.
    std::vector<uint8_t> checker;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t v = (x + y) % 2 ? 255 : 0;
            checker.insert(checker.end(), {v, v, v, 255});
        }
    f.batches = {HandBuiltFrames::Quad(48, 48, 56, 56, {1, 1, 1, 1}, std::make_shared<Texture>(8, 8, checker))};

    f.frame.renderScale = 1;
    auto full = f.Draw();
    EXPECT_EQ(HandBuiltFrames::Red(full, 31, 20), 255);
    EXPECT_EQ(HandBuiltFrames::Red(full, 32, 20), 0);

    f.frame.renderScale = 0.5f;
    auto half = f.Draw();
    EXPECT_NEAR(HandBuiltFrames::Red(half, 10, 20), 255, 1);
    EXPECT_NEAR(HandBuiltFrames::Red(half, 31, 20), 191, 4);  // three quarters of the last white texel
    EXPECT_NEAR(HandBuiltFrames::Red(half, 32, 20), 64, 4);
    EXPECT_NEAR(HandBuiltFrames::Red(half, 50, 20), 0, 1);
    for (int y = 48; y < 56; ++y)
        for (int x = 48; x < 56; ++x)
            EXPECT_EQ(HandBuiltFrames::Red(half, x, y), (x + y) % 2 ? 255 : 0) << x << ", " << y;
}

// A frame whose scene is the one drawn before keeps that scene's picture (here the box stays,
// though the frame no longer has it), and drawing only the part of the interface that changed
// gives the picture a whole frame gives.
TEST_P(RenderOffscreenTest, AKeptSceneUnderAChangedInterfaceGivesThePictureOfAWholeFrame) {
    // Drawn in a kept copy of the frame, and straight onto a screen that keeps its picture.
    for (bool keeps : {false, true}) {
        SCOPED_TRACE(keeps ? "onto the screen" : "in a kept frame");
        HandBuiltFrames f(Options("none"), keeps);
        ASSERT_TRUE(f.gl && f.gl->ok()) << f.error;
        ASSERT_TRUE(f.window->keepsPicture()) << "an offscreen window keeps its picture";
        f.frame.renderScale = 0.75f;
        auto texture = std::make_shared<Texture>(2, 1, std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255});
        f.batches = {HandBuiltFrames::Quad(4, 4, 60, 20, {0, 0, 1, 0.5f}),
                     HandBuiltFrames::Quad(20, 30, 40, 50, {1, 1, 1, 1}, texture)};
        f.Draw();
        // The box is gone from the frame, but its scene is said to be unchanged.
        f.frame.opaque.clear();
        f.frame.sceneUnchanged = true;
        f.batches[1] = HandBuiltFrames::Quad(24, 28, 44, 48, {1, 1, 1, 0.8f}, texture);
        f.frame.uiChanged = {PixelRect{19, 27, 26, 24}};
        const auto kept = f.Draw();
        EXPECT_GT(HandBuiltFrames::Red(kept, 10, 40), 200) << "the kept scene shows the box";
        // Again, changing nothing more: only the changed part is drawn again.
        const auto again = f.Draw();
        EXPECT_EQ(again, kept);
        // The same frame drawn whole, with the box.
        f.frame.opaque.push_back({f.box.get(), &f.material, glm::translate(Matrix4(1.f), Vector3(-0.5f, 0, 0)), 0});
        f.frame.sceneUnchanged = false;
        f.frame.uiChanged.clear();
        const auto whole = f.Draw();
        ASSERT_EQ(whole.size(), kept.size());
        int most = 0;
        for (size_t i = 0; i < whole.size(); ++i) most = std::max(most, std::abs(whole[i] - kept[i]));
        EXPECT_LE(most, 1);
    }
}

// A texture shared by two scenes' grounds: the tutorial clamps it, the round tiles it. Each draw
// samples as its own material says, whichever drew the texture first.
TEST_P(RenderOffscreenTest, EachDrawWrapsASharedTextureAsItsMaterialSays) {
    Start();
    Camera::screenSize({360, 640});
    auto* eye = GameObject::Create("eye")->AddComponent<Camera>();
    eye->transform().position({0, 6, 0});
    eye->transform().rotation(Euler(90, 0, 0));  // straight down, +x to the right
    GlRenderer* backend = Backend();
    ASSERT_NE(backend, nullptr);
    GlRenderer& gl = *backend;

    // Red on the left, green on the right; the ground shows it four times across when it tiles.
    auto tiles = std::make_shared<Texture>(2, 1, std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255});
    constexpr float kWidth = 3;
    const auto ground = Mesh::Plane(kWidth, kWidth);
    Material tutorial;
    tutorial.mainTexture = tiles;
    tutorial.textureScale = {4, 4};
    tutorial.unlit = true;
    Material round = tutorial;
    round.repeat = true;

    // The middle of each of the eight texel-wide bands across the ground, on the screen.
    auto band = [&](int k) {
        const float u = (0.25f + 0.5f * static_cast<float>(k)) / 4;
        const Vector3 p = eye->WorldToScreenPoint({(u - 0.5f) * kWidth, 0, 0});
        return Vector2(p.x, p.y);
    };
    auto draw = [&](const Material& m, const char* what) {
        RenderFrame frame;
        frame.width = 360;
        frame.height = 640;
        frame.hasCamera = true;
        frame.view = eye->viewMatrix();
        frame.projection = eye->projectionMatrix();
        frame.cameraPosition = eye->transform().position();
        frame.opaque.push_back({ground.get(), &m, Matrix4(1.f), 6});
        gl.Draw(frame);
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(gl.ReadPixels(360, 640, rgba)) << what;
        std::vector<Rgb> bands;
        for (int k = 0; k < 8; ++k) {
            const Vector2 at = band(k);
            const size_t i = (static_cast<size_t>(at.y) * 360 + static_cast<size_t>(at.x)) * 4;
            bands.push_back({rgba[i], rgba[i + 1], rgba[i + 2]});
        }
        return bands;
    };
    const Rgb red{255, 0, 0}, green{0, 255, 0};
    // Clamped: the first copy, then the edge texel stretched over the rest.
    auto clamped = [&](const std::vector<Rgb>& bands, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(Near(bands[0], red, 8));
        for (int k = 1; k < 8; ++k) EXPECT_TRUE(Near(bands[static_cast<size_t>(k)], green, 8)) << "band " << k;
    };
    auto tiled = [&](const std::vector<Rgb>& bands, const char* what) {
        SCOPED_TRACE(what);
        for (int k = 0; k < 8; ++k)
            EXPECT_TRUE(Near(bands[static_cast<size_t>(k)], k % 2 ? green : red, 8)) << "band " << k;
    };
    clamped(draw(tutorial, "the tutorial"), "the tutorial, which uploads the texture");
    tiled(draw(round, "the round"), "the round after the tutorial");
    tiled(draw(round, "the round again"), "the round's next frame");
    clamped(draw(tutorial, "the tutorial again"), "the tutorial after the round");
}

// A scene whose ground, box and blob stand still while a ball passes in front of the box and
// behind it, trailing, and a second box stands, then rises and goes: kept from frame to frame, the
// still part gives the pictures that drawing every frame whole gives, with nothing left behind
// where the ball was, also across a turn of the camera.
TEST_P(RenderOffscreenTest, KeepingTheStillPartDrawsTheSamePicturesAsWholeFrames) {
    Start();
    Camera::screenSize({360, 640});
    auto* eye = GameObject::Create("eye")->AddComponent<Camera>();
    GlRenderer* backend = Backend();
    ASSERT_NE(backend, nullptr);
    GlRenderer& kept = *backend;
    auto whole = SecondBackend();
    ASSERT_TRUE(whole->ok());
    whole->keepStill(false);

    auto checks = std::make_shared<Texture>(
        2, 2, std::vector<uint8_t>{200, 60, 60, 255, 60, 200, 60, 255, 60, 200, 60, 255, 200, 60, 60, 255});
    const auto ground = Mesh::Plane(12, 12), box = Mesh::Box(), ball = Mesh::Sphere(0.5f);
    Material groundMaterial, boxMaterial, ballMaterial;
    groundMaterial.mainTexture = checks;
    groundMaterial.textureScale = {6, 6};
    groundMaterial.repeat = true;
    groundMaterial.glossiness = 0;
    boxMaterial.color = {0.3f, 0.4f, 0.9f, 1};
    boxMaterial.glossiness = 0;
    ballMaterial.color = {0.9f, 0.7f, 0.1f, 1};
    ballMaterial.glossiness = 0.6f;
    const auto at = [](const Vector3& p) { return glm::translate(Matrix4(1.f), p); };

    int differing = 0;
    for (int i = 0; i < 36; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        // The camera turns a little for frames 24 to 26.
        eye->transform().position({i >= 24 && i < 27 ? 0.5f : 0.f, 3, -8});
        eye->transform().rotation(Euler(18, 0, 0));
        RenderFrame frame;
        frame.width = 360;
        frame.height = 640;
        frame.renderScale = 0.75f;
        frame.hasCamera = true;
        frame.clearColor = {0.5f, 0.7f, 0.9f, 1};
        frame.view = eye->viewMatrix();
        frame.projection = eye->projectionMatrix();
        frame.cameraPosition = eye->transform().position();
        frame.lightDirection = glm::normalize(Vector3(0.3f, -1, 0.4f));
        // In front of the box for the first half of its way, behind it for the second.
        const float x = -3.f + 0.25f * static_cast<float>(i % 24);
        const Vector3 ballAt{x, 0.6f, i % 24 < 12 ? -1.5f : 1.5f};
        frame.opaque.push_back({ball.get(), &ballMaterial, at(ballAt), 6});
        frame.opaque.push_back({box.get(), &boxMaterial, at({0, 0.5f, 0}), 8});
        if (i < 30)
            frame.opaque.push_back({box.get(), &boxMaterial,
                                    at({2.5f, 0.5f + (i < 14 ? 0.f : 0.1f * static_cast<float>(i - 14)), 2}), 10});
        frame.opaque.push_back({ground.get(), &groundMaterial, Matrix4(1.f), 9});
        frame.blobs.push_back({{-2.5f, 0, 3}, 0.7f, 0.5f});
        frame.blobs.push_back({{ballAt.x, 0, ballAt.z}, 0.5f, 0.4f});
        for (int k = 0; k < 4; ++k) {
            const Vector3 p = ballAt - Vector3(0.3f * static_cast<float>(k), 0, 0);
            const Color c{1, 1, 1, 0.6f - 0.15f * static_cast<float>(k)};
            frame.trailVertices.push_back({p + Vector3(0, 0.15f, 0), {0, 0}, c});
            frame.trailVertices.push_back({p - Vector3(0, 0.15f, 0), {0, 1}, c});
        }
        for (uint32_t k = 0; k < 3; ++k)
            frame.trailIndices.insert(frame.trailIndices.end(),
                                      {2 * k, 2 * k + 1, 2 * k + 2, 2 * k + 1, 2 * k + 3, 2 * k + 2});

        std::vector<uint8_t> a, b;
        kept.Draw(frame);
        ASSERT_TRUE(kept.ReadPixels(360, 640, a));
        whole->Draw(frame);
        ASSERT_TRUE(whole->ReadPixels(360, 640, b));
        ASSERT_EQ(a.size(), b.size());
        int most = 0;
        for (size_t k = 0; k < a.size(); ++k) most = std::max(most, std::abs(a[k] - b[k]));
        EXPECT_LE(most, 1);
        differing += most > 1 ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);
    // It did keep: most frames drew only the ball, its blob and trail, and the rising box.
    EXPECT_GE(kept.keptFrames(), 20);
    EXPECT_EQ(whole->keptFrames(), 0);
}

TEST_P(RenderOffscreenTest, GoingToTheBackgroundOrMinimisingPausesAndComingBackResumes) {
    Scene("Main", R"({"objects": []})");
    EngineOptions o = Options("Main");
    o.resourcesDir = mRes.string();
    engine = std::make_unique<EngineCore>(o);
    ASSERT_TRUE(engine->GetSystem<RendererSystem>()->drawing()) << RendererSystem::startupFailure();
    engine->Boot();
    engine->Frame();

    struct Step {
        const char* what;
        Uint32 type;
        Uint8 windowEvent;
        bool paused;
    };
    const Step steps[] = {
        {"will enter background", SDL_APP_WILLENTERBACKGROUND, 0, true},
        {"did enter foreground", SDL_APP_DIDENTERFOREGROUND, 0, false},
        {"did enter background", SDL_APP_DIDENTERBACKGROUND, 0, true},
        {"will enter foreground", SDL_APP_WILLENTERFOREGROUND, 0, false},
        {"minimised", SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED, true},
        {"restored", SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED, false},
        {"focus lost on a desktop", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST, false},
    };
    for (const Step& s : steps) {
        SDL_Event e{};
        e.type = s.type;
        e.window.event = s.windowEvent;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        engine->Frame();
        EXPECT_EQ(engine->paused(), s.paused) << s.what;
    }
    // Game time stands still while paused.
    SDL_Event e{};
    e.type = SDL_APP_DIDENTERBACKGROUND;
    SDL_PushEvent(&e);
    engine->Frame();
    double t = engine->time();
    engine->Frame();
    EXPECT_EQ(engine->time(), t);
}

TEST_P(RenderOffscreenTest, EveryEventIsHandedToTheEventReaders) {
    Scene("Main", R"({"objects": []})");
    EngineOptions o = Options("Main");
    o.resourcesDir = mRes.string();
    engine = std::make_unique<EngineCore>(o);
    ASSERT_TRUE(engine->GetSystem<RendererSystem>()->drawing()) << RendererSystem::startupFailure();
    std::vector<Uint32> seen;
    int token = SdlEvents::AddHandler([&](const SDL_Event& e) { seen.push_back(e.type); });
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    SDL_PushEvent(&e);
    e.type = SDL_APP_WILLENTERBACKGROUND;
    SDL_PushEvent(&e);
    engine->Frame();
    SdlEvents::RemoveHandler(token);
    EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<Uint32>(SDL_MOUSEBUTTONDOWN)), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<Uint32>(SDL_APP_WILLENTERBACKGROUND)), seen.end());
}

INSTANTIATE_TEST_SUITE_P(Paths, RenderOffscreenTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("GLES3") : std::string("GL33Core"); });

}  // namespace
