// The fruit, target and holder templates that the data files name, loaded through the engine from
// the game's own resource folder: the parts the throw, the holders and the targets rely on, colliders
// that match what is drawn, and targets that stay on a levitating holder until they are knocked off.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "data/Fruit.h"
#include "data/Rank.h"
#include "data/Target.h"
#include "platform/anim/AnimationController.h"
#include "platform/anim/Animator.h"
#include "platform/base/Log.h"
#include "platform/base/Resources.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RendererSystem.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "play/Throwable.h"

using namespace Quorvane;
using namespace Quorvane::Engine;

namespace {

constexpr int kFruitLayer = 7;
constexpr int kHolderLayer = 6;

// A holder's rise ends in a call for the holder behaviour that the round attaches at run time; the
// holders placed bare here have nobody to take it, which the animator reports as a warning.
bool BareHolderEvent(const LogEntry& e) {
    return e.text.find("no behaviour there has the method \"OnInstantiated\"") != std::string::npos;
}

Bounds Union(const Bounds& a, const Bounds& b) {
    return Bounds::FromMinMax(glm::min(a.min(), b.min()), glm::max(a.max(), b.max()));
}

// The world box around everything drawn under `root`.
Bounds DrawnBounds(GameObject& root) {
    auto renderers = root.GetComponentsInChildren<MeshRenderer>();
    Bounds b = renderers.empty() ? Bounds{root.transform().position(), {0, 0, 0}} : renderers.front()->bounds();
    for (auto* r : renderers) b = Union(b, r->bounds());
    return b;
}

// The world box around a collider's shape, as the physics world builds it.
Bounds ColliderBounds(const Collider& c) {
    const ColliderGeometry g = c.geometry();
    const Matrix4 m = c.transform().localToWorldMatrix();
    switch (g.kind) {
        case ColliderGeometry::Kind::Box:
            return Bounds{g.center, g.size * 0.5f}.Transformed(m);
        case ColliderGeometry::Kind::Sphere: {
            Vector3 s = glm::abs(c.transform().lossyScale());
            float r = g.radius * std::max({s.x, s.y, s.z});
            return {Vector3(m * Vector4(g.center, 1.f)), Vector3(r)};
        }
        case ColliderGeometry::Kind::Capsule: {
            Vector3 e(g.radius);
            e[g.direction] = std::max(g.height * 0.5f, g.radius);
            return Bounds{g.center, e}.Transformed(m);
        }
        case ColliderGeometry::Kind::ConvexMesh:
            return g.mesh ? g.mesh->bounds.Transformed(m) : Bounds{c.transform().position(), {0, 0, 0}};
    }
    return {};
}

std::vector<Collider*> SolidColliders(GameObject& root) {
    std::vector<Collider*> out;
    for (auto* c : root.GetComponentsInChildren<Collider>())
        if (!c->isTrigger()) out.push_back(c);
    return out;
}

Bounds SolidBounds(GameObject& root) {
    auto solids = SolidColliders(root);
    Bounds b = solids.empty() ? Bounds{root.transform().position(), {0, 0, 0}} : ColliderBounds(*solids.front());
    for (auto* c : solids) b = Union(b, ColliderBounds(*c));
    return b;
}

bool Within(const Bounds& inner, const Bounds& outer, float slack) {
    return glm::all(glm::greaterThanEqual(inner.min(), outer.min() - Vector3(slack))) &&
           glm::all(glm::lessThanEqual(inner.max(), outer.max() + Vector3(slack)));
}

const AnimationParameter* Parameter(const Animator& a, const std::string& name) {
    if (!a.controller()) return nullptr;
    for (auto& p : a.controller()->parameters())
        if (p.name == name) return &p;
    return nullptr;
}

// Hears the trigger reports of a target against holder colliders.
class HolderContacts : public Behaviour {
public:
    int enters = 0, exits = 0;
    void OnTriggerEnter(Collider& c) override { enters += c.gameObject().layer() == kHolderLayer; }
    void OnTriggerExit(Collider& c) override { exits += c.gameObject().layer() == kHolderLayer; }
};

struct Model {
    std::string key;  // the record that names the template
    std::shared_ptr<const nlohmann::json> data;
};

class PrefabTest : public QuorvaneTest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        StartOnGameResources(7);
    }
    void TearDown() override {
        for (const auto& e : Log::Entries())
            if (e.level != LogLevel::Info && !BareHolderEvent(e))
                ADD_FAILURE() << LogLevelName(e.level) << ": " << e.text;
        EngineTest::TearDown();
    }

    static std::vector<Model> Fruits() {
        std::vector<Model> out;
        for (auto& f : Fruit::All()) out.push_back({*f.Key(), f.Template()});
        return out;
    }
    static std::vector<Model> Targets() {
        std::vector<Model> out;
        for (auto& t : Target::All()) out.push_back({*t.Key(), t.Template()});
        return out;
    }
    static std::vector<Model> Holders() {
        std::vector<Model> out;
        for (auto& r : Rank::All()) out.push_back({*r.Key(), r.HolderTemplate()});
        return out;
    }

    // Shows a holder's hover form in place of the standing one, as a levitating round does; false
    // when the model has not both.
    static bool Hover(GameObject& holder) {
        Transform* stand = holder.transform().Find("Stand");
        Transform* hover = holder.transform().Find("Hover");
        if (!stand || !hover) return false;
        stand->gameObject().SetActive(false);
        hover->gameObject().SetActive(true);
        return true;
    }

    GameObject* Make(const Model& m, const Vector3& at, float yaw = 0) {
        if (!m.data) {
            ADD_FAILURE() << m.key << ": no template";
            return nullptr;
        }
        GameObject* go = engine->Instantiate(*m.data, at, Euler(0, yaw, 0), nullptr, "template of " + m.key);
        EXPECT_NE(go, nullptr) << m.key;
        return go;
    }
};

