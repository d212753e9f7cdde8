/*
 * Ties a collider to the current physics world while it is enabled and resolves what the shapes
 * share: trigger flag, surface, layer and body. OnEnable adds it to the world; OnDisable and the
 * destructor take it out, each only while mWorld and mData are set.
 */
#include "platform/physics/Collider.h"

#include <string>

#include "platform/base/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/bullet/PhysicsWorld.h"
#include "platform/scene/Archive.h"

namespace Quorvane::Engine {

// The derived shape is already destroyed here, so nothing reached from Remove may call geometry(),
// which is pure virtual in this class.
Collider::~Collider() {
    if (mWorld && mData) mWorld->Remove(*this);
}

void Collider::Serialize(Archive& a) {
    a.Field("isTrigger", mTrigger);
    std::string materialPath = mMaterial ? mMaterial->name : "";
    a.Field("material", materialPath);
    int layer = mCollisionLayer;
    // Writing skips the field at -1; reading without it leaves the layer as it was.
    const bool ownLayer = a.IsReading() ? a.Has("collisionLayer") : layer >= 0;
    if (ownLayer) a.Field("collisionLayer", layer);
    if (!a.IsReading()) return;
    if (ownLayer) collisionLayer(layer);
    if (a.Has("enabled")) {
        bool on = enabled();
        a.Field("enabled", on);
        enabled(on);
    }
    if (a.Has("material")) {
        if (materialPath.empty()) {
            mMaterial.reset();
        } else {
            mMaterial = PhysicsMaterial::Load(materialPath);
            if (!mMaterial)
                Log::Warning("Physics material \"" + materialPath + "\" of a collider on \"" + gameObject().name() +
                             "\" is missing; the collider uses the default surface");
        }
    }
}

void Collider::OnEnable() {
    if (auto* w = PhysicsWorld::Current()) w->Add(*this);
}

void Collider::OnDisable() {
    if (mWorld && mData) mWorld->Remove(*this);
}

int Collider::collisionLayer() const { return mCollisionLayer >= 0 ? mCollisionLayer : gameObject().layer(); }

void Collider::collisionLayer(int layer) {
    // 32 is not clamped to 31 but becomes -1; -1 itself passes without a warning.
    if (layer < -1 || layer > 31) {
        Log::Warning("Collision layer " + std::to_string(layer) + " of a collider on \"" + gameObject().name() +
                     "\" is not 0 to 31; the collider follows its object's layer");
        layer = -1;
    }
    mCollisionLayer = layer;
}

Rigidbody* Collider::attachedRigidbody() const {
    for (Transform* t = &transform(); t; t = t->parent())
        for (auto* rb : t->gameObject().GetComponents<Rigidbody>())
            if (rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

}  // namespace Quorvane::Engine
