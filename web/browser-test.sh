#!/usr/bin/env bash
# The browser test: the built page in headless Chromium on a phone-sized screen, played with
# touches (web/browser-test.mjs). Installs what it needs when missing: Debian's chromium, and
# puppeteer-core (the driver only; it never fetches a browser of its own) into the web cache.
#
#   web/browser-test.sh build-web/site
#
# Screenshots go to build-web/screenshots/ (beside the site). The exit status is the test's.
# Environment: QUORVANE_CHROMIUM (the browser to drive; default: chromium on PATH),
#              QUORVANE_WEB_CACHE (as for web/deps.sh), QUORVANE_BROWSER_TEST_TIMEOUT (seconds, 300).
set -euo pipefail

site="${1:-}"
if [ -z "$site" ] || [ ! -f "$site/index.html" ]; then
  echo "browser-test: usage: web/browser-test.sh SITE_DIR (a folder with the built index.html; ./web.sh builds one)" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
apt_install() {
  echo "browser-test: installing $*" >&2
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

chromium="${QUORVANE_CHROMIUM:-}"
if [ -n "$chromium" ]; then
  chromium="$(command -v "$chromium" || true)"
  [ -n "$chromium" ] || { echo "browser-test: QUORVANE_CHROMIUM=$QUORVANE_CHROMIUM is not a program" >&2; exit 2; }
else
  if ! command -v chromium >/dev/null; then apt_install chromium; fi
  chromium="$(command -v chromium)"
fi

command -v node >/dev/null || apt_install nodejs
node_dir="${QUORVANE_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvane-web}/node"
if [ ! -f "$node_dir/node_modules/puppeteer-core/package.json" ]; then
  # Debian's nodejs comes without npm; the nodejs of other sources brings its own.
  command -v npm >/dev/null || apt_install npm
  mkdir -p "$node_dir"
  echo "browser-test: installing puppeteer-core into $node_dir" >&2
  (cd "$node_dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm install --no-audit --no-fund puppeteer-core@22 >&2)
fi

export QUORVANE_CHROMIUM="$chromium" QUORVANE_WEB_NODE="$node_dir"
limit="${QUORVANE_BROWSER_TEST_TIMEOUT:-300}"
status=0
timeout --kill-after=15 "$limit" node "$here/browser-test.mjs" "$site" || status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "browser-test: stopped after $limit s" >&2
fi
exit "$status"
