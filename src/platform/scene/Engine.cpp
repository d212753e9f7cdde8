/*
 * Runs the game as a sequence of frames over shared lists of objects, behaviours, routines and
 * systems. A frame moves the clock, lets behaviours and systems work in a fixed order, and leaves
 * queued destruction and scene switches to its end. Handlers may change the lists while these are
 * being walked, so removal goes in stages: a killed object leaves its list, waits in a graveyard,
 * and is freed when the next frame begins. Boot must come before the first frame's work, and Frame
 * calls it if nobody has.
 */
#include "platform/scene/Engine.h"

#include <algorithm>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/base/DeviceShell.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/base/Resources.h"
#include "platform/base/Time.h"
#include "platform/scene/Prefabs.h"
#include "platform/scene/SceneIO.h"

namespace Quorvane::Engine {
namespace {
// Points to the engine constructed last; it is not an owner.
EngineCore* gCurrent = nullptr;
// The hook lives in a function-local static, so it can be set before any engine exists and during
// static initialisation.
std::function<void()>& InitHook() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

// ---- systems ----

void SystemRegistry::Register(int priority, Factory f) {
    // The list behind All() is not const itself, so casting the const away here is legal.
    // Registration is the one place that writes to it.
    auto& all = const_cast<std::vector<std::pair<int, Factory>>&>(All());
    all.emplace_back(priority, std::move(f));
    // A stable sort keeps registration order among equal priorities: registering A at 10, B at 5
    // and C at 10 gives B, A, C.
    std::stable_sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.first < b.first; });
}

const std::vector<std::pair<int, SystemRegistry::Factory>>& SystemRegistry::All() {
    // Built on first use, so registrations from static initialisers work in whatever order these
    // run. It is not deleted, which also keeps it usable during static destruction.
    static auto* all = new std::vector<std::pair<int, Factory>>();
    return *all;
}

// ---- life of the engine ----

EngineCore::EngineCore(EngineOptions options) : mOptions(std::move(options)) {
    DeviceShell::TuneMemory();
    // The engine becomes current before the scenes and systems are made, so a factory called below
    // can already reach it through Current().
    gCurrent = this;
    Time::SetSource(this);
    Application::SetHost(this);
    mStartWall = mLastWall = std::chrono::steady_clock::now();
    if (!mOptions.resourcesDir.empty()) Resources::SetRoot(mOptions.resourcesDir);
    if (!mOptions.dataDir.empty()) Application::persistentDataPath(mOptions.dataDir);
    Application::deviceType(mOptions.device);
    if (mOptions.seed) Random::InitState(*mOptions.seed);
    mPersistent = std::make_unique<Scene>();
    mPersistent->mName = "DontDestroyOnLoad";
    mPersistent->mPersistent = true;
    mActiveOwned = std::make_unique<Scene>();
    mActive = mActiveOwned.get();
    // A factory may return null to leave its system out for these options.
    for (auto& [priority, factory] : SystemRegistry::All())
        if (auto s = factory(mOptions)) mSystems.push_back(std::move(s));
}

EngineCore::~EngineCore() {
    // Objects go first (their OnDestroy may still talk to systems), then the systems.
    std::vector<GameObject*> roots;
    // The roots are gathered first because DestroyNow erases from mObjects, which would upset a
    // direct walk. Children go with their roots.
    for (auto& o : mObjects)
        if (o && !o->transform().parent()) roots.push_back(o.get());
    for (auto* r : roots) DestroyNow(*r);
    // A suspended coroutine's frame is not freed by dropping its handle, so each one is destroyed
    // by hand before the entries go.
    for (auto& e : mRoutines)
        if (e.handle) e.handle.destroy();
    mRoutines.clear();
    mGraveyard.clear();
    mComponentGraveyard.clear();
    mObjects.clear();
    mSystems.clear();
    // A newer engine may have taken over as current; its registration must then stay.
    if (gCurrent == this) {
        gCurrent = nullptr;
        Time::SetSource(nullptr);
        Application::SetHost(nullptr);
    }
}

EngineCore& EngineCore::Current() {
    assert(gCurrent && "no engine is running");
    return *gCurrent;
}
bool EngineCore::HasCurrent() { return gCurrent != nullptr; }

