// Physics step benchmark: drops bodies into a walled pit and reports what one 0.02 s step costs.
//
//   quorvane_physbench [--bodies N] [--steps N] [--seed N]
//
// A quarter of the bodies carry a trigger volume as well (as fruits and targets do), and four
// static trigger volumes stand in the pit, so the trigger reports are part of the cost. The same
// bodies copied into plain Bullet (PlainWorld) and stepped as often give the floor under it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/bullet/PhysicsWorld.h"
#include "platform/physics/bullet/PlainWorld.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Engine.h"

using namespace Quorvane::Engine;

namespace {

struct Figures {
    double mean, p50, p99, max;
};

// Takes its own copy of the samples because it sorts them, so the caller's list keeps run order.
// The list must not be empty: the mean divides by its size and back() needs an element. main
// ensures that by refusing fewer than one step.
Figures Summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) sum += v;
    // Picks a sample rather than interpolating: 750 samples give index 375 for p50 and 742 for
    // p99. With 100 samples or fewer p99 is the last index, so it equals max.
    auto at = [&](double q) {
        return ms[std::min(ms.size() - 1, static_cast<size_t>(q * static_cast<double>(ms.size())))];
    };
    return {sum / static_cast<double>(ms.size()), at(0.5), at(0.99), ms.back()};
}

void Print(const char* what, const std::vector<double>& ms) {
    Figures f = Summarise(ms);
    std::printf("%-28s steps %5zu  mean %.3f ms  p50 %.3f ms  p99 %.3f ms  max %.3f ms\n", what, ms.size(), f.mean,
                f.p50, f.p99, f.max);
}

// Adds a collider and no Rigidbody, which is what sets these boxes apart from the dropped bodies.
GameObject* StaticBox(const std::string& name, Vector3 pos, Vector3 size, bool trigger = false) {
    auto* go = GameObject::Create(name);
    go->transform().position(pos);
    auto* box = go->AddComponent<BoxCollider>();
    box->size(size);
    box->isTrigger(trigger);
    return go;
}

}  // namespace

