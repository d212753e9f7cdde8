#!/usr/bin/env bash
# Sets up what the game needs, builds it (without the test suite), and plays it in a window. Extra
# arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh build -DQUORVANE_TESTS=OFF
exec ./build/quorvane "$@"