TEST_F(PrefabTest, FruitsCarryWhatTheThrowReliesOn) {
    auto fruits = Fruits();
    ASSERT_GE(fruits.size(), 3u);
    for (auto& m : fruits) {
        SCOPED_TRACE(m.key);
        GameObject* go = Make(m, Fruit::Get(m.key).Position(), 37);  // charged turned about the vertical
        if (!go) continue;
        EXPECT_NE(go->GetComponent<Throwable>(), nullptr) << "the thrower looks for it on the copy";
        EXPECT_EQ(go->layer(), kFruitLayer) << "the touch test looks for a charged fruit on its layer";
        EXPECT_NE(go->GetComponent<Rigidbody>(), nullptr);

        // While the fruit is charged only the colliders on its own object are switched off.
        for (auto* c : go->GetComponentsInChildren<Collider>())
            EXPECT_EQ(&c->gameObject(), go) << "collider on \"" << c->gameObject().name() << "\"";
        MeshCollider* hull = nullptr;
        for (auto* c : SolidColliders(*go))
            if (auto* mc = dynamic_cast<MeshCollider*>(c)) hull = mc;
        ASSERT_NE(hull, nullptr) << "the bouncing material goes onto a mesh collider";
        EXPECT_NE(hull->sharedMesh(), nullptr);

        auto* body = go->GetComponent<MeshRenderer>();
        ASSERT_NE(body, nullptr) << "the fruit's own renderer sizes its touch volume";
        EXPECT_GT(std::min({body->bounds().extents.x, body->bounds().extents.y, body->bounds().extents.z}), 0.01f);

        // The touch volume: the fruit's own trigger box, or the one its behaviour makes from the
        // renderer's bounds when there is none. Either way it covers the whole body.
        auto boxes = go->GetComponents<BoxCollider>();
        ASSERT_FALSE(boxes.empty());
        EXPECT_TRUE(boxes.front()->isTrigger());
        for (size_t i = 1; i < boxes.size(); ++i) EXPECT_FALSE(boxes[i]->isTrigger()) << "only the first box is taken";
        EXPECT_TRUE(Within(SolidBounds(*go), ColliderBounds(*boxes.front()), 0.005f));

        auto* anim = go->GetComponent<Animator>();
        ASSERT_NE(anim, nullptr);
        const AnimationParameter* glow = Parameter(*anim, "glow");
        ASSERT_NE(glow, nullptr);
        EXPECT_EQ(glow->type, AnimationParameterType::Bool);

        auto* trail = go->GetComponent<TrailRenderer>();
        ASSERT_NE(trail, nullptr);
        EXPECT_FALSE(trail->emitting) << "the trail shows only behind a crazy throw";

        Vector3 size = DrawnBounds(*go).size();
        EXPECT_GE(std::max(size.x, size.z), 0.2f);
        EXPECT_LE(std::max({size.x, size.y, size.z}), 0.42f);
    }
}

