#include "platform/render/RendererSystem.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <type_traits>

#include <SDL2/SDL_events.h>

#include "platform/base/Log.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/NullRenderer.h"
#include "platform/render/Screenshot.h"
#include "platform/render/TrailRenderer.h"
#include "platform/render/UiDraw.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/Window.h"
#include "platform/scene/Camera.h"
#include "platform/scene/SdlEvents.h"

namespace Quorvane::Engine {

QV_REGISTER_SYSTEM(50, [](const EngineOptions& o) { return std::make_unique<RendererSystem>(o); });

namespace {

std::string& Failure() {
    static std::string f;
    return f;
}

// Blob shadows: darkness right under an object resting on a surface, and how fast they fade and
// widen as it rises.
constexpr float kBlobStrength = 0.42f;
constexpr float kBlobSpread = 1.15f;

// The six planes of a view-projection matrix, for dropping what is off screen.
std::array<Vector4, 6> FrustumPlanes(const Matrix4& m) {
    auto row = [&](int i) { return Vector4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    return {row(3) + row(0), row(3) - row(0), row(3) + row(1), row(3) - row(1), row(3) + row(2), row(3) - row(2)};
}
bool InFrustum(const std::array<Vector4, 6>& planes, const Bounds& b) {
    for (const Vector4& p : planes) {
        Vector3 n(p);
        if (glm::dot(n, b.center) + p.w + glm::dot(glm::abs(n), b.extents) < 0) return false;
    }
    return true;
}

bool Transparent(const Material& m) { return m.transparent || m.color.a < 0.999f; }

// Everything a frame's picture depends on, as bytes: two equal keys draw the same pixels.
class FrameKey {
public:
    explicit FrameKey(std::vector<uint8_t>& bytes) : mBytes(bytes) { mBytes.clear(); }
    template <typename T>
    void Add(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        mBytes.insert(mBytes.end(), p, p + sizeof(T));
    }
    template <typename T>
    void AddAll(const std::vector<T>& v) {
        Add(v.size());
        const auto* p = reinterpret_cast<const uint8_t*>(v.data());
        mBytes.insert(mBytes.end(), p, p + v.size() * sizeof(T));
    }
    void Add(const Texture* t) {
        Add(t ? t->id() : 0);
        Add(t ? t->version() : 0);
    }
    void Add(const DrawItem& d) {
        Add(d.mesh->id);
        Add(reinterpret_cast<uintptr_t>(d.mesh));
        Add(d.model);
        const Material& m = *d.material;
        Add(m.color);
        Add(m.mainTexture.get());
        Add(m.textureScale);
        Add(m.repeat);
        Add(m.glossiness);
        Add(m.emission);
        Add(m.rim);
        Add(m.unlit);
        Add(m.transparent);
    }

private:
    std::vector<uint8_t>& mBytes;
};

void KeyOf(const RenderFrame& f, std::vector<uint8_t>& bytes) {
    FrameKey k(bytes);
    k.Add(f.width);
    k.Add(f.height);
    k.Add(f.hasCamera);
    k.Add(f.clearColor);
    k.Add(f.view);
    k.Add(f.projection);
    k.Add(f.cameraPosition);
    k.Add(f.lightDirection);
    k.Add(f.lightColor);
    k.Add(f.ambientColor);
    for (const auto* list : {&f.opaque, &f.transparent}) {
        k.Add(list->size());
        for (const DrawItem& d : *list) k.Add(d);
    }
    k.AddAll(f.blobs);
    k.AddAll(f.trailVertices);
    k.AddAll(f.trailIndices);
    if (f.ui) {
        k.Add(f.ui->size());
        for (const UiBatch& b : *f.ui) {
            k.Add(b.texture.get());
            k.AddAll(b.vertices);
            k.AddAll(b.indices);
        }
    }
}

}  // namespace

const std::string& RendererSystem::startupFailure() { return Failure(); }

RendererSystem::RendererSystem(const EngineOptions& options) : mOptions(options) {
    Failure().clear();
    if (options.headless) {
        // No SDL video at all: the screen is the size asked for.
        mBackend = std::make_unique<NullRenderer>();
        Camera::screenSize({static_cast<float>(options.width), static_cast<float>(options.height)});
        return;
    }
    std::string error;
    mWindow = Window::Open(options, error);
    std::unique_ptr<GlRenderer> gl;
    if (mWindow) {
        gl = std::make_unique<GlRenderer>(mWindow->gles(), mWindow->destinationAlpha());
        if (!gl->ok()) {
            error = "the shaders did not build for " + mWindow->contextDescription();
            gl.reset();
            mWindow.reset();
        }
    }
    if (!mWindow) {
        Failure() = "Cannot open a window: " + error +
                    ". Run with --headless, or with --offscreen (SDL's offscreen driver needs no display), or under a "
                    "virtual display: xvfb-run -a quorvane ...";
        Log::Error(Failure());
        mBackend = std::make_unique<NullRenderer>();
        Camera::screenSize({static_cast<float>(options.width), static_cast<float>(options.height)});
        if (EngineCore::HasCurrent()) EngineCore::Current().RequestQuit();
        return;
    }
    mBackend = std::move(gl);
    // The window system may have lost what was on screen: draw the next frame even if it is unchanged.
    mEvents = SdlEvents::AddHandler([this](const SDL_Event& e) {
        if (e.type == SDL_APP_DIDENTERFOREGROUND || e.type == SDL_RENDER_TARGETS_RESET ||
            e.type == SDL_RENDER_DEVICE_RESET)
            mMustDraw = true;
        if (e.type != SDL_WINDOWEVENT) return;
        switch (e.window.event) {
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                mMustDraw = true;
                break;
            default:
                break;
        }
    });
    Camera::screenSize(mWindow->drawableSize());
    Vector2 s = mWindow->drawableSize();
    Log::Info("Drawing with " + mWindow->contextDescription() + (mWindow->offscreen() ? ", offscreen" : "") + ", " +
              std::to_string(static_cast<int>(s.x)) + "x" + std::to_string(static_cast<int>(s.y)));
}

RendererSystem::~RendererSystem() {
    if (mWindow && mFramesTimed > 0) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "Drew %d frames at %dx%d, %.2f ms a frame on average; %d unchanged frames not drawn again",
                      mFramesTimed, mFrame.width, mFrame.height, averageFrameMs(), mFramesUnchanged);
        Log::Info(line);
    }
    if (mEvents >= 0) SdlEvents::RemoveHandler(mEvents);
    mBackend.reset();  // its GL objects go while the context still exists
    mWindow.reset();
}

