#!/usr/bin/env bash
# Installs the Debian packages a command needs (only those missing), then configures and builds.
#
#   ./setup.sh [--with GROUP,...] [build-dir] [extra cmake args...]   build and run, plus GROUPs
#   ./setup.sh --only GROUP,...                                        install those groups, no build
#
# The groups, by what they are for:
#   build    the compiler, CMake and the libraries' headers
#   run      what the game reads at run time besides its libraries (the font)
#   test     the test suite (GoogleTest and GoogleMock)
#   fuzz     clang and its fuzzing runtime (tools/fuzz.sh)
#   package  the .deb and its checks (./package.sh, .ci/run)
#   format   clang-format (tools/format.sh)
#   tools    helpers of the asset generators and of trying the window path without a display
#            (sox for tools/soundgen, Xvfb for xvfb-run)
# Installing needs root: as root it runs apt-get itself, otherwise through sudo.
set -euo pipefail
cd "$(dirname "$0")"

group_packages() {
  case "$1" in
    build)
      echo build-essential cmake pkg-config libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libepoxy-dev \
        libbullet-dev libglm-dev nlohmann-json3-dev libcpp-httplib-dev libstb-dev libgles-dev libegl-dev libgl-dev ;;
    run) echo fonts-dejavu-core ;;
    test) echo libgtest-dev libgmock-dev ;;
    fuzz) echo clang ;;  # and its runtime, named after the clang installed (fuzz_runtime)
    # dpkg-shlibdeps finds the libraries' packages; CPack needs file to tell executables.
    package) echo dpkg-dev file desktop-file-utils appstream ;;
    format) echo clang-format ;;
    tools) echo sox xvfb xauth x11-utils ;;
    *) echo "setup: no package group \"$1\" (build run test fuzz package format tools)" >&2; return 1 ;;
  esac
}

# The package holding the fuzzing runtime of the clang on PATH: libclang-rt-N-dev for clang N,
# where Debian has one (older releases keep it in libclang-common-N-dev, which clang brings).
fuzz_runtime() {
  command -v clang >/dev/null || return 0
  local major
  major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -1)
  [ -n "$major" ] || return 0
  if apt-cache show "libclang-rt-$major-dev" >/dev/null 2>&1; then echo "libclang-rt-$major-dev"; fi
}

# Runs a command as root: itself when it is root, through sudo otherwise; $what says what for.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "setup: $what needs root: run ./setup.sh as root, or install sudo" >&2
    exit 1
  fi
}

updated=0
update_lists() {
  [ "$updated" = 0 ] || return 0
  as_root apt-get update -qq
  updated=1
}

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "setup: installing ${missing[*]}"
  what="installing ${missing[*]}"
  update_lists
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq "${missing[@]}" >/dev/null
}

groups=(build run)
only=0
case "${1:-}" in
  --with) IFS=, read -ra extra <<<"${2:?setup: --with needs groups, for example --with test}"; groups+=("${extra[@]}"); shift 2 ;;
  --only) IFS=, read -ra groups <<<"${2:?setup: --only needs groups, for example --only build,fuzz}"; only=1; shift 2 ;;
esac

packages=()
for g in "${groups[@]}"; do
  list=$(group_packages "$g") || exit 2
  read -ra some <<<"$list"
  packages+=("${some[@]}")
done
install_missing "${packages[@]}"
if [[ " ${groups[*]} " == *" fuzz "* ]]; then
  runtime=$(fuzz_runtime)
  if [ -z "$runtime" ] && [ "$updated" = 0 ]; then
    # Nothing was installed, so the package lists may never have been read on this machine.
    what="reading the package lists"
    update_lists
    runtime=$(fuzz_runtime)
  fi
  [ -z "$runtime" ] || install_missing "$runtime"
fi

if [ "$only" = 1 ]; then exit 0; fi

BUILD_DIR="${1:-build}"
shift || true
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