void EngineCore::SetInitHook(std::function<void()> hook) { InitHook() = std::move(hook); }

// Further calls do nothing. The flag is set before the hook runs, so a Frame or Boot from inside
// the hook does not start the boot again.
void EngineCore::Boot() {
    if (mBooted) return;
    mStartingScene = mOptions.firstScene;
    mActive->mName = mStartingScene;
    mBooted = true;
    if (InitHook()) InitHook()();
    // With firstScene "Loader" and a hook that calls LoadScene("Menu"), the pending name replaces
    // the starting one here, and "Loader" is never populated.
    if (mPendingLoad) {
        mStartingScene = *mPendingLoad;
        mPendingLoad.reset();
    }
    mActive->mName = mStartingScene;
    if (!SceneIO::Populate(*this, *mActive, mStartingScene))
        Log::Error("Scene \"" + mStartingScene + "\" could not be loaded; starting with an empty scene");
}

double EngineCore::realtimeSinceStartup() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - mStartWall).count();
}

void EngineCore::SetPaused(bool paused) {
    if (paused == mPaused) return;
    mPaused = paused;
    Log::Info(paused ? "Paused: the game is out of sight" : "Resumed");
    for (auto& s : mSystems) s->Paused(paused);
}

// Takes the lock only to append, so other threads can hand over work; it runs on the thread that
// calls Frame, at the start of a later frame.
void EngineCore::Post(std::function<void()> fn) {
    std::lock_guard lock(mPostMutex);
    mPosted.push_back(std::move(fn));
}

// ---- the frame ----

void EngineCore::AdvanceClock() {
    auto now = std::chrono::steady_clock::now();
    float step;
    if (mOptions.simulatedClock) {
        step = mSimulatedStep;
    } else {
        step = std::chrono::duration<float>(now - mLastWall).count();
        // Caps a long gap, such as a stall, so that one frame does not make game time leap and set
        // off a flood of physics steps.
        step = std::clamp(step, 0.f, Time::kMaxStep);
    }
    // Updated while paused too, so the time spent paused is not counted in the first step after
    // resuming.
    mLastWall = now;
    if (mPaused) step = 0;
    mUnscaledDelta = step;
    mUnscaledTime += step;
    // Only game time is scaled: a step of 0.04 s at scale 0.5 adds 0.04 to the unscaled time and
    // 0.02 to the game time.
    mDelta = step * mTimeScale;
    mTime += mDelta;
}