TEST_F(PrefabTest, HeavierWeightClassesWeighMore) {
    std::map<std::string, std::vector<float>> byClass;  // "heavy", "light", or "" for the rest
    for (auto& m : Fruits()) {
        GameObject* go = Make(m, {0, 1, 0});
        if (!go || !go->GetComponent<Rigidbody>()) continue;
        std::string cls = Fruit::Get(m.key).Mass();
        if (cls != "heavy" && cls != "light") cls.clear();
        byClass[cls].push_back(go->GetComponent<Rigidbody>()->mass());
    }
    auto lightest = [&](const std::string& c) { return *std::min_element(byClass[c].begin(), byClass[c].end()); };
    auto heaviest = [&](const std::string& c) { return *std::max_element(byClass[c].begin(), byClass[c].end()); };
    ASSERT_FALSE(byClass["heavy"].empty());
    ASSERT_FALSE(byClass["light"].empty());
    if (!byClass[""].empty()) {
        EXPECT_GT(lightest("heavy"), heaviest(""));
        EXPECT_LT(heaviest("light"), lightest(""));
    }
    EXPECT_GT(lightest("heavy"), heaviest("light"));
}

// The hue of a colour in degrees, 0 to 360.
float Hue(Vector3 c) {
    const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b}), d = hi - lo;
    if (d <= 0) return 0;
    float h = hi == c.r ? (c.g - c.b) / d : hi == c.g ? 2 + (c.b - c.r) / d : 4 + (c.r - c.g) / d;
    return std::fmod(h * 60 + 360, 360.0f);
}

TEST_F(PrefabTest, AGlowingFruitGlowsAllOverItsBodyInItsOwnColour) {
    // Every piece in the body's colour lights up, not only the piece on the fruit's own object, and
    // in the fruit's own hue (a red apple that glows orange reads as an orange), with a bright rim.
    for (auto& m : Fruits()) {
        SCOPED_TRACE(m.key);
        GameObject* go = Make(m, {0, 1, 0});
        if (!go || !go->GetComponent<Animator>() || !go->GetComponent<MeshRenderer>()) continue;
        if (auto* rb = go->GetComponent<Rigidbody>()) rb->isKinematic(true);  // held where it is
        go->GetComponent<Animator>()->SetBool("glow", true);
        Seconds(0.4);
        const Color skin = go->GetComponent<MeshRenderer>()->sharedMaterial().color;
        for (auto* r : go->GetComponentsInChildren<MeshRenderer>()) {
            if (glm::length(Vector4(r->sharedMaterial().color) - Vector4(skin)) > 1e-3f) continue;
            const Color e = r->sharedMaterial().emission;
            EXPECT_GT(e.r + e.g + e.b, 0.3f) << "\"" << r->gameObject().name() << "\" stays dark";
            const float apart = std::abs(Hue(Vector3(e)) - Hue(Vector3(skin)));
            EXPECT_LT(std::min(apart, 360 - apart), 10.0f)
                << "\"" << r->gameObject().name() << "\" glows in another hue";
            // A bright outline on top, so the charge reads at a glance on a small screen.
            const Color rim = r->sharedMaterial().rim;
            EXPECT_GT(std::min({rim.r, rim.g, rim.b}), 1.f) << "\"" << r->gameObject().name() << "\" has no bright rim";
        }
        Destroy(go);
        Frames(1);
    }
}

