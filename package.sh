#!/usr/bin/env bash
# Makes the Debian package: sets up what it needs, builds the game without the tests into
# build-package/ (optimised, with debug information), and has CPack write
#   build-package/quorvane_<version>_<arch>.deb           the game, stripped
#   build-package/quorvane-dbgsym_<version>_<arch>.ddeb   its debug information
# Install it with: sudo apt-get install ./build-package/quorvane_*.deb
set -euo pipefail
cd "$(dirname "$0")"
dir=build-package
args=(-DQUORVANE_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr)
[ "${WERROR:-0}" = "1" ] && args+=(-DQUORVANE_WERROR=ON)
BUILD_TYPE=RelWithDebInfo ./setup.sh --with package "$dir" "${args[@]}"
rm -f "$dir"/quorvane_*.deb "$dir"/quorvane-dbgsym_*.ddeb
(cd "$dir" && cpack -G DEB >cpack.log) || { cat "$dir/cpack.log" >&2; exit 1; }
for f in "$dir"/quorvane_*.deb "$dir"/quorvane-dbgsym_*.ddeb; do
  echo "package.sh: $f ($(du -k "$f" | cut -f1) KiB)"
done
