/*
 * Registers RichLabel as a component; TextGraphic does its drawing and serialising.
 */
#include "platform/ui/RichLabel.h"

#include "platform/scene/Registry.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(RichLabel);

}  // namespace Quorvane::Engine
