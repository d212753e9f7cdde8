#pragma once
// The floor under what the physics world costs: its bodies and solid shapes as they stand, copied
// into a Bullet world with nothing of the engine around them (no trigger volumes, no layer matrix,
// no pair filter, none of the engine's cuts, no scene to keep in step). Stepped alike, the copy
// costs what Bullet alone takes for the same bodies; the benchmarks measure the world against it.
#include <cstddef>
#include <memory>

namespace Quorvane::Engine {

class PhysicsWorld;

class PlainWorld {
public:
    // A copy of what is in Bullet now (the world's last sync): moving and kinematic bodies with
    // their velocities, sleep and settings, static solid colliders, and the bodies that came in
    // inside each other, which pass through each other for what is left of their time.
    explicit PlainWorld(const PhysicsWorld& world);
    ~PlainWorld();
    PlainWorld(const PlainWorld&) = delete;
    PlainWorld& operator=(const PlainWorld&) = delete;

    // One step of dt seconds, as the engine steps.
    void Step(float dt);

    size_t BodyCount() const;     // bodies copied, kinematic ones included
    size_t StaticCount() const;   // static solid colliders copied
    size_t AwakeCount() const;    // moving bodies not asleep
    size_t ContactCount() const;  // touching pairs after the last step

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

}  // namespace Quorvane::Engine
