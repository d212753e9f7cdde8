#include "core/Game.h"

namespace Quorvane {

void InstallGame() {
    // The start-up sequence is wired here once the game manager exists.
}

}  // namespace Quorvane
