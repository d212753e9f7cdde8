/*
 * Registers Label as a component; TextGraphic does its drawing and serialising.
 */
#include "platform/ui/Label.h"

#include "platform/scene/Registry.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(Label);

}  // namespace Quorvane::Engine
