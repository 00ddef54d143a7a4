#!/usr/bin/env bash
# Builds the web edition's pieces in build-web/, or in $BBSTRO_WEB_BUILD when that
# is set (never in the source tree).
#
#   bash scripts/build-web.sh               installs what is missing, then builds
#   bash scripts/build-web.sh --no-install  builds only (fails if a tool is missing)
#
# First AdPlug's players of the module kinds the show carries
# (src/music/module_kinds.cpp) with the libbinio they read through, compiled
# with emscripten from Debian's source packages, unmodified, into
# build-web/adplug/libadplug-web.a with its headers in build-web/adplug/include
# (include <adplug/hsc.h> with -I include -I include/libbinio, as with
# Debian's libadplug-dev); then libpng and zlib the same way into
# build-web/png (libpng-web.a, libz-web.a, their headers in include), for
# the PNG reader of the content tools built for the web (the board maker's
# core, tools/maker). The sources are fetched with apt-get through a
# private deb-src list in build-web/debsrc; the system's apt configuration is
# not touched. A second run fetches nothing and compiles only what changed.
#
# Then the show's core on it: the top CMakeLists.txt configured with
# emcmake and BBSTRO_WEB=ON (cmake/web.cmake) in build-web/core, which makes
# build-web/core/bbstro-core.js and .wasm, the show on virtual time under
# node (src/host/web), and the browser page: build-web/bbstro.html (one
# self-contained file) and build-web/site/ (index.html, index.js,
# index.wasm). The page carries its content as data, a content bundle
# (src/bundle/content_bundle.h) in its bbstro-content element, loaded at
# start; one WebAssembly serves every board. The bundle and the fonts are
# made by the content tools of the native build in $BBSTRO_BUILD (default
# build; configured here if it is not yet, and only those tools built).
#
# Another board's page (docs/own-board.md):
#
#   BBSTRO_CONTENT=DIR bash scripts/build-web.sh
#
# makes the board's bundle from its files in DIR by the native build's rule
# for -DBBSTRO_CONTENT, run with the native content tool (the same checks and
# one-line messages; a bad file stops the script with a non-zero status and
# that line last) and splices it into our built page
# (web/build/splice_page.mjs), which it builds first if need be; no other
# core is built. The page goes to build-web/board-NAME/ (NAME: DIR's last
# component; bbstro.html, site/ and the board's content/content.bundle), or to
# $BBSTRO_WEB_OUT when that is set; our own page in build-web/ is left as it
# is.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${BBSTRO_WEB_BUILD:-$root/build-web}

# Parallel jobs of each compile step (BBSTRO_JOBS, default 8).
jobs=${BBSTRO_JOBS:-8}
install=1
for arg in "$@"; do
  case "$arg" in
    --no-install) install=0 ;;
    *) echo "build-web.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# emscripten (3.1.6 on Debian 12, with its own clang, binaryen and node
# modules), dpkg-dev for unpacking source packages, and the build tools; for
# the web tests (tools/browser/engines.py), the three engines: headless Chromium
# driven through Selenium, Firefox ESR (driven by puppeteer-core under node,
# installed below) and WebKitGTK's driver (MiniBrowser, run on Xvfb), with
# PulseAudio and its tools for a null sink they play into, and PIL to read
# the capture's PNGs. Node and npm are Debian's unless the machine has a node
# of its own (which brings its npm); the page's build steps gzip with
# node-pako, a port of zlib, whose bytes are zlib's (node's own zlib is a
# fork that compresses otherwise), and the show's WebAssembly with zopfli,
# whose gzip is about 5% smaller than zlib's.
packages=(emscripten dpkg-dev cmake ninja-build chromium chromium-driver python3-selenium python3-pil
          firefox-esr webkit2gtk-driver xvfb pulseaudio pulseaudio-utils node-pako zopfli)
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
if [ "$install" -eq 1 ]; then
  missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
