#pragma once
// Installs the game into the engine: its start-up hook. The runner and the whole-game tests call
// this before the engine boots.
namespace Quorvane {
void InstallGame();
}
