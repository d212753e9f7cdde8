#pragma once
// The engine instance: owns the scenes, their objects and behaviours, the clock, the routine
// scheduler and the systems (physics, drawing, sound, input), and runs one frame at a time.
//
// Frame order: main-thread queue and input poll -> physics steps (FixedUpdate, step, triggers) ->
// Start of new behaviours -> Update -> routines -> LateUpdate -> systems' late work -> render and
// overlay -> end-of-frame destruction and scene switch.
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/Application.h"
#include "platform/base/Math.h"
#include "platform/base/Time.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Routine.h"
#include "platform/scene/SceneManager.h"

namespace Quorvane::Engine {

class Archive;

struct EngineOptions {
    bool headless = true;
    std::string resourcesDir;  // empty: found beside the executable or in the source tree
    std::string dataDir;       // empty: the XDG data folder
    std::string firstScene = "Loader";
    std::optional<uint64_t> seed;
    int width = 540, height = 960;
    bool sizeAsked = false;  // a desktop window takes width x height, not its display's fit or its last place
    DeviceType device = DeviceType::Desktop;
    bool simulatedClock = true;  // fixed 1/30 s a frame, no sleeping
    std::string screenshotPath;  // windowed or offscreen drawing writes a PNG
    float screenshotAt = 0;
    bool forceGles = false;
    bool offscreen = false;
    std::string inputScript;
    std::string recordPath;
    std::string remoteConfigUrl;
    int signInStatus = 0;
};

// A part of the engine with work at fixed points of the frame. Systems register a factory with
// QV_REGISTER_SYSTEM and are created, in priority order, with each engine.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void PollEvents() {}             // window events, before any system's BeginFrame
    virtual void BeginFrame() {}             // advance input and other per-frame state
    virtual void FixedStep(float /*dt*/) {}  // after behaviours' FixedUpdate, once per physics step
    virtual void LateFrame() {}              // after routines and LateUpdate (animation, sound clocks)
    virtual void BeforeOverlay() {}          // before behaviours' OnGUI (the overlay starts afresh)
    virtual void Render() {}                 // draw the frame and the overlay
    virtual void EndFrame() {}               // after destruction and scene switch
    virtual void Paused(bool /*paused*/) {}  // the app went to the background or came back
    virtual void SceneUnloading(Scene& /*scene*/) {}
};

class SystemRegistry {
public:
    using Factory = std::function<std::unique_ptr<EngineSystem>(const EngineOptions&)>;
    static void Register(int priority, Factory f);
    static const std::vector<std::pair<int, Factory>>& All();
};
#define QV_REGISTER_SYSTEM(Priority, FactoryLambda) \
    static bool QV_CONCAT(qvSystem_, __LINE__) =    \
        (::Quorvane::Engine::SystemRegistry::Register(Priority, FactoryLambda), true)

class EngineCore : public TimeSource, public ApplicationHost {
public:
    explicit EngineCore(EngineOptions options = {});
    ~EngineCore();
    EngineCore(const EngineCore&) = delete;
    EngineCore& operator=(const EngineCore&) = delete;

    static EngineCore& Current();
    static bool HasCurrent();

    // One static operation that runs once, before the first scene's behaviours start, and may
    // replace the scene about to start (the runtime-initialisation hook).
    static void SetInitHook(std::function<void()> hook);

    const EngineOptions& options() const { return mOptions; }

    // Runs the init hook and loads the first scene. Call once before frames.
    void Boot();
    // Runs one whole frame.
    void Frame();
    // Frames until quit, or until the limits (0: none). Returns the number of frames run.
    int Run(int maxFrames = 0, double maxUnscaledSeconds = 0);
    bool quitRequested() const { return mQuit; }
    void RequestQuit() override { mQuit = true; }
    bool headless() const override { return mOptions.headless; }

    // App lifecycle: while paused, game time stands still and sound pauses.
    void SetPaused(bool paused);
    bool paused() const { return mPaused; }

    template <typename T>
    T* GetSystem() const {
        for (auto& s : mSystems)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }
    void AddSystem(std::unique_ptr<EngineSystem> s) { mSystems.push_back(std::move(s)); }

    // Objects.
    GameObject* CreateObject(const std::string& name, Scene* scene = nullptr);
    void Destroy(Object* o);  // a game object or a component; takes effect at the end of the frame
    GameObject* Instantiate(const std::string& prefabPath, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr);
    GameObject* Instantiate(const nlohmann::json& prefab, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr, const std::string& sourceName = "template");
    std::vector<Behaviour*> Behaviours() const;  // live behaviours in creation order
    void ForEachObject(const std::function<void(GameObject&)>& fn) const;
    size_t ObjectCount() const;

    // Scenes.
    Scene* activeScene() const { return mActive; }
    Scene* persistentScene() const { return mPersistent.get(); }
    const std::string& startingSceneName() const { return mStartingScene; }
    void LoadScene(const std::string& name);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    bool SceneExists(const std::string& name) const;
    void MarkPersistent(GameObject* go);