void EngineCore::Frame() {
    if (!mBooted) Boot();
    mInFrame = true;
    FreeGraveyard();
    ++mFrame;
    AdvanceClock();

    std::vector<std::function<void()>> posted;
    {
        std::lock_guard lock(mPostMutex);
        // The queue is swapped out under the lock and run outside it, so a posted function may
        // itself call Post without deadlock. What it posts waits for the next frame.
        posted.swap(mPosted);
    }
    for (auto& fn : posted) fn();

    // Window events first, so the input state of this frame already holds them.
    for (auto& s : mSystems) s->PollEvents();
    for (auto& s : mSystems) s->BeginFrame();

    // Physics at a fixed step of scaled time; nothing steps while the time scale is 0.
    const float fixed = Time::fixedDeltaTime();
    // Physics time catches up with game time in whole steps and the rest carries over. With steps
    // of 0.02 and frames of 0.05, the first frame takes 2 steps (to 0.04) and the second 3 (to
    // 0.10). The small tolerance keeps rounding from delaying a step that is just due.
    while (mPhysicsTime + fixed <= mTime + 1e-9) {
        mPhysicsTime += fixed;
        // The count is fixed up front, so behaviours added by a handler wait for the next pass.
        // Indexing survives the vector growing, and a destroyed behaviour leaves a null in its
        // slot instead of shifting the others. The later passes rely on the same rules.
        const size_t n = mBehaviours.size();
        for (size_t i = 0; i < n; ++i) {
            Behaviour* b = mBehaviours[i];
            if (b && b->mStarted && b->isActiveAndEnabled()) SafeCall(*b, "FixedUpdate", [b] { b->FixedUpdate(); });
        }
        for (auto& s : mSystems) s->FixedStep(fixed);
    }

    // Comes after physics and before Update, so a new behaviour gets no FixedUpdate before its
    // Start, but has its first Update in the same frame.
    RunStarts();
    {
        const size_t n = mBehaviours.size();
        for (size_t i = 0; i < n; ++i) {
            Behaviour* b = mBehaviours[i];
            if (b && b->mStarted && b->isActiveAndEnabled()) SafeCall(*b, "Update", [b] { b->Update(); });
        }
    }
    RunRoutines();
    {
        const size_t n = mBehaviours.size();
        for (size_t i = 0; i < n; ++i) {
            Behaviour* b = mBehaviours[i];
            if (b && b->mStarted && b->isActiveAndEnabled()) SafeCall(*b, "LateUpdate", [b] { b->LateUpdate(); });
        }
    }
    for (auto& s : mSystems) s->LateFrame();

    for (auto& s : mSystems) s->BeforeOverlay();
    {
        const size_t n = mBehaviours.size();
        for (size_t i = 0; i < n; ++i) {
            Behaviour* b = mBehaviours[i];
            if (b && b->mStarted && b->isActiveAndEnabled()) SafeCall(*b, "OnGUI", [b] { b->OnGUI(); });
        }
    }
    for (auto& s : mSystems) s->Render();

    ProcessDestroyQueue();
    AdvanceAsyncLoads();
    // Several LoadScene calls in one frame leave just the last name. It is cleared before the
    // switch, so a load requested while the new scene is being built is kept for the next frame.
    if (mPendingLoad) {
        std::string name = *mPendingLoad;
        mPendingLoad.reset();
        SwitchScene(name, nullptr);
    }
    // Slots are closed up here, after the behaviour passes, because erasing during one would shift
    // the indexes it uses.
    std::erase(mBehaviours, nullptr);
    CollectRoutines();
    for (auto& s : mSystems) s->EndFrame();
    mInFrame = false;

    // The frame-rate cap sleeps rather than spins. A browser never sleeps: its host loop waits for
    // the page's next animation frame instead.
#ifndef __EMSCRIPTEN__
    if (!mOptions.simulatedClock && mTargetFps > 0) {
        // Measured from the frame's start, so work counts towards the cap: at 50 frames a second,
        // 5 ms of work leaves about 15 ms of sleep. If the work took longer, the call returns at
        // once.
        auto frameEnd = mLastWall + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(1.0 / mTargetFps));
        std::this_thread::sleep_until(frameEnd);
    }
#endif
}

int EngineCore::Run(int maxFrames, double maxUnscaledSeconds) {
    Boot();
    int frames = 0;
    // Quitting is checked between frames, so a frame that requests it still runs to its end.
    while (!mQuit && !Application::quitRequested()) {
        if (maxFrames > 0 && frames >= maxFrames) break;
        // With simulated steps of 1/30 s, a limit of 1 second stops after 30 frames; the tolerance
        // absorbs rounding in the sum.
        if (maxUnscaledSeconds > 0 && mUnscaledTime >= maxUnscaledSeconds - 1e-9) break;
        Frame();
        ++frames;
    }
    return frames;
}

// Logs a standard exception and carries on, so one failing handler does not cost the other
// behaviours their turn. State flags are set before the call, so a handler that threw is not tried
// again on that account.
void EngineCore::SafeCall(Behaviour& b, const char* moment, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(std::string("Exception in ") + moment + " of " + Registry::NameOf(b) + " on \"" +
                   b.gameObject().name() + "\": " + e.what());
    }
}

// ---- behaviours ----

void EngineCore::RegisterBehaviour(Behaviour* b) { mBehaviours.push_back(b); }

