// The throwable fruit: weightless until thrown or dropped, its trigger volume, its solid colliders
// switched as a group, the launch, the crazy state and the contact effect of a crazy fruit.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "ThrowFixture.h"
#include "platform/anim/Animator.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TrailRenderer.h"
#include "play/MagicManager.h"
#include "services/SoundManager.h"

using namespace Quorvane;
using Quorvane::Engine::BoxCollider;
using Quorvane::Engine::Collider;
using Quorvane::Engine::Log;
using Quorvane::Engine::LogLevel;
using Quorvane::Engine::Vector3;

namespace {

// Each test makes fruits with MakeFruit in a freshly booted scene, drives them through Throw,
// Drop, Crazy or TurnColliders, and then reads back colliders, body, trail, glow, sounds and log.
// State set inside a call is checked at once; whatever depends on contacts needs frames to pass
// first. The log and the sound players are shared by all fruits of a test, so checks on them count
// everything that happened before, unless StopAll comes first. The last test uses a bare engine
// with its own resources instead of the throwing world.
class ThrowableTest : public QuorvaneTest::ThrowWorld {
protected:
    void SetUp() override {
        ThrowWorld::SetUp();
        Boot();
    }
    static std::vector<BoxCollider*> Triggers(Throwable& t) {
        std::vector<BoxCollider*> out;
        for (BoxCollider* b : t.gameObject().GetComponents<BoxCollider>())
            if (b->isTrigger()) out.push_back(b);
        return out;
    }
    // Tells whether an entry for the sound exists, not whether it can still be heard. Without a
    // sound manager the answer is false.
    static bool Played(const std::string& sound) {
        auto* m = SoundManager::Instance();
        return m && m->Players.count(sound) > 0;
    }
    // The fruit must have an Animator, which the template test below asserts for every fruit.
    static bool Glowing(Throwable& t) { return t.GetComponent<Quorvane::Engine::Animator>()->GetBool("glow"); }
    static Quorvane::Engine::TrailRenderer& Trail(Throwable& t) {
        return *t.GetComponent<Quorvane::Engine::TrailRenderer>();
    }
};

TEST_F(ThrowableTest, EveryFruitTemplateCarriesWhatThrowingNeeds) {
    for (const Fruit& f : Fruit::All()) {
        SCOPED_TRACE(*f.Key());
        Throwable* t = MakeFruit(*f.Key(), {0, 1, 0});
        ASSERT_NE(t, nullptr) << "a template with the Throwable behaviour";
        Quorvane::Engine::GameObject& go = t->gameObject();
        EXPECT_EQ(go.layer(), 7) << "where the touch test looks";
        EXPECT_NE(t->Rigidbody(), nullptr);
        EXPECT_NE(go.GetComponent<Quorvane::Engine::MeshRenderer>(), nullptr) << "sizes the trigger volume";
        auto* mesh = go.GetComponent<Quorvane::Engine::MeshCollider>();
        ASSERT_NE(mesh, nullptr) << "takes the bouncing material";
        EXPECT_FALSE(mesh->isTrigger());
        auto* animator = go.GetComponent<Quorvane::Engine::Animator>();
        ASSERT_NE(animator, nullptr);
        EXPECT_TRUE(animator->HasParameter("glow"));
        ASSERT_NE(go.GetComponent<Quorvane::Engine::TrailRenderer>(), nullptr);
        EXPECT_FALSE(Trail(*t).emitting) << "no trail until a crazy throw";
        Quorvane::Engine::Destroy(go);
    }
    // Read once after the loop and outside the traces, so the entry's own text has to show which
    // template caused the error.
    for (const auto& e : Log::Entries()) EXPECT_NE(e.level, LogLevel::Error) << e.text;
}

TEST_F(ThrowableTest, EveryFruitHasOneTriggerVolumeCoveringItsModel) {
    for (const Fruit& f : Fruit::All()) {
        SCOPED_TRACE(*f.Key());
        Throwable* t = MakeFruit(*f.Key(), {0, 1, 0});
        ASSERT_NE(t, nullptr);
        auto triggers = Triggers(*t);
        ASSERT_EQ(triggers.size(), 1u) << "made from the renderer, or the template's own";
        const Vector3 model = t->GetComponent<Quorvane::Engine::MeshRenderer>()->bounds().size();
        // One-sided on purpose: a template's own trigger may be larger than the model, but not
        // smaller on any axis. The 1e-4 absorbs rounding.
        for (int i = 0; i < 3; ++i) EXPECT_GE(triggers[0]->size()[i], model[i] - 1e-4f) << "axis " << i;
        EXPECT_FALSE(t->Rigidbody()->useGravity()) << "weightless from its creation";
        EXPECT_EQ(t->gameObject().layer(), 7);
        Quorvane::Engine::Destroy(t->gameObject());
    }
}

TEST_F(ThrowableTest, AFruitWithoutATriggerGetsOneSizedByItsRendererAtItsOrigin) {
    Throwable* apple = MakeFruit("apple", {0, 1, 0});
    ASSERT_NE(apple, nullptr);
    auto triggers = Triggers(*apple);
    ASSERT_EQ(triggers.size(), 1u);
    const auto bounds = apple->GetComponent<Quorvane::Engine::MeshRenderer>()->bounds();
    // Stricter than the covering test above: a box that is too large fails here as well.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(triggers[0]->size()[i], bounds.size()[i], 1e-5);
    EXPECT_EQ(triggers[0]->center(), Vector3(0, 0, 0));
}

TEST_F(ThrowableTest, TurnCollidersSwitchesTheSolidOnesAndLeavesTheTriggerAlone) {
    for (const Fruit& f : Fruit::All()) {
        SCOPED_TRACE(*f.Key());
        Throwable* t = MakeFruit(*f.Key(), {0, 1, 0});
        ASSERT_NE(t, nullptr);
        int solids = 0;
        // Off, on and off again, so that switching off is also tried on colliders that were just
        // switched on.
        for (bool on : {false, true, false}) {
            t->TurnColliders(on);
            for (Collider* c : t->gameObject().GetComponents<Collider>()) {
                // Counts each solid collider once per pass, three times in all. Only zero matters:
                // a fruit without solid colliders would pass the loop without having tested the
                // switch.
                solids += !c->isTrigger();
                // With on false, a trigger must still be enabled and a solid collider must not;
                // with on true, both must be.
                EXPECT_EQ(c->enabled(), c->isTrigger() || on);
            }
        }
        EXPECT_GT(solids, 0);
        Quorvane::Engine::Destroy(t->gameObject());
    }
}

TEST_F(ThrowableTest, ALaunchFliesOnLayerZeroWithSoundSpinAndGravity) {
    Throwable* orange = MakeFruit("orange", {0, 1, 0});
    // Colliders off and glow on are the opposite of what a launch must leave behind, so the checks
    // after Throw prove that it changed them. No frame runs in between, so Throw has to do it all
    // within the call.
    orange->TurnColliders(false);
    orange->Crazy();
    ASSERT_TRUE(Glowing(*orange));
    orange->Throw(Vector3(0, 0.6f, 0.8f), 5);
    EXPECT_EQ(orange->gameObject().layer(), 0);
    EXPECT_FALSE(Glowing(*orange));
    EXPECT_TRUE(Played(Fruit::Get("orange").ThrowSound().Key().value()));
    auto& body = *orange->Rigidbody();
    EXPECT_TRUE(body.useGravity());
    EXPECT_GT(glm::length(body.angularVelocity()), 0.f) << "a random spin";
    for (Collider* c : orange->gameObject().GetComponents<Collider>()) EXPECT_TRUE(c->enabled());
    EXPECT_TRUE(Trail(*orange).emitting) << "a crazy fruit leaves a trail";

    // A fruit with no record, as the magic makes them, flies silently and without a trail.
    SoundManager::StopAll();
    // The StopAll before this is needed because the first orange's sounds would otherwise still be
    // among the players. The false makes the fruit without its record.
    Throwable* plain = MakeFruit("orange", {3, 1, 0}, false);
    plain->Throw(Vector3(0, 0.6f, 0.8f), 5);
    EXPECT_TRUE(SoundManager::Instance()->Players.empty());
    EXPECT_FALSE(Trail(*plain).emitting);
}

TEST_F(ThrowableTest, CrazyGlowsChimesAndGivesOnlyTheOrangeTheBouncingMaterial) {
    for (const Fruit& f : Fruit::All()) {
        SCOPED_TRACE(*f.Key());
        // Without this, the chime of the previous fruit would still be listed and Played("magic")
        // would hold even if this fruit made no sound.
        SoundManager::StopAll();
        Throwable* t = MakeFruit(*f.Key(), {0, 1, 0});
        EXPECT_FALSE(t->IsCrazy());
        t->Crazy();
        EXPECT_TRUE(t->IsCrazy());
        EXPECT_TRUE(Glowing(*t));
        EXPECT_TRUE(Played("magic"));
        auto* mesh = t->GetComponent<Quorvane::Engine::MeshCollider>();
        ASSERT_NE(mesh, nullptr) << "every fruit has a mesh collider";
        if (f.Is("orange")) {
            ASSERT_NE(mesh->material(), nullptr);
            EXPECT_EQ(mesh->material()->name, "Materials/jumping");
        } else {
            EXPECT_EQ(mesh->material(), nullptr);
        }
        Quorvane::Engine::Destroy(t->gameObject());
    }
}

TEST_F(ThrowableTest, ACrazyOrangeReboundsHigherThanAPlainOne) {
    Ground(0);
    // Running state for one fruit. lastVy starts at 0, so the first frame cannot pass for a
    // bounce, and rebound stays 0 until one has happened.
    struct Drop {
        Throwable* fruit;
        float lastVy = 0, rebound = 0;
        bool bounced = false;
    };
    Drop crazy{MakeFruit("orange", {-2, 1.5f, 0})}, plain{MakeFruit("orange", {2, 1.5f, 0})};
    crazy.fruit->Crazy();
    for (Drop* d : {&crazy, &plain}) d->fruit->Drop();
    // The highest each climbs after it first turns back up from the ground.
    for (int frame = 0; frame < 45; ++frame) {
        Frames(1);
        for (Drop* d : {&crazy, &plain}) {
            const float vy = d->fruit->Rigidbody()->velocity().y;
            // A bounce is a change of sign between two frames: -4 followed by 3 counts, -4
            // followed by -1 does not. Heights are recorded only from then on, or the starting
            // height of 1.5 would win. lastVy must be updated last, after the comparison.
            if (d->lastVy < 0 && vy > 0) d->bounced = true;
            if (d->bounced) d->rebound = std::max(d->rebound, d->fruit->transform().position().y);
            d->lastVy = vy;
        }
    }
    EXPECT_TRUE(crazy.bounced);
    EXPECT_GT(crazy.rebound, 0.6f) << "back up a good part of the way from 1.5";
    // There is no check that the plain orange bounced: if it just stays down, its rebound is 0 and
    // passes. The heights are those of the fruit's origin, not of the gap beneath it.
    EXPECT_LT(plain.rebound, 0.3f);
}

TEST_F(ThrowableTest, ACrazyApplesRainComesAtItsFirstHolderContactOnly) {
    Ground(0);
    // Spans x from 2.5 to 3.5 with its top at 1.0, so the apple dropped at x = 0 meets only the
    // ground at first.
    Block("Holder", {3, 0.5f, 0}, {1, 1, 1}, 6);
    Throwable* apple = MakeFruit("apple", {0, 0.6f, 0});
    apple->Crazy();
    apple->Drop();
    Seconds(1.5);
    EXPECT_EQ(Log::Count("Apple rain"), 0) << "the ground here is on layer 0";
    EXPECT_EQ(apple->GetComponent<MagicManager>(), nullptr);

    // Lifted over the holder, it comes down on it.
    apple->transform().position({3, 1.5f, 0});
    // Clears whatever motion the first landing left, so the apple falls straight onto the holder.
    apple->Rigidbody()->velocity({0, 0, 0});
    bool rained = false;
    // Goes frame by frame and stops as soon as the rain is logged, so the drops are measured
    // before they have fallen far. The small margins below allow for that last frame.
    for (int i = 0; i < 60 && !rained; ++i) {
        Frames(1);
        rained = Log::Count("Apple rain") > 0;
    }
    ASSERT_TRUE(rained);
    std::vector<Throwable*> drops;
    // Fruits() includes the crazy apple itself, hence five drops here but six fruits at the end.
    for (Throwable* t : Fruits())
        if (t != apple) drops.push_back(t);
    ASSERT_EQ(drops.size(), 5u) << "the built-in count";
    const Vector3 centre = apple->transform().position();
    for (Throwable* d : drops) {
        const Vector3 off = d->transform().position() - centre;
        EXPECT_GE(off.y, 7.f - 0.1f);
        EXPECT_LE(off.y, 12.f + 0.1f);
        // The spread is limited separately on x and z, so the drops start within a square around
        // the apple rather than a circle.
        EXPECT_LE(std::abs(off.x), 1.f + 0.05f);
        EXPECT_LE(std::abs(off.z), 1.f + 0.05f);
        EXPECT_TRUE(d->Rigidbody()->useGravity()) << "dropped";
        EXPECT_FALSE(d->fruit().has_value());
        EXPECT_FALSE(d->IsCrazy());
    }
    // Bouncing on the holder, rolling off it, and the rain landing all around start no second rain.
    Seconds(4);
    EXPECT_EQ(Log::Count("Apple rain"), 1);
    EXPECT_EQ(Fruits().size(), 6u);
}

TEST_F(ThrowableTest, ACrazyOrangesHolderContactEndsItsTrailAndCallsNoMagic) {
    Block("Holder", {0, 0.5f, 0}, {1, 1, 1}, 6);
    Throwable* orange = MakeFruit("orange", {0, 2, 0});
    orange->Crazy();
    orange->Throw({0, -1, 0}, 0.5f);
    // Makes sure that the trail is on before the contact; otherwise finding it off afterwards
    // would prove nothing.
    ASSERT_TRUE(Trail(*orange).emitting);
    Seconds(1.5);
    EXPECT_FALSE(Trail(*orange).emitting);
    EXPECT_EQ(orange->GetComponent<MagicManager>(), nullptr);
    EXPECT_EQ(Log::Count("Apple rain"), 0);
    EXPECT_EQ(Log::Count("Explosive banana"), 0);
}

TEST_F(ThrowableTest, AFruitThatIsNotCrazyNeverCallsAnEffectNorTouchesItsTrail) {
    struct Case {
        const char* fruit;
        int layer;
    };
    const std::vector<Case> cases = {{"apple", 6}, {"apple", 3}, {"banana", 6}, {"banana", 3}, {"orange", 6}};
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fruit) + " on layer " + std::to_string(c.layer));
        Block("Target", {x, 0.5f, 0}, {1, 1, 1}, c.layer);
        Throwable* t = MakeFruit(c.fruit, {x, 2, 0});
        // Switched on by hand, since a plain throw does not start the trail. If the throw or the
        // contact touched it, it would no longer be on at the end.
        Trail(*t).emitting = true;
        t->Throw({0, -1, 0}, 1);
        Seconds(1.5);
        EXPECT_LT(t->transform().position().y, 1.3f) << "it came down on the block";
        EXPECT_TRUE(Trail(*t).emitting);
        EXPECT_EQ(t->GetComponent<MagicManager>(), nullptr);
        // Earlier blocks and fruits stay in the scene, so each case gets its own place. The log
        // counts after the loop cover all five cases together.
        x += 3;
    }
    EXPECT_EQ(Log::Count("Apple rain"), 0);
    EXPECT_EQ(Log::Count("Explosive banana"), 0);
}

