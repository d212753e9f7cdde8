/*
 * Passes Label to the component registration macro and does nothing else.
 */
#include "platform/Label.h"

#include "platform/Registry.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(Label);

}  // namespace Quorvane::Engine