void EngineCore::CallAwakeEnable(Behaviour& b) {
    if (!b.IsAlive()) return;
    // Awake runs once in a behaviour's life, even if the behaviour is disabled, as long as this is
    // called for it.
    if (!b.mAwoken) {
        b.mAwoken = true;
        SafeCall(b, "Awake", [&b] { b.Awake(); });
    }
    // Tested after Awake, which may have disabled or destroyed the behaviour or switched off its
    // object. Setting the flag before the call stops a nested enable from calling OnEnable twice.
    if (b.mEnabled && !b.mOnEnableCalled && b.IsAlive() && b.gameObject().activeInHierarchy()) {
        b.mOnEnableCalled = true;
        SafeCall(b, "OnEnable", [&b] { b.OnEnable(); });
    }
    if (!b.mStarted && !b.mStartQueued && b.mEnabled) {
        b.mStartQueued = true;
        mStartQueue.push_back(&b);
    }
}

void EngineCore::CallDisable(Behaviour& b) {
    // Pairs OnDisable with an earlier OnEnable: a behaviour that was never enabled, or is already
    // disabled, gets no call.
    if (!b.mOnEnableCalled) return;
    b.mOnEnableCalled = false;
    SafeCall(b, "OnDisable", [&b] { b.OnDisable(); });
}

void EngineCore::ActivateNew(GameObject& go) {
    if (!go.activeInHierarchy()) return;
    // Indexed with the size read anew each time, because Awake may add components to this object;
    // these are then visited too.
    for (size_t i = 0; i < go.mComponents.size(); ++i)
        if (auto* b = dynamic_cast<Behaviour*>(go.mComponents[i].get())) CallAwakeEnable(*b);
}

// The root's own flag is not tested, since it is the one that changed. A child switched off by
// itself ends the descent, so its whole subtree keeps its state.
void EngineCore::SetActiveRecursive(GameObject& go, bool becameActive, bool root) {
    // Children whose own flag is off stay as they are.
    if (!root && !go.mActiveSelf) return;
    for (size_t i = 0; i < go.mComponents.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(go.mComponents[i].get());
        if (!b || !b->IsAlive()) continue;
        if (becameActive)
            CallAwakeEnable(*b);
        else
            CallDisable(*b);
    }
    auto children = go.mTransform.children();
    for (auto* c : children) SetActiveRecursive(c->gameObject(), becameActive, false);
}

void EngineCore::RunStarts() {
    std::vector<Behaviour*> queue;
    // Swapping leaves an empty queue for behaviours created or enabled by a Start; they get theirs
    // in the next frame.
    queue.swap(mStartQueue);
    std::vector<std::weak_ptr<char>> tokens;
    tokens.reserve(queue.size());
    for (auto* b : queue) tokens.push_back(b->Token());
    for (size_t i = 0; i < queue.size(); ++i) {
        if (tokens[i].expired()) continue;
        Behaviour* b = queue[i];
        b->mStartQueued = false;
        if (b->mStarted) continue;
        if (!b->isActiveAndEnabled()) continue;  // queued again when enabled
        b->mStarted = true;
        SafeCall(*b, "Start", [b] { b->Start(); });
    }
}

std::vector<Behaviour*> EngineCore::Behaviours() const {
    std::vector<Behaviour*> out;
    out.reserve(mBehaviours.size());
    for (auto* b : mBehaviours)
        if (b && b->IsAlive()) out.push_back(b);
    return out;
}

// ---- routines ----

RoutineHandle EngineCore::StartRoutine(Behaviour& owner, Routine routine) {
    // From here the engine owns the coroutine's frame and must destroy it, including on the early
    // return for a dead owner.
    auto h = routine.release();
    if (!h) return {};
    if (!owner.IsAlive()) {
        h.destroy();
        return {};
    }
    // The entries are in a std::list, so the reference taken below stays valid when the routine
    // starts others during its first run.
    mRoutines.push_back(RoutineEntry{++mNextRoutine, h, &owner, owner.Token(), mFrame});
    RoutineEntry& e = mRoutines.back();
    ResumeRoutine(e);  // runs at once up to its first wait
    return RoutineHandle{e.id};
}