TEST_F(ThrowableTest, AFruitOverlappingAHolderIsPressedGentlyDown) {
    // Weightless, solid colliders off: only the trigger volume meets the boxes.
    Block("Holder", {0, 1, 0}, {1, 0.2f, 1}, 6);
    Block("Shelf", {3, 1, 0}, {1, 0.2f, 1}, 0);
    // The block's top is at 1.1, level with the apple's origin, so the trigger volume reaches into
    // it. The two set-ups differ only in place and layer.
    Throwable* onHolder = MakeFruit("apple", {0, 1.1f, 0});
    Throwable* elsewhere = MakeFruit("apple", {3, 1.1f, 0});
    onHolder->TurnColliders(false);
    elsewhere->TurnColliders(false);
    Seconds(1);
    // Velocity is force times time over mass. With a mass of 0.1, one second gives 0.1 downward,
    // and the bounds accept 0.08 to 0.11. The wider lower margin leaves room for steps before the
    // push begins.
    const float mass = onHolder->Rigidbody()->mass();
    // 0.01 N for nearly a second: about 0.01 / m metres per second downward.
    EXPECT_LT(onHolder->Rigidbody()->velocity().y, -0.8f * 0.01f / mass);
    EXPECT_GT(onHolder->Rigidbody()->velocity().y, -1.1f * 0.01f / mass);
    // The same overlap on layer 0 leaves the fruit at rest, which shows that the speed of the
    // other comes from the holder and not from gravity.
    EXPECT_LT(glm::length(elsewhere->Rigidbody()->velocity()), 1e-6f);
}

