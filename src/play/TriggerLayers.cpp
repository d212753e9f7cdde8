/*
 * Writes the fruit layer's whole row of the collision matrix, switching unwanted layers off as
 * well as wanted ones on.
 */
#include "play/TriggerLayers.h"

#include "platform/physics/Physics.h"
#include "play/Throwable.h"

namespace Quorvane {

void TriggerLayers::Apply() {
    for (int layer = 0; layer < Engine::Physics::kLayerCount; ++layer) {
        const bool heard = layer == Throwable::kEffectLayer || layer == Throwable::kHolderLayer || layer == kTarget;
        Engine::Physics::SetLayerCollision(kFruit, layer, heard);
    }
}

}  // namespace Quorvane