void EngineCore::ResumeRoutine(RoutineEntry& e) {
    // Marks the entry as being on the call stack: RunRoutines must not resume it again, and
    // CollectRoutines must not destroy its frame, even if the routine has stopped itself.
    e.running = true;
    e.handle.resume();
    e.running = false;
    // Records the frame of this suspension, so that RunRoutines does not resume the routine a
    // second time in the same frame.
    e.suspendedFrame = mFrame;
    if (e.handle.done()) {
        // The exception was stored in the promise; it is rethrown only to get at its message, and
        // does not leave this function.
        if (auto ex = e.handle.promise().exception) {
            try {
                std::rethrow_exception(ex);
            } catch (const std::exception& err) {
                Log::Error(std::string("Exception in a routine of ") + Registry::NameOf(*e.owner) + ": " + err.what());
            } catch (...) {
                Log::Error("Exception in a routine of " + Registry::NameOf(*e.owner));
            }
        }
        e.dead = true;
    }
}

void EngineCore::RunRoutines() {
    // Only the outermost call clears the flag, so a nested one does not let collection start under
    // the outer loop's iterator.
    bool outer = !mRoutinesIterating;
    mRoutinesIterating = true;
    for (auto it = mRoutines.begin(); it != mRoutines.end(); ++it) {
        RoutineEntry& e = *it;
        if (e.dead || e.running) continue;
        if (e.ownerToken.expired()) {
            e.dead = true;
            continue;
        }
        if (e.suspendedFrame >= mFrame) continue;  // started or resumed this frame already
        auto& w = e.handle.promise().wait;
        bool ready = true;
        switch (w.kind) {
            case RoutineWait::Kind::Seconds:
                // The deadline is in game time, so a wait stands still at time scale 0. The
                // tolerance covers rounding: a 0.1 s wait at 1/30 s frames ends on the third frame
                // after it began.
                ready = mTime + 1e-6 >= w.until;
                break;
            case RoutineWait::Kind::Until:
                ready = !w.predicate || w.predicate();
                break;
            default:
                break;
        }
        if (!ready) continue;
        // w refers to the promise itself. Clearing it keeps an old condition from being applied to
        // the next suspension; one that sets no condition is ready on the next frame.
        w = {};
        ResumeRoutine(e);
    }
    if (outer) mRoutinesIterating = false;
}

void EngineCore::CollectRoutines() {
    if (mRoutinesIterating) return;
    for (auto it = mRoutines.begin(); it != mRoutines.end();) {
        // Stopping only marks entries, and their frames are destroyed here, when no pass over the
        // list is running. A running entry is left for a later collection.
        if ((it->dead || it->ownerToken.expired()) && !it->running) {
            if (it->handle) it->handle.destroy();
            it = mRoutines.erase(it);
        } else {
            ++it;
        }
    }
}

void EngineCore::StopRoutine(RoutineHandle h) {
    if (!h) return;
    for (auto& e : mRoutines)
        if (e.id == h.id) e.dead = true;
}

void EngineCore::StopRoutines(const Behaviour& owner) {
    for (auto& e : mRoutines)
        if (e.owner == &owner) e.dead = true;
}

size_t EngineCore::RoutineCount() const {
    size_t n = 0;
    for (auto& e : mRoutines)
        if (!e.dead && !e.ownerToken.expired()) ++n;
    return n;
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
    // Leaves the deadline in the promise, where RunRoutines reads it: a 2 s wait begun at game
    // time 5 is due at 7.
    h.promise().wait = {RoutineWait::Kind::Seconds, EngineCore::Current().time() + seconds, {}};
}

// ---- objects ----

GameObject* EngineCore::CreateObject(const std::string& name, Scene* scene) {
    if (!scene) scene = mActive;
    auto go = std::unique_ptr<GameObject>(new GameObject(name, scene));
    GameObject* raw = go.get();
    // mObjects owns the object; the scene's root list only points to it.
    mObjects.push_back(std::move(go));
    scene->mRoots.push_back(raw);
    return raw;
}

void EngineCore::ForEachObject(const std::function<void(GameObject&)>& fn) const {
    // The persistent scene's objects come after the active scene's, in scene order.
    std::function<void(GameObject&)> walk = [&](GameObject& go) {
        fn(go);
        for (auto* c : go.transform().children()) walk(c->gameObject());
    };
    // Works on a copy of the root lists, so fn may add or remove roots. Parents are visited before
    // their children, and inactive objects are included.
    std::vector<GameObject*> roots = mActive->mRoots;
    roots.insert(roots.end(), mPersistent->mRoots.begin(), mPersistent->mRoots.end());
    for (auto* r : roots)
        if (r->IsAlive()) walk(*r);
}

