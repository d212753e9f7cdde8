/*
 * Passes RichLabel to the component registration macro, at namespace scope.
 */
#include "platform/RichLabel.h"

#include "platform/Registry.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(RichLabel);

}  // namespace Quorvane::Engine
