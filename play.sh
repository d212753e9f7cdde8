#!/usr/bin/env bash
# Sets everything up, builds, and plays the game in a window. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh build
exec ./build/quorvane "$@"
