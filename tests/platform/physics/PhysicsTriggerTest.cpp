// Trigger volumes: begin, stay and end on both sides, and the ends that disabling or destroying
// a side produces.
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

using namespace Quorvane::Engine;
using QuorvaneTest::PhysicsTest;
using QuorvaneTest::TriggerLog;

namespace {

// Every stay of `other` falls on consecutive steps strictly between its one begin and one end.
void ExpectBeginStaysEnd(const TriggerLog& log, const std::string& other, const char* who) {
    SCOPED_TRACE(who);
    EXPECT_EQ(log.Shape(other), "ESX");
    int enter = -1, exit = -1, last = -1, stays = 0;
    for (auto& e : log.entries) {
        if (e.other != other) continue;
        if (e.kind == 'E') enter = e.step;
        if (e.kind == 'X') exit = e.step;
        if (e.kind == 'S') {
            EXPECT_EQ(e.step, (last < 0 ? enter : last) + 1) << "one stay per step";
            last = e.step;
            ++stays;
        }
    }
    EXPECT_GT(stays, 2);
    EXPECT_EQ(exit, last + 1);
}

}  // namespace

TEST_F(PhysicsTest, BodyPassingThroughATriggerReportsBeginStayEndOnBothSides) {
    GameObject* zone = StaticBox("Zone", {0, 0, 0}, {1, 1, 1}, 0, true);
    auto* zoneLog = zone->AddComponent<TriggerLog>();
    // A static solid inside the zone: no body on either side, so nothing is reported.
    StaticBox("Post", {0, 0, 0}, {0.2f, 3, 0.2f});

    // The body sits on the parent; its collider on a child. Both objects hear of the zone.
    GameObject* mover = Object("Mover", {-3, 0, 0});
    auto* rb = mover->AddComponent<Rigidbody>();
    rb->useGravity(false);
    auto* moverLog = mover->AddComponent<TriggerLog>();
    GameObject* hull = Object("Hull", {0, 0, 0});
    hull->transform().SetParent(&mover->transform(), false);
    AddBox(hull, {0.4f, 0.4f, 0.4f});
    auto* hullLog = hull->AddComponent<TriggerLog>();
    hull->transform().localPosition({0, 0, 0.5f});  // passes beside the post

    Steps(2);
    rb->velocity({3, 0, 0});
    Steps(120);  // 7 m: well through and out

    ExpectBeginStaysEnd(*zoneLog, "Hull", "zone");
    ExpectBeginStaysEnd(*hullLog, "Zone", "collider's object");
    ExpectBeginStaysEnd(*moverLog, "Zone", "body's object");
    EXPECT_EQ(zoneLog->Count('E', "Post"), 0);
    EXPECT_EQ(world->TriggerPairCount(), 0u);
}

TEST_F(PhysicsTest, TriggerBeginsOnRealOverlapNotOnNearness) {
    GameObject* zone = StaticBox("Zone", {1, 0, 0}, {1, 1, 1}, 0, true);
    auto* zoneLog = zone->AddComponent<TriggerLog>();
    // A ball 1 cm short of the zone: close enough for Bullet to track the pair, not inside.
    Rigidbody* rb = BallBody("Body", {-0.01f, 0, 0}, 0.5f);
    rb->useGravity(false);
    Steps(10);
    EXPECT_EQ(zoneLog->Count('E'), 0);
    rb->transform().position({0.02f, 0, 0});  // 2 cm into it
    Steps(2);
    EXPECT_EQ(zoneLog->Shape("Body"), "ES");
}