bool RendererSystem::gles() const { return mWindow && mWindow->gles(); }

void RendererSystem::PollEvents() {
    if (!mWindow) return;
    mWindow->PumpEvents();
    Camera::screenSize(mWindow->drawableSize());
}

void RendererSystem::Render() {
    if (!mWindow) {
        Gather(mFrame);
        mBackend->Draw(mFrame);
        if (!mOptions.screenshotPath.empty() && !mScreenshotDone) {
            mScreenshotDone = true;
            Log::Error("Screenshot " + mOptions.screenshotPath + " not taken: nothing is drawn in a headless run");
        }
        return;
    }
    // Nothing is drawn while the app is paused (in the background, or told so by the engine's owner):
    // a paused game should cost next to nothing.
    if (mWindow->hidden() || EngineCore::Current().paused()) {
        mMustDraw = true;
        return;
    }
    auto start = std::chrono::steady_clock::now();
    Gather(mFrame);
    const bool screenshotDue = !mOptions.screenshotPath.empty() && !mScreenshotDone &&
                               EngineCore::Current().time() + 1e-6 >= static_cast<double>(mOptions.screenshotAt);
    // A frame that would draw the same picture as the one on screen is not drawn again: a game
    // waiting on a still screen (a pause, a menu) then costs next to nothing.
    KeyOf(mFrame, mKey);
    if (!mMustDraw && !screenshotDue && mKey == mShownKey) {
        ++mFramesUnchanged;
        return;
    }
    mMustDraw = false;
    std::swap(mKey, mShownKey);
    mBackend->Draw(mFrame);
    if (screenshotDue) TakeScreenshot();
    // An offscreen surface is never shown, so nothing would make the software renderer finish.
    if (mWindow->offscreen()) static_cast<GlRenderer&>(*mBackend).Finish();
    mWindow->Swap();
    mDrawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++mFramesTimed;
}

void RendererSystem::TakeScreenshot() {
    mScreenshotDone = true;
    std::vector<uint8_t> rgba;
    if (!mBackend->ReadPixels(mFrame.width, mFrame.height, rgba)) {
        Log::Error("Screenshot " + mOptions.screenshotPath + " not taken: the frame could not be read back");
    } else if (Screenshot::WritePng(mOptions.screenshotPath, mFrame.width, mFrame.height, rgba)) {
        mScreenshotWritten = true;
        Log::Info("Screenshot written to " + mOptions.screenshotPath + " (" + std::to_string(mFrame.width) + "x" +
                  std::to_string(mFrame.height) + ", " + std::to_string(EngineCore::Current().time()).substr(0, 5) +
                  " s of game time)");
    }
    EngineCore::Current().RequestQuit();
}

