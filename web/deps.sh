#!/usr/bin/env bash
# Builds the static WebAssembly libraries the web build links against (SDL2, SDL2_ttf, SDL2_mixer,
# FreeType, Bullet) plus the header-only ones (glm, nlohmann-json, stb), into a cached prefix.
#
# Why from source: Debian's emscripten runs offline with a frozen cache, so its "ports"
# (-sUSE_SDL=2, FreeType, ...) can't be fetched. Debian's own source packages of the same libraries
# can, through apt, so we build those with emcmake.
#
# The prefix is keyed by the emscripten version, the source package versions, the header package
# versions and the build options below: a second run with the same inputs does nothing. Progress
# goes to stderr; the last line on stdout is the prefix, so callers can do
#   PREFIX=$(web/deps.sh | tail -1)
# (it is the only line, so PREFIX=$(web/deps.sh) works too and keeps the exit status).
# Consumers: cmake -DCMAKE_TOOLCHAIN_FILE=$PREFIX/share/quorvane-web/toolchain.cmake, NODE_PATH as
# below when linking, and the response file share/quorvane-web/sdl2-link.rsp on the final link.
# Environment: QUORVANE_WEB_CACHE (default ${XDG_CACHE_HOME:-$HOME/.cache}/quorvane-web),
#              QUORVANE_WEB_JOBS (default: nproc).
set -euo pipefail

# Everything but the final prefix line goes to stderr.
exec 3>&1 1>&2

CACHE="${QUORVANE_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvane-web}"
JOBS="${QUORVANE_WEB_JOBS:-$(nproc)}"
# Bump when the build steps change in a way the option lists below don't show.
RECIPE=1

PACKAGES=(emscripten nodejs node-acorn cmake make dpkg-dev xz-utils
          libglm-dev nlohmann-json3-dev libstb-dev)
HEADER_PACKAGES=(libglm-dev nlohmann-json3-dev libstb-dev)
SOURCES=(libsdl2 freetype bullet libsdl2-ttf libsdl2-mixer)
SRC_LIST=/etc/apt/sources.list.d/quorvane-deb-src.sources

# Options every library gets. Paths are added later so that they stay out of the key.
COMMON_OPTS=(-DCMAKE_BUILD_TYPE=Release
             "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"
             -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF -DCMAKE_INSTALL_LIBDIR=lib)
# No threads: a threaded wasm build needs SharedArrayBuffer, hence cross-origin isolation headers.
SDL2_OPTS=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF
           -DSDL_TEST=OFF -DSDL_TESTS=OFF -DSDL_CCACHE=OFF -DSDL2_DISABLE_SDL2MAIN=ON)
FREETYPE_OPTS=(-DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON
               -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON)
BULLET_OPTS=(-DUSE_DOUBLE_PRECISION=OFF -DBUILD_BULLET3=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF
             -DBUILD_CPU_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF
             -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DBUILD_EGL=OFF -DUSE_GLUT=OFF
             -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=ON -DINSTALL_CMAKE_FILES=ON)
# The game only uses rigid bodies; the other Bullet libraries would just cost build time.
BULLET_LIBS=(LinearMath BulletCollision BulletDynamics)
TTF_OPTS=(-DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF)
# WAV and OGG only; OGG goes through the stb_vorbis copy inside SDL2_mixer, so no libogg/libvorbis.
MIXER_OPTS=(-DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF
            -DSDL2MIXER_CMD=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_FLAC=OFF
            -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF)

say() { echo "deps: $*"; }
die() { say "error: $*"; exit 1; }

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

UPDATED=0
apt_update() {
  [ "$UPDATED" = 1 ] && return 0
  say "apt-get update"
  $SUDO apt-get update -qq
  UPDATED=1
}

# --- (a) packages -------------------------------------------------------------------------------
missing=()
for p in "${PACKAGES[@]}"; do installed "$p" || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  apt_update
  say "installing ${missing[*]}"
  aptlog=$(mktemp)
  if ! $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      "${missing[@]}" >"$aptlog" 2>&1; then
    cat "$aptlog"
    die "apt-get install failed"
  fi
  rm -f "$aptlog"
fi