TEST_F(PhysicsTest, TriggerRidingOnABodyReportsStaticColliders) {
    GameObject* pedestal = StaticBox("Pedestal", {0, 0, 0}, {1, 1, 1}, 6);
    auto* pedestalLog = pedestal->AddComponent<TriggerLog>();
    GameObject* fruit = Object("Fruit", {0, 3, 0}, 7);
    auto* rb = fruit->AddComponent<Rigidbody>();
    rb->useGravity(false);
    AddBox(fruit, {0.3f, 0.3f, 0.3f}, true);
    auto* fruitLog = fruit->AddComponent<TriggerLog>();
    Steps(2);
    rb->velocity({0, -3, 0});
    Steps(80);
    ExpectBeginStaysEnd(*fruitLog, "Pedestal", "trigger's object");
    ExpectBeginStaysEnd(*pedestalLog, "Fruit", "static side");
}

// A trigger volume of a collision layer of its own is paired by that layer: it passes two zones and
// hears only the one its layer meets, while a volume on the same object layer without one hears
// both. Ray casts still find it by its object's layer.
TEST_F(PhysicsTest, ATriggerOfItsOwnCollisionLayerMeetsWhatThatLayerMeets) {
    Physics::IgnoreLayerCollision(8, 0);
    StaticBox("Effect", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 3, true);
    GameObject* plain = StaticBox("Plain", {2, 0, 0}, {0.5f, 0.5f, 0.5f}, 0, true);
    auto* plainLog = plain->AddComponent<TriggerLog>();
    auto moving = [&](const std::string& name, float z) {
        GameObject* go = Object(name, {-2, 0, z});
        auto* rb = go->AddComponent<Rigidbody>();
        rb->useGravity(false);
        return go;
    };
    GameObject* own = moving("Own", 0);
    BoxCollider* volume = AddBox(own, {0.3f, 0.3f, 0.3f}, true);
    volume->collisionLayer(8);
    auto* ownLog = own->AddComponent<TriggerLog>();
    GameObject* plainBody = moving("Follows", 0.1f);
    AddBox(plainBody, {0.3f, 0.3f, 0.3f}, true);
    auto* followsLog = plainBody->AddComponent<TriggerLog>();
    EXPECT_EQ(volume->collisionLayer(), 8);
    EXPECT_EQ(plainBody->GetComponent<BoxCollider>()->collisionLayer(), 0) << "its object's";

    Steps(2);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({{-2, 0, -3}, {0, 0, 1}}, hit, 1 << 0, true));
    EXPECT_EQ(hit.gameObject, own) << "found by its object's layer";
    EXPECT_FALSE(Physics::Raycast({{-2, 0, -3}, {0, 0, 1}}, hit, 1 << 8, true));

    for (GameObject* go : {own, plainBody}) go->GetComponent<Rigidbody>()->velocity({3, 0, 0});
    Steps(100);  // 6 m: through both zones and out
    EXPECT_EQ(ownLog->Shape("Effect"), "ESX");
    EXPECT_EQ(ownLog->Count('E', "Plain"), 0);
    EXPECT_EQ(plainLog->Count('E', "Own"), 0);
    EXPECT_EQ(followsLog->Shape("Effect"), "ESX");
    EXPECT_EQ(followsLog->Shape("Plain"), "ESX");
    EXPECT_EQ(plainLog->Shape("Follows"), "ESX");
}

// Set back to -1 it follows its object again; a layer out of range is refused with a warning.
TEST_F(PhysicsTest, ACollisionLayerOfItsOwnCanBeLetGoOfAndMustBeALayer) {
    Physics::IgnoreLayerCollision(8, 3);
    GameObject* zone = StaticBox("Zone", {0, 0, 0}, {1, 1, 1}, 3, true);
    auto* zoneLog = zone->AddComponent<TriggerLog>();
    GameObject* go = Object("Body", {0, 0, 0});
    go->AddComponent<Rigidbody>()->useGravity(false);
    BoxCollider* box = AddBox(go, {0.3f, 0.3f, 0.3f}, true);
    box->collisionLayer(8);
    Steps(5);
    EXPECT_EQ(zoneLog->Count('E', "Body"), 0);
    box->collisionLayer(-1);
    EXPECT_EQ(box->collisionLayer(), 0);
    Steps(5);
    EXPECT_EQ(zoneLog->Count('E', "Body"), 1);
    box->collisionLayer(32);
    EXPECT_EQ(box->collisionLayer(), 0);
    EXPECT_TRUE(
        Log::Contains("Collision layer 32 of a collider on \"Body\" is not 0 to 31; the collider follows "
                      "its object's layer"));
}