fi
# puppeteer-core (24.x, for node 18 and later; it downloads no browser) in
# build-web/puppeteer, never in the tree; installed once.
if [ "$install" -eq 1 ] && [ ! -d "$out/puppeteer/node_modules/puppeteer-core" ]; then
  mkdir -p "$out/puppeteer"
  npm install --prefix "$out/puppeteer" --no-audit --no-fund puppeteer-core@24 >/dev/null
  echo "installed puppeteer-core into $out/puppeteer"
fi
for tool in emcmake emcc dpkg-source cmake ninja; do
  command -v "$tool" >/dev/null || { echo "build-web.sh: $tool is missing (run without --no-install)" >&2; exit 1; }
done
# The python3 first on PATH may not be Debian's; emscripten's scripts run
# with the system one.
export EMSDK_PYTHON="${EMSDK_PYTHON:-/usr/bin/python3}"

# --- Debian's source packages of adplug and libbinio -----------------------
# The machine's apt sources may hold binary lists only: a deb-src list of our
# own, for the archive and release the system uses, in a folder apt is
# pointed at for this one purpose.
archive_uri() {
  local uri=""
  if [ -r /etc/apt/sources.list.d/debian.sources ]; then
    uri=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$uri" ] && [ -r /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" && $2 !~ /^\[/ && $2 !~ /security/ { print $2; exit }' /etc/apt/sources.list)
  fi
  echo "${uri:-http://deb.debian.org/debian}"
}
# shellcheck source=/dev/null
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")

debsrc=$out/debsrc
src=$out/src
mkdir -p "$debsrc/sources.d" "$debsrc/lists/partial" "$debsrc/cache/archives/partial" "$src"
list=$(printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
  "$(archive_uri)" "$suite")
# Rewritten only when it changes, so that its age tells whether the fetched
# sources are still those of this list.
if [ ! -f "$debsrc/sources.d/deb-src.sources" ] || [ "$(cat "$debsrc/sources.d/deb-src.sources")" != "$list" ]; then
  printf '%s\n' "$list" >"$debsrc/sources.d/deb-src.sources"
fi
apt_private=(
  -o Dir::Etc::sourcelist=/dev/null
  -o Dir::Etc::sourceparts="$debsrc/sources.d"
  -o Dir::State::Lists="$debsrc/lists"
  -o Dir::Cache="$debsrc/cache"
)
# As root apt drops to the _apt user for downloads, which cannot write into a
# folder under root's home; download as root instead of warning about it.
[ "$(id -u)" -eq 0 ] && apt_private+=(-o APT::Sandbox::User=root)

stamp=$src/fetched
stale=0
[ -f "$stamp" ] && [ ! "$debsrc/sources.d/deb-src.sources" -nt "$stamp" ] || stale=1
for line in 1 2 3 4; do
  [ "$stale" -eq 0 ] && [ -d "$(sed -n ${line}p "$stamp")" ] || stale=1
done
if [ "$stale" -eq 1 ]; then
  echo "fetching Debian's sources of adplug, libbinio, libpng1.6 and zlib"
  rm -rf "$src" && mkdir -p "$src"
  apt-get "${apt_private[@]}" update -qq
  (cd "$src" && apt-get "${apt_private[@]}" -qq source adplug libbinio libpng1.6 zlib >"$src/fetch.log")
  adplug_dir=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'adplug-*' | head -1)
  binio_dir=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'libbinio-*' | head -1)
  png_dir=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'libpng1.6-*' | head -1)
  zlib_dir=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'zlib-*' | head -1)
  if [ -z "$adplug_dir" ] || [ -z "$binio_dir" ] || [ -z "$png_dir" ] || [ -z "$zlib_dir" ]; then
    echo "build-web.sh: apt-get source did not unpack adplug, libbinio, libpng1.6 and zlib (see $src/fetch.log)" >&2
    exit 1
  fi
  printf '%s\n%s\n%s\n%s\n' "$adplug_dir" "$binio_dir" "$png_dir" "$zlib_dir" >"$stamp"
