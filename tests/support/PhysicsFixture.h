#pragma once
// A headless engine with helpers that build physics objects in code, and a behaviour that
// records the trigger reports it hears.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/bullet/PhysicsWorld.h"

namespace QuorvaneTest {

// Records trigger reports, each with the number of physics steps this behaviour has seen.
class TriggerLog : public Quorvane::Engine::Behaviour {
public:
    struct Entry {
        char kind;  // 'E'nter, 'S'tay, 'X' exit
        std::string other;
        int step;
    };
    std::vector<Entry> entries;
    int steps = 0;

    void FixedUpdate() override { ++steps; }
    void OnTriggerEnter(Quorvane::Engine::Collider& c) override {
        entries.push_back({'E', c.gameObject().name(), steps});
    }
    void OnTriggerStay(Quorvane::Engine::Collider& c) override {
        entries.push_back({'S', c.gameObject().name(), steps});
    }
    void OnTriggerExit(Quorvane::Engine::Collider& c) override {
        entries.push_back({'X', c.gameObject().name(), steps});
    }

    int Count(char kind, const std::string& other = "") const {
        int n = 0;
        for (auto& e : entries)
            if (e.kind == kind && (other.empty() || e.other == other)) ++n;
        return n;
    }
    // The kinds in order, stays folded: "ESX" for begin, any number of stays, end.
    std::string Shape(const std::string& other) const {
        std::string s;
        for (auto& e : entries)
            if (e.other == other && (s.empty() || s.back() != e.kind || e.kind != 'S')) s += e.kind;
        return s;
    }
};

class PhysicsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Start();
        world = Quorvane::Engine::PhysicsWorld::Current();
        ASSERT_NE(world, nullptr);
    }

    Quorvane::Engine::GameObject* Object(const std::string& name, const Quorvane::Engine::Vector3& pos, int layer = 0) {
        auto* go = Quorvane::Engine::GameObject::Create(name);
        go->transform().position(pos);
        go->layer(layer);
        return go;
    }
    Quorvane::Engine::BoxCollider* AddBox(Quorvane::Engine::GameObject* go, const Quorvane::Engine::Vector3& size,
                                          bool trigger = false) {
        auto* box = go->AddComponent<Quorvane::Engine::BoxCollider>();
        box->size(size);
        box->isTrigger(trigger);
        return box;
    }
    // A static box (no body).
    Quorvane::Engine::GameObject* StaticBox(const std::string& name, const Quorvane::Engine::Vector3& pos,
                                            const Quorvane::Engine::Vector3& size, int layer = 0,
                                            bool trigger = false) {
        auto* go = Object(name, pos, layer);
        AddBox(go, size, trigger);
        return go;
    }
    // A dynamic box body.
    Quorvane::Engine::Rigidbody* BoxBody(const std::string& name, const Quorvane::Engine::Vector3& pos,
                                         const Quorvane::Engine::Vector3& size, float mass = 1.f, int layer = 0) {
        auto* go = Object(name, pos, layer);
        auto* rb = go->AddComponent<Quorvane::Engine::Rigidbody>();
        rb->mass(mass);
        AddBox(go, size);
        return rb;
    }
    Quorvane::Engine::Rigidbody* BallBody(const std::string& name, const Quorvane::Engine::Vector3& pos, float radius,
                                          int layer = 0) {
        auto* go = Object(name, pos, layer);
        auto* rb = go->AddComponent<Quorvane::Engine::Rigidbody>();
        go->AddComponent<Quorvane::Engine::SphereCollider>()->radius(radius);
        return rb;
    }
    // The ground: a 20 x 1 x 20 static box whose top is at y = 0.
    Quorvane::Engine::GameObject* Ground(int layer = 0) {
        return StaticBox("Ground", {0, -0.5f, 0}, {20, 1, 20}, layer);
    }

    // Runs whole physics steps (the simulated clock advances 1/30 s a frame).
    void Steps(int n) {
        const double until = engine->time() + n * 0.02 - 1e-6;
        while (engine->time() < until) engine->Frame();
    }

    Quorvane::Engine::PhysicsWorld* world = nullptr;
};

}  // namespace QuorvaneTest