TEST_F(PhysicsTest, TwoTriggersReportOncePerPairToEachSide) {
    GameObject* area = StaticBox("Area", {0, 0, 0}, {1, 1, 1}, 6, true);
    auto* areaLog = area->AddComponent<TriggerLog>();
    GameObject* fruit = Object("Fruit", {0, 0, 0}, 7);
    fruit->AddComponent<Rigidbody>()->useGravity(false);
    AddBox(fruit, {0.3f, 0.3f, 0.3f}, true);
    auto* fruitLog = fruit->AddComponent<TriggerLog>();
    // A static trigger meets no static collider.
    StaticBox("Marker", {0.2f, 0, 0}, {0.3f, 0.3f, 0.3f}, 0, true);
    Steps(10);
    EXPECT_EQ(areaLog->Count('E'), 1);
    EXPECT_EQ(fruitLog->Count('E', "Area"), 1);
    EXPECT_EQ(fruitLog->Count('E', "Marker"), 1);
    EXPECT_EQ(areaLog->Count('E', "Marker"), 0);
    // Each step one stay per pair and side, not two.
    int steps = fruitLog->steps;
    EXPECT_EQ(fruitLog->Count('S', "Area"), areaLog->Count('S', "Fruit"));
    EXPECT_LE(fruitLog->Count('S', "Area"), steps);
}

TEST_F(PhysicsTest, SwitchingTheSolidColliderOffStopsContactsButTheTriggerStillReports) {
    Ground();
    GameObject* fruit = Object("Fruit", {0, 1, 0});
    auto* rb = fruit->AddComponent<Rigidbody>();
    BoxCollider* solid = AddBox(fruit, {0.3f, 0.3f, 0.3f});
    AddBox(fruit, {0.4f, 0.4f, 0.4f}, true);
    auto* log = fruit->AddComponent<TriggerLog>();

    Steps(60);  // lands and rests: the trigger, a little larger, overlaps the ground
    EXPECT_NEAR(rb->transform().position().y, 0.15f, 0.02f);
    EXPECT_EQ(log->Shape("Ground"), "ES");

    solid->enabled(false);
    Steps(60);
    EXPECT_LT(rb->transform().position().y, -1.5f);  // through the ground
    EXPECT_EQ(log->Shape("Ground"), "ESX");          // and the trigger said so on the way
}

TEST_F(PhysicsTest, ATargetRestingOnItsHolderStaysInsideItsSameSizedTrigger) {
    GameObject* holder = StaticBox("Holder", {0, -0.25f, 0}, {1, 0.5f, 1}, 6);
    (void)holder;
    GameObject* target = Object("Target", {0, 0.5f, 0});
    auto* rb = target->AddComponent<Rigidbody>();
    AddBox(target, {0.3f, 0.6f, 0.3f});
    AddBox(target, {0.3f, 0.6f, 0.3f}, true);
    auto* log = target->AddComponent<TriggerLog>();
    for (int i = 0; i < 250; ++i) {
        rb->AddForce({0, -0.01f, 0});
        Steps(1);
    }
    EXPECT_NEAR(rb->transform().position().y, 0.3f, 0.02f);
    EXPECT_EQ(log->Count('E', "Holder"), 1);
    EXPECT_EQ(log->Count('X', "Holder"), 0);  // never a spurious end while it rests
}

enum class Leave { DisableTrigger, DisableOther, DestroyOther, DeactivateOther, DestroyTriggerComponent };

std::string LeaveName(Leave l) {
    static const char* const kNames[] = {"DisableTrigger", "DisableOther", "DestroyOther", "DeactivateOther",
                                         "DestroyTriggerComponent"};
    return kNames[static_cast<int>(l)];
}

