# What the shell web tests share (tests/web/*_test.sh source it after their
# `cd` to the tree's top): the folders, and the skip (exit 77, one line) when
# a tool or the web build is missing.
#
#   web       the web build the tests run against: $BBSTRO_WEB_BUILD (ctest
#             passes its cache variable BBSTRO_WEB_BUILD), by default
#             build-web; scripts/build-web.sh builds into the same folder
#   native    the native build: $BBSTRO_BUILD, by default build (absolute)
#   node      the node to run with: $NODE, by default node on PATH
root=$PWD
web=${BBSTRO_WEB_BUILD:-$root/build-web}
case "$web" in /*) ;; *) web=$root/$web ;; esac
export BBSTRO_WEB_BUILD=$web
native=${BBSTRO_BUILD:-build}
case "$native" in /*) ;; *) native=$root/$native ;; esac
node=${NODE:-node}
# emscripten's scripts run with the system python (the first python3 on PATH
# may not be Debian's).
export EMSDK_PYTHON="${EMSDK_PYTHON:-/usr/bin/python3}"

skip() {
  echo "SKIPPED: $1"
  exit 77
}

# Skips unless emcc and node are here and scripts/build-web.sh has made the
# web build once (its core's build folder), so that --no-install rebuilds
# only what changed and fetches nothing.
need_web_build() {
  command -v emcc >/dev/null || skip "emcc is missing (bash scripts/build-web.sh installs emscripten)"
  command -v "$node" >/dev/null || skip "node is missing"
  [ -f "$web/core/CMakeCache.txt" ] || skip "the web build $web is missing (bash scripts/build-web.sh makes it)"
}
