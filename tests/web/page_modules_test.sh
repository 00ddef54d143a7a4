#!/usr/bin/env bash
# The page's script modules (web/js, web/build) under node's own test runner:
# every tests/web/js/*.test.mjs and *.test.js. Most need node alone; those
# that run a step with the web build's maker core take it from
# BBSTRO_WEB_BUILD, which is brought up to date first when it is there
# (build-web.sh --no-install, as the other web tests do). Exits as node
# does, 77 (skipped, one line) when node is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
. tests/web/web_test.sh
command -v "$node" >/dev/null || skip "node is missing"
if [ -f "$web/core/CMakeCache.txt" ] && command -v emcc >/dev/null; then
  bash scripts/build-web.sh --no-install >/dev/null
fi
exec "$node" --test tests/web/js/