class PhysicsLeaveTest : public PhysicsTest, public ::testing::WithParamInterface<Leave> {};

TEST_P(PhysicsLeaveTest, EndIsReportedOnceWhenASideLeaves) {
    GameObject* zone = StaticBox("Zone", {0, 0, 0}, {2, 2, 2}, 0, true);
    auto* zoneLog = zone->AddComponent<TriggerLog>();
    Rigidbody* rb = BoxBody("Body", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    rb->useGravity(false);
    Ref<TriggerLog> bodyLog(rb->gameObject().AddComponent<TriggerLog>());
    Steps(10);
    ASSERT_EQ(zoneLog->Shape("Body"), "ES");

    switch (GetParam()) {
        case Leave::DisableTrigger:
            zone->GetComponent<BoxCollider>()->enabled(false);
            break;
        case Leave::DisableOther:
            rb->GetComponent<BoxCollider>()->enabled(false);
            break;
        case Leave::DestroyOther:
            Destroy(rb->gameObject());
            break;
        case Leave::DeactivateOther:
            rb->gameObject().SetActive(false);
            break;
        case Leave::DestroyTriggerComponent:
            Destroy(zone->GetComponent<BoxCollider>());
            break;
    }
    engine->Frame();  // the end goes out by the end of this frame
    EXPECT_EQ(zoneLog->Count('X', "Body"), 1);
    int stays = zoneLog->Count('S', "Body");
    Steps(10);
    EXPECT_EQ(zoneLog->Count('X', "Body"), 1);
    EXPECT_EQ(zoneLog->Count('S', "Body"), stays);
    EXPECT_EQ(world->TriggerPairCount(), 0u);
    // The body's side hears it too while it is still there to hear.
    if (GetParam() == Leave::DestroyOther)
        EXPECT_FALSE(bodyLog);
    else if (GetParam() == Leave::DeactivateOther)
        EXPECT_EQ(bodyLog->Count('X', "Zone"), 0);
    else
        EXPECT_EQ(bodyLog->Count('X', "Zone"), 1);
}

INSTANTIATE_TEST_SUITE_P(Sides, PhysicsLeaveTest,
                         ::testing::Values(Leave::DisableTrigger, Leave::DisableOther, Leave::DestroyOther,
                                           Leave::DeactivateOther, Leave::DestroyTriggerComponent),
                         [](const auto& info) { return LeaveName(info.param); });

TEST_F(PhysicsTest, ReEnabledColliderBeginsAgain) {
    GameObject* zone = StaticBox("Zone", {0, 0, 0}, {2, 2, 2}, 0, true);
    auto* zoneLog = zone->AddComponent<TriggerLog>();
    Rigidbody* rb = BoxBody("Body", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    rb->useGravity(false);
    auto* box = rb->GetComponent<BoxCollider>();
    Steps(5);
    box->enabled(false);
    box->enabled(true);
    Steps(5);
    EXPECT_EQ(zoneLog->Shape("Body"), "ESXES");
}

namespace {
// Switches the other side's collider off from inside its own report.
class SwitchOffOnEnter : public Behaviour {
public:
    void OnTriggerEnter(Collider& other) override { other.enabled(false); }
};
}  // namespace

TEST_F(PhysicsTest, HandlersMaySwitchCollidersOffDuringReports) {
    GameObject* zone = StaticBox("Zone", {0, 0, 0}, {1, 1, 1}, 0, true);
    zone->AddComponent<SwitchOffOnEnter>();
    auto* zoneLog = zone->AddComponent<TriggerLog>();
    Rigidbody* rb = BoxBody("Body", {-2, 0, 0}, {0.3f, 0.3f, 0.3f});
    rb->useGravity(false);
    Steps(2);
    rb->velocity({4, 0, 0});
    Steps(30);
    EXPECT_EQ(zoneLog->Shape("Body"), "EX");
    EXPECT_FALSE(rb->GetComponent<BoxCollider>()->enabled());
}