# --- (b) source package versions ----------------------------------------------------------------
# Prints "name version" for each source package apt knows, taking its newest version.
source_versions() {
  local pairs p q v best
  pairs=$(apt-cache showsrc --only-source "${SOURCES[@]}" 2>/dev/null |
          awk '/^Package: /{p=$2} /^Version: /{print p, $2}') || true
  for p in "${SOURCES[@]}"; do
    best=""
    while read -r q v; do
      [ "$q" = "$p" ] || continue
      if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
    done <<<"$pairs"
    if [ -n "$best" ]; then echo "$p $best"; fi
  done
}

versions_complete() { [ "$(printf '%s\n' "$1" | grep -c .)" -eq ${#SOURCES[@]} ]; }

add_deb_src() {
  say "adding $SRC_LIST"
  local text
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    # Same archives as the binary packages come from.
    text=$(sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources)
  else
    local codename
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
    text=$(printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\nTypes: deb-src\nURIs: http://deb.debian.org/debian-security\nSuites: %s-security\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$codename" "$codename" "$codename")
  fi
  printf '%s\n' "$text" | $SUDO tee "$SRC_LIST" >/dev/null
}

VERSIONS=$(source_versions)
if ! versions_complete "$VERSIONS"; then
  [ -f "$SRC_LIST" ] || add_deb_src
  UPDATED=0  # the source lists are new or stale, whatever ran before
  apt_update
  VERSIONS=$(source_versions)
  versions_complete "$VERSIONS" || die "apt knows no source versions for all of: ${SOURCES[*]} (got: ${VERSIONS:-nothing})"
fi
srcver() { printf '%s\n' "$VERSIONS" | awk -v p="$1" '$1 == p {print $2}'; }

# --- the key ------------------------------------------------------------------------------------
KEY=$(
  echo "recipe $RECIPE"
  echo "emscripten $(dpkg-query -W -f='${Version}' emscripten)"
  printf '%s\n' "$VERSIONS"
  for p in "${HEADER_PACKAGES[@]}"; do echo "$p $(dpkg-query -W -f='${Version}' "$p")"; done
  echo "common ${COMMON_OPTS[*]}"
  echo "sdl2 ${SDL2_OPTS[*]}"
  echo "freetype ${FREETYPE_OPTS[*]}"
  echo "bullet ${BULLET_OPTS[*]} libs ${BULLET_LIBS[*]}"
  echo "ttf ${TTF_OPTS[*]}"
  echo "mixer ${MIXER_OPTS[*]}"
)
HASH=$(printf '%s\n' "$KEY" | sha256sum | cut -c1-12)
FINAL="$CACHE/prefix-$HASH"
STAMP_NAME=quorvane-web.stamp

finished() { [ -f "$FINAL/$STAMP_NAME" ] && [ "$(cat "$FINAL/$STAMP_NAME")" = "$KEY" ]; }
if finished; then
  say "up to date"
  echo "$FINAL" >&3
  exit 0
fi

mkdir -p "$CACHE"
exec 9>"$CACHE/lock"
if ! flock -n 9; then
  say "waiting for another run to finish with $CACHE"
  flock 9
fi
if finished; then
  say "built by another run"
  echo "$FINAL" >&3
  exit 0
fi

WORK="$CACHE/work-$HASH"   # sources, build trees and the prefix being built; kept to resume
STAGE="$WORK/prefix"
LOGS="$CACHE/logs/$HASH"
DL="$CACHE/sources"
mkdir -p "$WORK/src" "$WORK/build" "$STAGE" "$LOGS" "$DL"
say "building $FINAL (logs in $LOGS)"
printf '%s\n' "$KEY" | sed 's/^/deps:   /'

# Debian installs acorn where node doesn't look by itself; emcc's JS optimiser needs it.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# Only our own .pc files: the host's (/usr/lib/.../pkgconfig) describe desktop libraries.
export PKG_CONFIG_LIBDIR="$STAGE/lib/pkgconfig"
export PKG_CONFIG_PATH=""
EMCMAKE=/usr/bin/emcmake

# --- (c) sources --------------------------------------------------------------------------------
want=()
for p in "${SOURCES[@]}"; do want+=("$p=$(srcver "$p")"); done
say "fetching sources: ${want[*]}"
# apt-get skips files it already has with the right checksums.
if ! (cd "$DL" && apt-get source --download-only -qq "${want[@]}") >"$LOGS/sources.log" 2>&1; then
  tail -n 30 "$LOGS/sources.log"
  die "apt-get source failed (log: $LOGS/sources.log)"
fi

dsc_of() { local v; v=$(srcver "$1"); echo "$DL/${1}_${v#*:}.dsc"; }

# Unpacks a source package once per work dir; Debian's patches are applied (they carry fixes).
unpack() {
  local name=$1 dest="$WORK/src/$1"
  [ -d "$dest" ] && return 0
  rm -rf "$dest.tmp"
  dpkg-source -x "$(dsc_of "$name")" "$dest.tmp"
  mv "$dest.tmp" "$dest"
}

configure() { # name, extra cmake args...
  local name=$1; shift
  "$EMCMAKE" cmake -S "$WORK/src/$name" -B "$WORK/build/$name" "${COMMON_OPTS[@]}" \
    "-DCMAKE_INSTALL_PREFIX=$STAGE" "-DCMAKE_PREFIX_PATH=$STAGE" "-DCMAKE_FIND_ROOT_PATH=$STAGE" "$@"
}

# --- (d) the libraries --------------------------------------------------------------------------
build_libsdl2() {
  unpack libsdl2
  configure libsdl2 "${SDL2_OPTS[@]}"
  cmake --build "$WORK/build/libsdl2" -j"$JOBS"
  cmake --install "$WORK/build/libsdl2"
}

build_freetype() {
  unpack freetype
  configure freetype "${FREETYPE_OPTS[@]}"
  cmake --build "$WORK/build/freetype" -j"$JOBS"
  cmake --install "$WORK/build/freetype"
}

build_bullet() {
  unpack bullet
  configure bullet "${BULLET_OPTS[@]}"
  local b="$WORK/build/bullet" lib
  cmake --build "$b" -j"$JOBS" --target "${BULLET_LIBS[@]}"
  # Installing the whole tree would want the libraries we skipped, so install per library.
  for lib in "${BULLET_LIBS[@]}"; do cmake --install "$b/src/$lib"; done
  install -m 644 "$WORK/src/bullet/src/btBulletCollisionCommon.h" \
    "$WORK/src/bullet/src/btBulletDynamicsCommon.h" "$STAGE/include/bullet/"
  # bullet.pc and BulletConfig.cmake list every Bullet library; keep the ones we built.
  local libs="" cmlibs=""
  for lib in "${BULLET_LIBS[@]}"; do libs="-l$lib $libs"; cmlibs="$cmlibs;$lib"; done
  mkdir -p "$STAGE/lib/pkgconfig" "$STAGE/lib/cmake/bullet"
  sed "s|^Libs: .*|Libs: -L\${libdir} ${libs% }|" "$b/bullet.pc" >"$STAGE/lib/pkgconfig/bullet.pc"
  sed "s|^set ( BULLET_LIBRARIES .*|set ( BULLET_LIBRARIES    \"${cmlibs#;}\" )|" "$b/BulletConfig.cmake" \
    >"$STAGE/lib/cmake/bullet/BulletConfig.cmake"
  install -m 644 "$WORK/src/bullet/UseBullet.cmake" "$STAGE/lib/cmake/bullet/"
}

build_libsdl2-ttf() {
  unpack libsdl2-ttf
  configure libsdl2-ttf "${TTF_OPTS[@]}"
  cmake --build "$WORK/build/libsdl2-ttf" -j"$JOBS"
  cmake --install "$WORK/build/libsdl2-ttf"
}

build_libsdl2-mixer() {
  unpack libsdl2-mixer
  configure libsdl2-mixer "${MIXER_OPTS[@]}"
  cmake --build "$WORK/build/libsdl2-mixer" -j"$JOBS"
  cmake --install "$WORK/build/libsdl2-mixer"
}

# Runs one library's build with all its output in its log. Called as a background job, so that
# set -e applies inside it; a finished library is marked so that a rerun after a failure skips it.
step() {
  local name=$1 t0=$SECONDS
  if [ -f "$WORK/done.$name" ]; then say "$name: already built"; return 0; fi
  say "$name: building"
  "build_$name" >"$LOGS/$name.log" 2>&1
  touch "$WORK/done.$name"
  say "$name: done in $((SECONDS - t0)) s"
}

# Builds the named libraries side by side (SDL2's configure step alone runs for minutes on one
# core), then waits for all of them, showing the log of each that failed.
build_together() {
  local -A pid=()
  local name failed=()
  for name in "$@"; do step "$name" & pid[$name]=$!; done
  for name in "$@"; do wait "${pid[$name]}" || failed+=("$name"); done
  for name in "${failed[@]}"; do
    say "$name failed; last lines of $LOGS/$name.log:"
    tail -n 60 "$LOGS/$name.log" | sed "s/^/  $name| /"
  done
  [ ${#failed[@]} -eq 0 ] || die "failed: ${failed[*]} (rerun to resume; finished libraries are kept)"
}

T0=$SECONDS
build_together libsdl2 freetype bullet
build_together libsdl2-ttf libsdl2-mixer   # both need SDL2, SDL2_ttf needs FreeType

# --- header-only libraries ----------------------------------------------------------------------
# Copied in rather than pointing at /usr/include, whose glibc headers would shadow emscripten's.
cp -a /usr/include/glm /usr/include/nlohmann /usr/include/stb "$STAGE/include/"
mkdir -p "$STAGE/share/cmake"
cp -a /usr/share/cmake/glm /usr/share/cmake/nlohmann_json "$STAGE/share/cmake/"  # both relocatable
# Headers only: on the web the game compiles the stb implementations it uses.
cat >"$STAGE/lib/pkgconfig/stb.pc" <<EOF
prefix=$STAGE
includedir=\${prefix}/include

Name: stb
Description: stb single-file libraries, headers only (define the *_IMPLEMENTATION macros yourself)
Version: $(dpkg-query -W -f='${Version}' libstb-dev)
Cflags: -I\${includedir} -I\${includedir}/stb
EOF

# A source-built SDL2 calls these JS helpers; the '$' only survives CMake inside a response file.
mkdir -p "$STAGE/share/quorvane-web"
printf '%s\n' '-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[$autoResumeAudioContext,$dynCall]' \
  >"$STAGE/share/quorvane-web/sdl2-link.rsp"
# With emscripten's toolchain alone, find_package doesn't look here and pkg-config reads the host's
# desktop .pc files, silently; this toolchain file points both at the prefix. The prefix goes ahead
# of emscripten's sysroot, whose stand-in SDL2 config asks for the SDL2 port, which can't be fetched.
cat >"$STAGE/share/quorvane-web/toolchain.cmake" <<'EOF'
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
get_filename_component(QUORVANE_WEB_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
list(PREPEND CMAKE_FIND_ROOT_PATH "${QUORVANE_WEB_PREFIX}")
set(ENV{PKG_CONFIG_LIBDIR} "${QUORVANE_WEB_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(QUORVANE_WEB_SDL2_LINK_RSP "${QUORVANE_WEB_PREFIX}/share/quorvane-web/sdl2-link.rsp")
EOF

# --- checks, then publish -----------------------------------------------------------------------
for f in libSDL2.a libfreetype.a libSDL2_ttf.a libSDL2_mixer.a "${BULLET_LIBS[@]/#/lib}"; do
  f=${f%.a}.a
  [ -s "$STAGE/lib/$f" ] || die "missing $STAGE/lib/$f"
done
for f in SDL2/SDL.h SDL2/SDL_ttf.h SDL2/SDL_mixer.h freetype2/ft2build.h bullet/btBulletDynamicsCommon.h \
         glm/glm.hpp nlohmann/json.hpp stb/stb_image.h; do
  [ -f "$STAGE/include/$f" ] || die "missing $STAGE/include/$f"
done
# Every library bullet.pc names must be there, or the game's link would fail much later.
for l in $(sed -n 's/^Libs: //p' "$STAGE/lib/pkgconfig/bullet.pc"); do
  case $l in -l*) [ -f "$STAGE/lib/lib${l#-l}.a" ] || die "bullet.pc names $l, not built" ;; esac
done

# The installed .pc, -config and CMake files name the staging folder; point them at the final one.
grep -rlIZ --fixed-strings "$STAGE" "$STAGE" | xargs -0 -r sed -i "s|$STAGE|$FINAL|g"
if left=$(grep -rlI --fixed-strings "$WORK" "$STAGE"); then die "still naming $WORK: $left"; fi

printf '%s\n' "$KEY" >"$STAGE/$STAMP_NAME"
rm -rf "$FINAL"   # whatever is there has no matching stamp (checked above): a leftover
mv "$STAGE" "$FINAL"
rm -rf "$WORK"
say "built in $((SECONDS - T0)) s"
echo "$FINAL" >&3