    // Time.
    double time() const override { return mTime; }
    float deltaTime() const override { return mDelta; }
    float unscaledDeltaTime() const override { return mUnscaledDelta; }
    double unscaledTime() const override { return mUnscaledTime; }
    float timeScale() const override { return mTimeScale; }
    void timeScale(float s) override { mTimeScale = s < 0 ? 0 : s; }
    int frameCount() const override { return mFrame; }
    int targetFrameRate() const override { return mTargetFps; }
    void targetFrameRate(int fps) override { mTargetFps = fps; }
    double realtimeSinceStartup() const override;
    void SetSimulatedStep(float step) { mSimulatedStep = step; }

    // Routines.
    RoutineHandle StartRoutine(Behaviour& owner, Routine routine);
    void StopRoutine(RoutineHandle h);
    void StopRoutines(const Behaviour& owner);
    size_t RoutineCount() const;

    // Main-thread queue.
    void Post(std::function<void()> fn) override;

    // Behaviour moments that the engine calls from inside its own systems.
    static void SafeCall(Behaviour& b, const char* moment, const std::function<void()>& fn);

    // Every loaded object as JSON: name, active flag, layer, world position, components and their fields.
    nlohmann::json Dump() const;

    // Reads or writes one component's fields (scene loading, templates, dump).
    void ApplyFields(Component& c, const nlohmann::json& data,
                     const std::function<GameObject*(const std::string&)>& resolve);

private:
    friend class GameObject;
    friend class Behaviour;
    friend class Transform;
    friend class SceneIO;

    struct RoutineEntry {
        long long id;
        Routine::Handle handle;
        Behaviour* owner;
        std::weak_ptr<char> ownerToken;
        int suspendedFrame;
        bool dead = false;
        bool running = false;
    };

    void RegisterBehaviour(Behaviour* b);
    void ActivateNew(GameObject& go);  // Awake and OnEnable of a new object's behaviours
    void SetActiveRecursive(GameObject& go, bool becameActive, bool root = true);
    void CallAwakeEnable(Behaviour& b);
    void CallDisable(Behaviour& b);
    void RunStarts();
    void RunRoutines();
    void ResumeRoutine(RoutineEntry& e);
    void ProcessDestroyQueue();
    void DestroyNow(GameObject& go);
    void DestroyComponentNow(Component& c);
    void SwitchScene(const std::string& name, std::shared_ptr<AsyncOperation> op);
    void AdvanceAsyncLoads();
    void FreeGraveyard();
    void AdvanceClock();

    EngineOptions mOptions;
    std::vector<std::unique_ptr<EngineSystem>> mSystems;
    std::vector<std::unique_ptr<GameObject>> mObjects;
    std::vector<std::unique_ptr<GameObject>> mGraveyard;
    std::vector<std::unique_ptr<Component>> mComponentGraveyard;
    std::vector<Behaviour*> mBehaviours;  // creation order; nulls compacted at frame end
    std::vector<Behaviour*> mStartQueue;
    std::vector<Object*> mDestroyQueue;
    std::unique_ptr<Scene> mActiveOwned;
    Scene* mActive = nullptr;
    std::unique_ptr<Scene> mPersistent;
    std::vector<std::unique_ptr<Scene>> mDeadScenes;
    std::string mStartingScene;
    std::optional<std::string> mPendingLoad;
    std::vector<std::shared_ptr<AsyncOperation>> mAsyncLoads;

    std::list<RoutineEntry> mRoutines;
    bool mRoutinesIterating = false;
    void CollectRoutines();
    long long mNextRoutine = 0;

    std::mutex mPostMutex;
    std::vector<std::function<void()>> mPosted;

    double mTime = 0, mUnscaledTime = 0, mPhysicsTime = 0;
    float mDelta = 0, mUnscaledDelta = 0, mTimeScale = 1, mSimulatedStep = 1.f / 30.f;
    int mFrame = 0, mTargetFps = -1;
    bool mBooted = false, mQuit = false, mPaused = false, mInFrame = false;
    std::chrono::steady_clock::time_point mStartWall, mLastWall;
};

// Facades used by game code.
inline void Destroy(Object* o) { EngineCore::Current().Destroy(o); }
inline void Destroy(GameObject& o) { EngineCore::Current().Destroy(&o); }
inline GameObject* Instantiate(const std::string& prefabPath, const Vector3& position, const Quaternion& rotation) {
    return EngineCore::Current().Instantiate(prefabPath, position, rotation);
}

// The first behaviour of class T on an active object of the loaded scenes, or none.
template <typename T>
T* FindObjectOfType() {
    for (Behaviour* b : EngineCore::Current().Behaviours())
        if (auto* t = dynamic_cast<T*>(b); t && b->gameObject().activeInHierarchy()) return t;
    return nullptr;
}
// All such behaviours (T may be an interface), in creation order.
template <typename T>
std::vector<T*> FindObjectsOfType() {
    std::vector<T*> out;
    for (Behaviour* b : EngineCore::Current().Behaviours())
        if (auto* t = dynamic_cast<T*>(b); t && b->gameObject().activeInHierarchy()) out.push_back(t);
    return out;
}

}  // namespace Quorvane::Engine