void RendererSystem::Gather(RenderFrame& f) {
    f.Clear();
    Vector2 size = Camera::screenSize();
    f.width = std::max(1, static_cast<int>(size.x));
    f.height = std::max(1, static_cast<int>(size.y));
    f.ui = &UiDrawList::Batches();

    Camera* cam = Camera::main();
    if (!cam || !cam->isActiveAndEnabled()) {
        f.clearColor = {0.1f, 0.1f, 0.12f, 1};
        return;
    }
    EngineCore& engine = EngineCore::Current();
    f.hasCamera = true;
    f.clearColor = cam->backgroundColor;
    f.view = cam->viewMatrix();
    f.projection = cam->projectionMatrix();
    f.cameraPosition = cam->transform().position();
    const Vector3 forward = glm::normalize(cam->transform().forward());
    const auto planes = FrustumPlanes(f.projection * f.view);

    Light::Settings light = Light::Default();
    if (Light* l = Light::Find()) light = l->settings();
    f.lightDirection = light.direction;
    f.lightColor = light.color;
    f.ambientColor = light.ambient;

    std::vector<MeshRenderer*> renderers;
    const double now = engine.time();
    for (Behaviour* b : engine.Behaviours()) {
        if (auto* mr = dynamic_cast<MeshRenderer*>(b)) {
            if (!mr->isActiveAndEnabled() || !mr->mesh()) continue;
            renderers.push_back(mr);
            const Matrix4 model = mr->transform().localToWorldMatrix();
            const Bounds world = mr->mesh()->bounds.Transformed(model);
            if (!InFrustum(planes, world)) continue;
            const Material& m = mr->sharedMaterial();
            DrawItem item{mr->mesh().get(), &m, model, glm::dot(world.center - f.cameraPosition, forward)};
            (Transparent(m) ? f.transparent : f.opaque).push_back(item);
        } else if (auto* trail = dynamic_cast<TrailRenderer*>(b)) {
            if (trail->isActiveAndEnabled()) trail->BuildRibbon(f.cameraPosition, now, f.trailVertices, f.trailIndices);
        }
    }
    std::stable_sort(f.opaque.begin(), f.opaque.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.depth < b.depth; });
    std::stable_sort(f.transparent.begin(), f.transparent.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
    GatherShadows(f, renderers);
}

void RendererSystem::SceneUnloading(Scene&) {
    // Meshes are made anew with every scene, each with a new id: what was learnt about the old
    // ones would only pile up, a little more with every round.
    mFlatTops.clear();
}

bool RendererSystem::FlatTop(const Mesh& mesh) {
    // A face at the very top whose three corners all face straight up: a box, a plane, a
    // cylinder's cap. A sphere's pole or a torus' crest is not flat.
    if (auto it = mFlatTops.find(mesh.id); mesh.id && it != mFlatTops.end()) return it->second;
    const float top = mesh.bounds.max().y, eps = 1e-4f + mesh.bounds.extents.y * 1e-3f;
    auto upTop = [&](uint32_t i) {
        return i < mesh.positions.size() && i < mesh.normals.size() && mesh.positions[i].y >= top - eps &&
               mesh.normals[i].y > 0.99f;
    };
    bool flat = false;
    for (size_t t = 0; t + 2 < mesh.indices.size() && !flat; t += 3)
        flat = upTop(mesh.indices[t]) && upTop(mesh.indices[t + 1]) && upTop(mesh.indices[t + 2]);
    if (mesh.id) mFlatTops[mesh.id] = flat;
    return flat;
}

void RendererSystem::GatherShadows(RenderFrame& f, const std::vector<MeshRenderer*>& renderers) {
    // Surfaces a blob can lie on: opaque, flat on top, and not tilted.
    struct Receiver {
        const MeshRenderer* renderer;
        Bounds bounds;
    };
    std::vector<Receiver> receivers;
    for (MeshRenderer* r : renderers) {
        if (Transparent(r->sharedMaterial()) || r->transform().up().y < 0.995f * glm::length(r->transform().up()))
            continue;
        if (!FlatTop(*r->mesh())) continue;
        receivers.push_back({r, r->bounds()});
    }
    for (MeshRenderer* c : renderers) {
        if (!c->castShadow) continue;
        const Bounds b = c->bounds();
        if (b.extents.y < 0.01f) continue;  // flat things lying on a surface show no shadow
        const Vector3 foot{b.center.x, b.min().y, b.center.z};
        float surface = -1e30f;
        for (const Receiver& r : receivers) {
            if (r.renderer == c) continue;
            const Vector3 lo = r.bounds.min(), hi = r.bounds.max();
            if (foot.x < lo.x || foot.x > hi.x || foot.z < lo.z || foot.z > hi.z) continue;
            if (hi.y > foot.y + 0.02f) continue;  // the surface is not below the object
            surface = std::max(surface, hi.y);
        }
        if (surface <= -1e29f) continue;
        const float radius = std::max(b.extents.x, b.extents.z) * kBlobSpread;
        const float height = std::max(0.f, foot.y - surface);
        const float fade = std::clamp(1.f - height / (1.5f + 4.f * radius), 0.f, 1.f);
        if (fade <= 0.02f || radius <= 0) continue;
        f.blobs.push_back(
            {{foot.x, surface, foot.z}, radius * (1.f + 0.25f * height / (radius + 0.5f)), kBlobStrength * fade});
    }
}

}  // namespace Quorvane::Engine
