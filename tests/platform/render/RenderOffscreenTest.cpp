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
        mGl = std::make_unique<GlRenderer>(mWindow->gles(), mWindow->destinationAlpha());
        EXPECT_TRUE(mGl->ok());
        return mGl->ok() ? mGl.get() : nullptr;
    }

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
