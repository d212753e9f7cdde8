#!/usr/bin/env bash
# Builds the game for the browser: installs what is missing (emscripten, Debian's source packages
# of its libraries), builds those into a cached prefix (web/deps.sh), builds the game and writes
# the page to build-web/site/, which any static web server can host.
#
#   ./web.sh                 build build-web/site/ (index.html, quorvane.js, .wasm, .data, .gz copies)
#   ./web.sh --serve [PORT]  build, then serve it on 127.0.0.1 (default port 8080) and print the address
#   ./web.sh --test          build, then run the web's unit tests under node and the browser test
#                            (headless Chromium, installed when missing)
set -euo pipefail
cd "$(dirname "$0")"

mode=build
port=8080
case "${1:-}" in
  "") ;;
  --serve) mode=serve; port="${2:-8080}" ;;
  --test) mode=test ;;
  -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "web.sh: unknown option $1 (see ./web.sh --help)" >&2; exit 2 ;;
esac
[[ "$port" =~ ^[0-9]+$ ]] || { echo "web.sh: --serve needs a port number" >&2; exit 2; }

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
need() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "web.sh: installing ${missing[*]}" >&2
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}
need cmake make fonts-dejavu-core nodejs gzip

prefix=$(web/deps.sh | tail -1)
build=build-web
export NODE_PATH=/usr/share/nodejs  # emcc's optimiser finds acorn there
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$prefix/share/quorvane-web/toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release ${WERROR:+-DQUORVANE_WERROR=ON} >/dev/null
cmake --build "$build" -j"$(nproc)"

site="$build/site"
rm -rf "$site.new"
mkdir -p "$site.new"
cp web/index.html web/page.js "$build/quorvane.js" "$build/quorvane.wasm" "$build/quorvane.data" "$site.new/"
# Compressed copies, for servers that hand them to browsers that take gzip.
for f in "$site.new"/*; do gzip -9 -k -n "$f"; done
rm -rf "$site"
mv "$site.new" "$site"
raw=$(cat "$site"/*.{html,js,wasm,data} | wc -c)
packed=$(cat "$site"/*.gz | wc -c)
echo "web.sh: $site: $((raw / 1024)) KiB, $((packed / 1024)) KiB gzipped"

case "$mode" in
  serve)
    echo "web.sh: open the address below in a browser (Ctrl-C stops the server)"
    exec node web/serve.mjs "$site" "$port"
    ;;
  test)
    node --no-experimental-fetch "$build/quorvane_web_tests.js"
    exec web/browser-test.sh "$site"
    ;;
esac