TEST_F(PrefabTest, CollidersFollowTheDrawnShape) {
    // No invisible walls around a model, and no model that visibly sinks into what it touches.
    std::vector<Model> all = Fruits();
    for (auto& t : Targets()) all.push_back(t);
    for (auto& m : all) {
        SCOPED_TRACE(m.key);
        GameObject* go = Make(m, {0, 1, 0});
        if (!go) continue;
        ASSERT_FALSE(SolidColliders(*go).empty());
        Bounds drawn = DrawnBounds(*go), solid = SolidBounds(*go);
        EXPECT_TRUE(Within(solid, drawn, 0.01f));
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_GE(solid.size()[axis], 0.6f * drawn.size()[axis]) << "axis " << axis;
        Destroy(go);
        Frames(1);
    }
}

TEST_F(PrefabTest, TargetsStandOnTheirPivot) {
    auto targets = Targets();
    ASSERT_GE(targets.size(), 4u);
    for (auto& m : targets) {
        SCOPED_TRACE(m.key);
        const Vector3 at{0, 1.5f, -2};
        GameObject* go = Make(m, at);
        if (!go) continue;
        auto* rb = go->GetComponent<Rigidbody>();
        ASSERT_NE(rb, nullptr);
        EXPECT_GE(rb->mass(), 0.04f) << "light enough to topple when hit";
        EXPECT_LE(rb->mass(), 0.2f);
        EXPECT_NE(go->GetComponentInChildren<MeshRenderer>(), nullptr);

        // Placed at a holder's position, unrotated: the pivot is the middle of the bottom.
        Bounds drawn = DrawnBounds(*go), solid = SolidBounds(*go);
        EXPECT_NEAR(drawn.min().y, at.y, 0.005f);
        EXPECT_NEAR(solid.min().y, at.y, 0.005f);
        EXPECT_NEAR(drawn.center.x, at.x, 0.03f);
        EXPECT_NEAR(drawn.center.z, at.z, 0.03f);
        EXPECT_GE(drawn.size().y, 0.2f);
        EXPECT_LE(drawn.size().y, 0.45f);

        // The volume that tells when the target has left its holder: a trigger box of its own, or
        // one from its own renderer. Standing, it reaches down into the holder's top.
        auto boxes = go->GetComponents<BoxCollider>();
        if (!boxes.empty() && boxes.front()->isTrigger()) {
            Bounds trigger = ColliderBounds(*boxes.front());
            EXPECT_LT(trigger.min().y, at.y - 0.005f);
            EXPECT_GT(trigger.min().y, at.y - 0.06f) << "no deeper than the holder's top plate";
            EXPECT_GE(trigger.max().y, drawn.max().y - 0.01f);
        } else {
            EXPECT_NE(go->GetComponent<MeshRenderer>(), nullptr);
        }
        Destroy(go);
        Frames(1);
    }
}