size_t EngineCore::ObjectCount() const { return mObjects.size(); }

void EngineCore::MarkPersistent(GameObject* go) {
    if (!go) return;
    // Persistence applies to whole trees: passing a child moves its root and all that hangs below
    // it.
    Transform* root = go->transform().root();
    GameObject& r = root->gameObject();
    if (r.mScene == mPersistent.get()) return;
    root->Detach();
    r.mScene = mPersistent.get();
    mPersistent->mRoots.push_back(&r);
    // Every descendant's scene pointer is changed as well, using an explicit stack instead of
    // recursion.
    std::vector<Transform*> stack(root->children().begin(), root->children().end());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->gameObject().mScene = mPersistent.get();
        stack.insert(stack.end(), t->children().begin(), t->children().end());
    }
}

void EngineCore::Destroy(Object* o) {
    if (!o || !o->IsAlive()) return;
    if (auto* go = dynamic_cast<GameObject*>(o)) {
        // Repeated requests for a game object are dropped here; a component may be queued twice,
        // and its second entry is skipped in ProcessDestroyQueue as no longer alive.
        if (go->mDestroyRequested) return;
        go->mDestroyRequested = true;
    }
    mDestroyQueue.push_back(o);
}

void EngineCore::ProcessDestroyQueue() {
    // Memory of anything killed this frame is kept until the next frame, so IsAlive is safe here.
    for (size_t i = 0; i < mDestroyQueue.size(); ++i) {
        Object* o = mDestroyQueue[i];
        if (!o->IsAlive()) continue;
        if (auto* go = dynamic_cast<GameObject*>(o))
            DestroyNow(*go);
        else if (auto* c = dynamic_cast<Component*>(o))
            DestroyComponentNow(*c);
    }
    mDestroyQueue.clear();
}

void EngineCore::DestroyComponentNow(Component& c) {
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        // OnDisable and OnDestroy run while the component is still alive and attached, so they can
        // use their object and siblings. Only then are its routines stopped and is it killed.
        CallDisable(*b);
        SafeCall(*b, "OnDestroy", [b] { b->OnDestroy(); });
        StopRoutines(*b);
        std::replace(mBehaviours.begin(), mBehaviours.end(), b, static_cast<Behaviour*>(nullptr));
    }
    c.Kill();
    auto& comps = c.gameObject().mComponents;
    for (auto it = comps.begin(); it != comps.end(); ++it) {
        if (it->get() == &c) {
            // Ownership moves to the graveyard instead of ending here, so pointers still held
            // during this frame stay readable.
            mComponentGraveyard.push_back(std::move(*it));
            comps.erase(it);
            break;
        }
    }
}

void EngineCore::DestroyNow(GameObject& go) {
    if (!go.IsAlive()) return;
    auto children = go.mTransform.children();
    // Children go first, so a child's OnDestroy can still find its parent alive.
    for (auto* c : children) DestroyNow(c->gameObject());
    for (size_t i = 0; i < go.mComponents.size(); ++i) {
        Component* c = go.mComponents[i].get();
        if (!c->IsAlive()) continue;
        if (auto* b = dynamic_cast<Behaviour*>(c)) {
            CallDisable(*b);
            SafeCall(*b, "OnDestroy", [b] { b->OnDestroy(); });
            StopRoutines(*b);
            std::replace(mBehaviours.begin(), mBehaviours.end(), b, static_cast<Behaviour*>(nullptr));
        }
        c->Kill();
    }
    go.mTransform.Detach();
    go.Kill();
    for (auto it = mObjects.begin(); it != mObjects.end(); ++it) {
        if (it->get() == &go) {
            mGraveyard.push_back(std::move(*it));
            mObjects.erase(it);
            break;
        }
    }
}