int main(int argc, char** argv) {
    int bodies = 200, steps = 750;
    unsigned seed = 1;
    for (int i = 1; i < argc; ++i) {
        // Moves i past the value it reads, so the loop doesn't take the number for an option. A
        // missing or non-numeric value becomes 0, which the check below refuses for bodies and
        // steps but which is a valid seed.
        auto next = [&]() { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
        if (!std::strcmp(argv[i], "--bodies"))
            bodies = next();
        else if (!std::strcmp(argv[i], "--steps"))
            steps = next();
        else if (!std::strcmp(argv[i], "--seed"))
            seed = static_cast<unsigned>(next());
        else {
            std::fprintf(stderr, "usage: %s [--bodies N] [--steps N] [--seed N]\n", argv[0]);
            return 2;
        }
    }
    if (bodies < 1 || steps < 1) {
        std::fprintf(stderr, "--bodies and --steps must be at least 1\n");
        return 2;
    }

    Log::SetConsole(false);
    EngineOptions options;
    options.headless = true;
    options.firstScene = "Empty";
    EngineCore engine(options);
    engine.Boot();
    PhysicsWorld* world = engine.GetSystem<PhysicsWorld>();
    if (!world) {
        std::fprintf(stderr, "no physics world in the engine\n");
        return 1;
    }

    // A 4 x 4 m pit with 3 m walls.
    StaticBox("Ground", {0, -0.5f, 0}, {12, 1, 12});
    // Inner faces lie at 2.1 - 0.1 = 2 m from the middle. The 4.4 m length reaches the outer faces
    // of the neighbouring walls, which closes the corners.
    StaticBox("WallN", {0, 1.5f, 2.1f}, {4.4f, 3, 0.2f});
    StaticBox("WallS", {0, 1.5f, -2.1f}, {4.4f, 3, 0.2f});
    StaticBox("WallE", {2.1f, 1.5f, 0}, {0.2f, 3, 4.4f});
    StaticBox("WallW", {-2.1f, 1.5f, 0}, {0.2f, 3, 4.4f});
    // The low bit of i picks the side in x and the high bit the side in z. Each zone covers 0.25
    // to 1.75 m from the middle on both axes and stands from the ground up to 1 m.
    for (int i = 0; i < 4; ++i)
        StaticBox("Zone", {i % 2 ? 1.f : -1.f, 0.5f, i / 2 ? 1.f : -1.f}, {1.5f, 1, 1.5f}, true);

    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> jitter(-0.05f, 0.05f), angle(0.f, 360.f);
    auto sphereMesh = Mesh::Sphere(0.15f);
    std::vector<Rigidbody*> dropped;
    const int perLayer = 25;  // 5 x 5 a layer, 0.7 m apart
    for (int i = 0; i < bodies; ++i) {
        // Body 37 is layer 1, cell 12, so column 2 and row 2: x and z near 0, y 1.7. The outer
        // columns start at 1.4 m plus jitter, inside the walls, while 200 bodies make 8 layers up
        // to 5.9 m, well above them.
        int layer = i / perLayer, cell = i % perLayer;
        Vector3 pos{-1.4f + 0.7f * static_cast<float>(cell % 5) + jitter(rng), 1.f + 0.7f * static_cast<float>(layer),
                    -1.4f + 0.7f * static_cast<float>(cell / 5) + jitter(rng)};
        auto* go = GameObject::Create("Body");
        go->transform().position(pos);
        go->transform().rotation(Euler(angle(rng), angle(rng), angle(rng)));
        auto* rb = go->AddComponent<Rigidbody>();
        rb->mass(0.2f);
        dropped.push_back(rb);
        switch (i % 4) {
            case 0:
                go->AddComponent<BoxCollider>()->size({0.3f, 0.3f, 0.3f});
                break;
            case 1:
                go->AddComponent<SphereCollider>()->radius(0.15f);
                break;
            case 2: {
                auto* c = go->AddComponent<CapsuleCollider>();
                c->radius(0.1f);
                c->height(0.4f);
                break;
            }
            case 3:
                go->AddComponent<MeshRenderer>()->mesh(sphereMesh);
                go->AddComponent<MeshCollider>();
                break;
        }
        // These are the sphere bodies. The trigger box is 0.35 m wide around a sphere 0.3 m
        // across, so it reaches slightly beyond the solid shape.
        if (i % 4 == 1) {
            auto* t = go->AddComponent<BoxCollider>();
            t->size({0.35f, 0.35f, 0.35f});
            t->isTrigger(true);
        }
    }

    world->Sync();  // the bodies into Bullet, to be copied as they start
    PlainWorld floor(*world);
    std::vector<double> all, falling, last, plain;
    all.reserve(static_cast<size_t>(steps));
    size_t maxPairs = 0;
    // Runs the step once and returns its wall time in milliseconds. Storing the result and
    // counting trigger pairs happen outside the call, so neither is measured.
    auto timed = [](auto&& step) {
        auto t0 = std::chrono::steady_clock::now();
        step();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    for (int s = 0; s < steps; ++s) {
        double ms = timed([&] { world->FixedStep(0.02f); });
        all.push_back(ms);
        if (s < 150) falling.push_back(ms);
        if (s >= steps - 150) last.push_back(ms);
        maxPairs = std::max(maxPairs, world->TriggerPairCount());
    }
    for (int s = 0; s < steps; ++s) plain.push_back(timed([&] { floor.Step(0.02f); }));

    std::printf("quorvane_physbench: %d bodies, %zu colliders, %d steps of 0.02 s, up to %zu trigger pairs\n", bodies,
                world->ColliderCount(), steps, maxPairs);
    size_t asleep = 0;
    for (auto* rb : dropped) asleep += rb->IsSleeping() ? 1 : 0;
    std::printf("asleep at the end: %zu of %d\n", asleep, bodies);
    Print("all steps", all);
    Print("first 3 s (falling, piling)", falling);
    Print("last 3 s", last);
    Print("plain Bullet, same bodies", plain);
    // Uses the plain world's own body count as the total, not the number of bodies asked for.
    std::printf("asleep at the end in plain Bullet: %zu of %zu\n", floor.BodyCount() - floor.AwakeCount(),
                floor.BodyCount());
    return 0;
}