TEST_F(PrefabTest, HoldersArePedestalsTopAtThePivot) {
    auto holders = Holders();
    ASSERT_GE(holders.size(), 1u);
    for (auto& m : holders) {
        SCOPED_TRACE(m.key);
        const Vector3 at{0, 2, -2};  // the highest a holder stands
        GameObject* go = Make(m, at);
        if (!go) continue;
        Seconds(0.8);  // risen

        auto* anim = go->GetComponent<Animator>();
        ASSERT_NE(anim, nullptr);
        const AnimationParameter* lev = Parameter(*anim, "levType");
        const AnimationParameter* out = Parameter(*anim, "out");
        ASSERT_NE(lev, nullptr);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(lev->type, AnimationParameterType::Int);
        EXPECT_EQ(out->type, AnimationParameterType::Trigger);
        // The appearance calls the holder behaviour once: from a state the holder starts in and
        // does not loop.
        const auto& c = *anim->controller();
        ASSERT_GE(c.defaultState(), 0);
        const AnimationState& first = c.states()[static_cast<size_t>(c.defaultState())];
        EXPECT_FALSE(first.loop);
        EXPECT_EQ(std::count_if(first.events.begin(), first.events.end(),
                                [](const AnimationEvent& e) { return e.method == "OnInstantiated"; }),
                  1);

        EXPECT_NE(go->GetComponentInChildren<MeshRenderer>(), nullptr) << "the round colours the first renderer";
        auto colliders = go->GetComponentsInChildren<Collider>();
        ASSERT_FALSE(SolidColliders(*go).empty());
        for (auto* col : colliders)
            EXPECT_EQ(col->gameObject().layer(), kHolderLayer) << "collider on \"" << col->gameObject().name() << "\"";

        // The top plate's surface is at the holder's position, and the column reaches the ground.
        Bounds drawn = DrawnBounds(*go), solid = SolidBounds(*go);
        EXPECT_NEAR(solid.max().y, at.y, 0.005f);
        EXPECT_NEAR(drawn.max().y, at.y, 0.005f);
        EXPECT_LE(solid.min().y, at.y - 2.f);
        EXPECT_LE(drawn.min().y, at.y - 2.f);
        // The top is wide enough for any target's base; two holders at the closest spacing
        // (0.7 apart) do not touch.
        Collider* top = nullptr;
        for (auto* col : SolidColliders(*go))
            if (!top || ColliderBounds(*col).max().y > ColliderBounds(*top).max().y) top = col;
        EXPECT_GE(std::min(ColliderBounds(*top).extents.x, ColliderBounds(*top).extents.z), 0.2f);
        EXPECT_LE(std::max(drawn.extents.x, drawn.extents.z), 0.35f);
        Destroy(go);
        Frames(1);
    }
}

// A levitating holder's hover form: a short column of its own on a base that floats over the
// ground with its shadow under it, hit where it is drawn, and nothing of the standing form.
TEST_F(PrefabTest, TheHoverFormFloatsOverItsShadow) {
    auto* ground = GameObject::Create("Ground")->AddComponent<MeshRenderer>();
    ground->mesh(Mesh::Plane(20, 20));
    auto* eye = GameObject::Create("Eye")->AddComponent<Camera>();
    eye->transform().position({0, 2.4f, -7.6f});  // the round's camera
    eye->transform().rotation(Euler(14, 0, 0));
    for (auto& m : Holders()) {
        SCOPED_TRACE(m.key);
        const Vector3 at{0.4f, 1, -2};  // the lowest a holder stands
        GameObject* go = Make(m, at);
        if (!go) continue;
        Transform* stand = go->transform().Find("Stand");
        Transform* hover = go->transform().Find("Hover");
        ASSERT_NE(stand, nullptr);
        ASSERT_NE(hover, nullptr);
        EXPECT_TRUE(stand->gameObject().activeSelf()) << "the template stands";
        EXPECT_FALSE(hover->gameObject().activeSelf());
        const MeshRenderer* standingColumn = go->GetComponentInChildren<MeshRenderer>();
        ASSERT_NE(standingColumn, nullptr);
        EXPECT_TRUE(standingColumn->transform().IsChildOf(stand)) << "the round colours the standing column";

        ASSERT_TRUE(Hover(*go));
        Seconds(0.8);  // risen
        const MeshRenderer* column = go->GetComponentInChildren<MeshRenderer>();
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->gameObject().name(), "Column");
        EXPECT_TRUE(column->transform().IsChildOf(hover)) << "the round colours the hover form's column";
        const Bounds drawn = DrawnBounds(*go);
        EXPECT_NEAR(drawn.max().y, at.y, 0.005f);
        EXPECT_GE(drawn.min().y, 0.3f) << "a gap under the base even at the lowest top";
        EXPECT_LE(std::max(drawn.extents.x, drawn.extents.z), 0.35f);
        EXPECT_TRUE(Within(SolidBounds(*go), drawn, 0.01f)) << "nothing solid where nothing is drawn";

        Frames(1);
        const auto& blobs = engine->GetSystem<RendererSystem>()->lastFrame().blobs;
        const auto under = std::find_if(blobs.begin(), blobs.end(), [&](const BlobShadow& b) {
            return std::abs(b.center.y) < 1e-3f && glm::length(Vector2(b.center.x - at.x, b.center.z - at.z)) < 0.05f;
        });
        ASSERT_NE(under, blobs.end()) << "a shadow on the ground right under it";
        EXPECT_GE(under->radius, 0.2f);
        EXPECT_GT(under->strength, 0.2f);
        Destroy(go);
        Frames(1);
    }
}

