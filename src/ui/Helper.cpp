#include "ui/Helper.h"

#include <vector>

#include "platform/render/MeshRenderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"

namespace Quorvane {

namespace {

std::vector<Engine::Transform*> Siblings(Engine::GameObject& go) {
    if (Engine::Transform* parent = go.transform().parent()) return parent->children();
    std::vector<Engine::Transform*> out;
    if (Engine::Scene* scene = go.scene())
        for (Engine::GameObject* root : scene->roots()) out.push_back(&root->transform());
    return out;
}

void Reorder(Engine::GameObject* mGo, bool onTop) {
    if (!mGo) return;
    Engine::Transform* self = &mGo->transform();
    std::vector<Engine::Transform*> order;
    bool found = false;
    for (Engine::Transform* t : Siblings(*mGo)) {
        if (t == self)
            found = true;
        else
            order.push_back(t);
    }
    if (!found) return;
    if (onTop)
        order.push_back(self);
    else
        order.insert(order.begin(), self);
    for (size_t i = 0; i < order.size(); ++i) order[i]->SetSiblingIndex(static_cast<int>(i));
}

}  // namespace

float Helper::PlainDistance(const Engine::Vector3& a, const Engine::Vector3& b) {
    return glm::distance(Engine::Vector3(a.x, 0, a.z), Engine::Vector3(b.x, 0, b.z));
}

Engine::Vector3 Helper::DrawnMiddle(Engine::GameObject& go) {
    auto parts = go.GetComponentsInChildren<Engine::MeshRenderer>();
    if (parts.empty()) return go.transform().position();
    Engine::Bounds b = parts.front()->bounds();
    for (auto* r : parts) {
        b.Encapsulate(r->bounds().min());
        b.Encapsulate(r->bounds().max());
    }
    return b.center;
}

void Helper::BringOnTop(Engine::GameObject* mGo) { Reorder(mGo, true); }

void Helper::BringToBottom(Engine::GameObject* mGo) { Reorder(mGo, false); }

Engine::Canvas* Helper::SceneCanvas(const Engine::GameObject* besides) {
    Engine::Scene* active = Engine::SceneManager::ActiveScene();
    Engine::Canvas* fallback = nullptr;
    for (Engine::Canvas* c : Engine::FindObjectsOfType<Engine::Canvas>()) {
        if (besides && c->transform().IsChildOf(&besides->transform())) continue;
        if (c->gameObject().scene() == active) return c;
        if (!fallback) fallback = c;
    }
    return fallback;
}

}  // namespace Quorvane