fi
adplug_dir=$(sed -n 1p "$stamp")
binio_dir=$(sed -n 2p "$stamp")
png_dir=$(sed -n 3p "$stamp")
zlib_dir=$(sed -n 4p "$stamp")

# --- the library -----------------------------------------------------------
# Ninja compiles only what is older than its source; the configure step runs
# once, again when the sources were fetched anew, and by itself when
# web/debian-source/adplug/CMakeLists.txt changes.
# A build folder configured from another source folder (the tree moved, or
# build-web/ was copied from another checkout) is configured afresh.
configured_from() {
  [ -f "$1/build.ninja" ] && grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$2" "$1/CMakeCache.txt"
}
lib_build=$out/adplug-build
if ! configured_from "$lib_build" "$root/web/debian-source/adplug" || [ "$stamp" -nt "$lib_build/CMakeCache.txt" ]; then
  rm -rf "$lib_build"
  emcmake cmake -S "$root/web/debian-source/adplug" -B "$lib_build" -G Ninja \
    -DADPLUG_SOURCE="$adplug_dir" -DBINIO_SOURCE="$binio_dir" -DWEB_ADPLUG_OUT="$out/adplug" >/dev/null
fi
cmake --build "$lib_build" -j"$jobs"
echo "built $out/adplug/libadplug-web.a ($(basename "$adplug_dir"), $(basename "$binio_dir"))"

# libpng and zlib the same way, for the board maker's content tools, into
# build-web/png/libpng-web.a and libz-web.a with their headers in
# build-web/png/include.
png_build=$out/png-build
if ! configured_from "$png_build" "$root/web/debian-source/png" || [ "$stamp" -nt "$png_build/CMakeCache.txt" ]; then
  rm -rf "$png_build"
  emcmake cmake -S "$root/web/debian-source/png" -B "$png_build" -G Ninja \
    -DPNG_SOURCE="$png_dir" -DZLIB_SOURCE="$zlib_dir" -DWEB_PNG_OUT="$out/png" >/dev/null
fi
cmake --build "$png_build" -j"$jobs"
echo "built $out/png/libpng-web.a and libz-web.a ($(basename "$png_dir"), $(basename "$zlib_dir"))"