void EngineCore::FreeGraveyard() {
    // Memory of destroyed objects is freed a frame later, so handlers that ran during the
    // destruction (a load's completion event, say) never touch freed memory.
    mGraveyard.clear();
    mComponentGraveyard.clear();
    // Old scenes are released after the objects, which hold pointers to them.
    mDeadScenes.clear();
}

// ---- scenes ----

void EngineCore::LoadScene(const std::string& name) {
    // Before the first scene starts (inside the init hook), this replaces the scene about to start.
    mPendingLoad = name;
}

std::shared_ptr<AsyncOperation> EngineCore::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<AsyncOperation>();
    op->mScene = name;
    // An unknown name returns an operation already marked as failed. It is not queued, so its
    // completion event is not raised.
    if (!SceneExists(name)) {
        Log::Error("Scene \"" + name + "\" could not be loaded: no such scene in resources/Scenes");
        op->mFailed = true;
        return op;
    }
    mAsyncLoads.push_back(op);
    return op;
}

void EngineCore::AdvanceAsyncLoads() {
    // A scene's data is small and read when it switches in, so a load is ready after one frame:
    // progress goes straight to 0.9, where it stops while activation is held. Each frame spent
    // here is a frame the player waits for the next screen.
    for (size_t i = 0; i < mAsyncLoads.size(); ++i) {
        // Holds its own reference, because the erase below drops the one in the list.
        auto op = mAsyncLoads[i];
        if (op->mDone) continue;
        // The call at the end of the requesting frame sets 0.9, and the next frame's call switches
        // if activation is allowed. A held load stays queued without blocking those behind it.
        if (op->mProgress >= 0.9f - 1e-6f && op->mAllow) {
            mAsyncLoads.erase(mAsyncLoads.begin() + static_cast<long>(i));
            SwitchScene(op->mScene, op);
            return;  // one switch per frame
        }
        op->mProgress = 0.9f;
    }
}

void EngineCore::SwitchScene(const std::string& name, std::shared_ptr<AsyncOperation> op) {
    // Checked before anything is torn down, so a wrong name leaves the current scene running.
    if (!SceneExists(name)) {
        Log::Error("Scene \"" + name + "\" could not be loaded: no such scene in resources/Scenes");
        if (op) op->mFailed = true;
        return;
    }
    for (auto& s : mSystems) s->SceneUnloading(*mActive);
    // Copied, because destroying the roots changes the scene's own list. Persistent objects are in
    // the other scene's list and so survive.
    auto roots = mActive->mRoots;
    for (auto* r : roots) DestroyNow(*r);
    mDeadScenes.push_back(std::move(mActiveOwned));
    mActiveOwned = std::make_unique<Scene>();
    mActive = mActiveOwned.get();
    mActive->mName = name;
    mStartingScene = name;
    SceneIO::Populate(*this, *mActive, name);
    // Completion is reported last, so handlers find the new scene active and populated. Its Start
    // calls are still to come, in the next frame.
    if (op) {
        op->mProgress = 1;
        op->mDone = true;
        op->completed.Invoke();
    }
}

bool EngineCore::SceneExists(const std::string& name) const { return SceneIO::Find(name).has_value(); }

GameObject* EngineCore::Instantiate(const std::string& prefabPath, const Vector3& position, const Quaternion& rotation,
                                    Transform* parent) {
    auto prefab = Prefabs::Load(prefabPath);
    // A missing template is logged and gives null, so callers must test the result.
    if (!prefab) {
        Log::Error("Cannot instantiate \"" + prefabPath + "\": no such template");
        return nullptr;
    }
    return Instantiate(*prefab, position, rotation, parent, "template \"" + prefabPath + "\"");
}

GameObject* EngineCore::Instantiate(const nlohmann::json& prefab, const Vector3& position, const Quaternion& rotation,
                                    Transform* parent, const std::string& sourceName) {
    return SceneIO::Instantiate(*this, prefab, position, rotation, parent, sourceName);
}

void EngineCore::ApplyFields(Component& c, const nlohmann::json& data,
                             const std::function<GameObject*(const std::string&)>& resolve) {
    SceneIO::ApplyFields(c, data, resolve);
}

nlohmann::json EngineCore::Dump() const { return SceneIO::Dump(*this); }

}  // namespace Quorvane::Engine
