#!/usr/bin/env bash
# The page's script modules (web/js, web/build) under node's own test runner:
# every tests/web/js/*.test.mjs and *.test.js. Node alone, no build needed.
# Exits as node does, 77 (skipped, one line) when node is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
. tests/web/web_test.sh
command -v "$node" >/dev/null || skip "node is missing"
exec "$node" --test tests/web/js/