# --- the show's core ---------------------------------------------------------
native=${BBSTRO_BUILD:-build}
case "$native" in /*) ;; *) native=$root/$native ;; esac
if [ ! -f "$native/build.ninja" ] && [ ! -f "$native/Makefile" ]; then
  cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$native" -j"$jobs" --target bbstro-content psf_to_cpp >/dev/null
core_build=$out/core
page_out=$out
board=""
if [ -n "${BBSTRO_CONTENT:-}" ]; then
  board=$BBSTRO_CONTENT
  case "$board" in /*) ;; *) board=$root/$board ;; esac
  if [ ! -d "$board" ]; then
    echo "build-web.sh: BBSTRO_CONTENT: $BBSTRO_CONTENT is not a folder" >&2
    exit 1
  fi
  board=$(cd "$board" && pwd)
  page_out=$out/board-$(basename "$board")
fi
if [ -n "${BBSTRO_WEB_OUT:-}" ]; then
  page_out=$BBSTRO_WEB_OUT
  case "$page_out" in /*) ;; *) page_out=$root/$page_out ;; esac
fi
# The JavaScript optimiser (at -O1 and above) needs Debian's node modules,
# which a newer node on PATH does not look for by itself.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# The tree is configured again when it holds another board's content (a
# tree of an earlier version of this script), or was configured before the
# PNG library was built for the web.
if ! configured_from "$core_build" "$root" || grep -q '^BBSTRO_CONTENT:PATH=.' "$core_build/CMakeCache.txt" ||
   ! grep -q '^BBSTRO_PNG_WEB:' "$core_build/CMakeCache.txt"; then
  configured_from "$core_build" "$root" || rm -rf "$core_build"
  emcmake cmake -S "$root" -B "$core_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBBSTRO_WEB=ON \
    -DBBSTRO_NATIVE_BUILD="$native" -DBBSTRO_ADPLUG_WEB="$out/adplug" -DBBSTRO_PNG_WEB="$out/png" \
    -DBBSTRO_CONTENT= >/dev/null
fi
# A block that the content tool refuses fails the build with its one line
# (bbstro-content: FILE: what is wrong), repeated last so that it is not lost
# in the build's output.
log=$core_build/build.log
if ! cmake --build "$core_build" -j"$jobs" 2>&1 | tee "$log"; then
  grep '^bbstro-content: ' "$log" >&2 || true
  exit 1
fi
echo "built $core_build/bbstro-core.js and bbstro-core.wasm ($(stat -c %s "$core_build/bbstro-core.wasm") bytes)"

# --- a board's content bundle ---------------------------------------------------
# Made by the native build's own rule for -DBBSTRO_CONTENT
# (src/assets/CMakeLists.txt), the board's file table and all, in a tree that
# makes the content and nothing else (BBSTRO_CONTENT_ONLY, with the native
# content tool): the same files, the same warning for a file that is none of
# them, the same checks and one-line messages. A refused file's line is the
# script's last on stderr, and no page is written.
bundle=$core_build/content.bundle
if [ -n "$board" ]; then
  content_build=$page_out/content
  configured_from "$content_build" "$root" || rm -rf "$content_build"
  cmake -S "$root" -B "$content_build" -G Ninja -DBBSTRO_CONTENT_ONLY=ON -DBBSTRO_NATIVE_BUILD="$native" \
    -DBBSTRO_CONTENT="$board" >/dev/null
  content_log=$content_build/build.log
  bundle=$content_build/content.bundle
  rm -f "$bundle"
  if ! cmake --build "$content_build" -j"$jobs" --target bbstro_generated_content >"$content_log" 2>&1; then
    grep '^bbstro-content: ' "$content_log" >&2 || cat "$content_log" >&2
    exit 1
  fi
  cp "$content_build/src/assets/generated/content.bundle" "$bundle.tmp" && mv "$bundle.tmp" "$bundle"
  echo "made the board's content bundle $bundle ($(stat -c %s "$bundle") bytes) from $board"
fi

# --- the page ----------------------------------------------------------------
# The same build makes the page in its two forms (src/host/CMakeLists.txt)
# with our content; a board's page is the same page with the board's bundle
# spliced in (web/build/splice_page.mjs, under node, with the maker core of
# the same build reading the bundle). They are put at the top of
# build-web (or the board's folder): bbstro.html, one self-contained file
# that runs from file://, and site/ (index.html, index.js, index.wasm), which
# a web server serves.
splice=$root/web/build/splice_page.mjs
splice_core=$core_build/maker/bbstro-maker-core.js
mkdir -p "$page_out/site"
node "$splice" "$splice_core" "$core_build/page/bbstro.html" "$bundle" "$page_out/bbstro.html.tmp"
mv "$page_out/bbstro.html.tmp" "$page_out/bbstro.html"
node "$splice" "$splice_core" "$core_build/site/index.html" "$bundle" "$page_out/site/index.html.tmp"
mv "$page_out/site/index.html.tmp" "$page_out/site/index.html"
for f in index.js index.wasm; do
  cp "$core_build/site/$f" "$page_out/site/$f.tmp" && mv "$page_out/site/$f.tmp" "$page_out/site/$f"
done
echo "built $page_out/bbstro.html ($(stat -c %s "$page_out/bbstro.html") bytes) and $page_out/site/"
# The board maker beside our own page (a board's build leaves it out: its
# template is our page, the same for every board).
if [ -z "$board" ]; then
  cp "$core_build/page/bbstro-maker.html" "$page_out/bbstro-maker.html.tmp" &&
    mv "$page_out/bbstro-maker.html.tmp" "$page_out/bbstro-maker.html"
  echo "built $page_out/bbstro-maker.html ($(stat -c %s "$page_out/bbstro-maker.html") bytes)"
fi