TEST_F(PrefabTest, TargetsStayOnLevitatingHoldersUntilKnockedOff) {
    auto holders = Holders();
    for (auto& t : Targets()) {
        SCOPED_TRACE(t.key);
        // One holder of each rank, each with another levitation (none, bob, spin, sway); the
        // levitating ones on their hover form.
        std::vector<GameObject*> stands;
        for (size_t i = 0; i < holders.size(); ++i) {
            GameObject* h =
                Make(holders[i], {-3.f + 1.2f * static_cast<float>(i), 1.2f + 0.15f * static_cast<float>(i % 3), -2});
            if (!h) continue;
            const int levType = static_cast<int>(i % 4);
            if (levType) {
                EXPECT_TRUE(Hover(*h));
            }
            h->GetComponent<Animator>()->SetInteger("levType", levType);
            stands.push_back(h);
        }
        Seconds(0.8);  // the rise is over: this is when the round puts the target on
        std::vector<GameObject*> placed;
        for (auto* h : stands) {
            GameObject* go = Make(t, h->transform().position());
            if (!go) continue;
            go->AddComponent<HolderContacts>();
            placed.push_back(go);
        }
        Seconds(12);  // two turns of the slowest levitation
        for (size_t i = 0; i < placed.size(); ++i) {
            SCOPED_TRACE(stands[i]->name());
            Vector3 h = stands[i]->transform().position(), p = placed[i]->transform().position();
            EXPECT_GT(placed[i]->transform().up().y, 0.97f) << "upright";
            EXPECT_LT(glm::length(Vector2(p.x - h.x, p.z - h.z)), 0.15f) << "still on the top";
            EXPECT_NEAR(p.y, h.y, 0.03f);
            auto* contacts = placed[i]->GetComponent<HolderContacts>();
            EXPECT_GE(contacts->enters, 1) << "standing counts as touching the holder";
            EXPECT_EQ(contacts->exits, 0) << "reported down without being hit";
        }
        // A knock from the side sends each off its holder, and that is heard.
        for (auto* go : placed)
            go->GetComponent<Rigidbody>()->AddForce(Vector3(2.5f, 0.6f, 0), ForceMode::VelocityChange);
        Seconds(1.5);
        for (size_t i = 0; i < placed.size(); ++i)
            EXPECT_GE(placed[i]->GetComponent<HolderContacts>()->exits, 1) << stands[i]->name();
        for (auto* go : placed) Destroy(go);
        for (auto* h : stands) Destroy(h);
        Frames(1);
    }
}

TEST_F(PrefabTest, TheModelScenesShowEveryTemplate) {
    std::set<std::string> wanted;
    for (auto& f : Fruit::All()) wanted.insert("Prefabs/" + f.TemplateName());
    for (auto& t : Target::All()) wanted.insert("Prefabs/" + t.TemplateName());
    auto read = [](const std::string& rel) {
        std::ifstream in(std::string(QUORVANE_SOURCE_RESOURCES) + "/" + rel);
        return nlohmann::json::parse(in, nullptr, false);
    };
    auto ranks = read("Database/ranks.json");
    ASSERT_TRUE(ranks.is_object());
    for (auto& [key, rank] : ranks.items()) wanted.insert("Prefabs/" + rank.value("holderPrefab", std::string()));
    auto scene = read("Scenes/Dev/Models.json");
    ASSERT_TRUE(scene.is_object());
    std::set<std::string> shown;
    for (auto& o : scene["objects"])
        if (o.contains("prefab")) shown.insert(o["prefab"].get<std::string>());
    for (auto& w : wanted) EXPECT_TRUE(shown.count(w)) << w << " is not in the Models scene";

    for (const char* name : {"Models", "ModelsFruits", "ModelsTargets", "ModelsHolders", "ModelsPlay"}) {
        engine->LoadScene(name);
        Frames(3);
        EXPECT_EQ(engine->activeScene()->name(), name);
    }
}

}  // namespace