// An orange whose bouncing material is missing from the resources.
class MissingMaterialTest : public QuorvaneTest::EngineTest {};

TEST_F(MissingMaterialTest, TheOrangeIsCrazyAllTheSameButDoesNotBounce) {
    // The resources are laid out before Start. None of them is the bouncing material, and the
    // sound list is empty too.
    Resource("Database/fruits.json", R"({"orange": {"prefab": "orange"}})");
    Resource("Database/sounds.json", R"({})");
    Resource("Prefabs/orange.json", R"({"name": "Orange", "layer": 7, "components": [
        {"type": "MeshRenderer", "mesh": "sphere", "size": [0.1, 0, 0]}, {"type": "Rigidbody"},
        {"type": "MeshCollider"}, {"type": "Throwable"}]})");
    Start();
    auto prefab = Fruit::Get("orange").Template();
    ASSERT_NE(prefab, nullptr);
    auto* t = engine->Instantiate(*prefab, {0, 1, 0}, {1, 0, 0, 0})->GetComponent<Throwable>();
    // The template holds only components, so the instance is given its fruit record by hand before
    // Crazy is called.
    t->fruit(Fruit::Get("orange"));
    t->Crazy();
    EXPECT_TRUE(t->IsCrazy());
    bool warned = false;
    // The whole text must match, path included, so a warning about some other resource does not
    // count.
    for (const auto& e : Log::Entries())
        warned |= e.level == LogLevel::Warning && e.text == "Could not load material Materials/jumping";
    EXPECT_TRUE(warned);
    EXPECT_EQ(t->GetComponent<Quorvane::Engine::MeshCollider>()->material(), nullptr);
}

}  // namespace
