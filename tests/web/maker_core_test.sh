#!/usr/bin/env bash
# Checks the board maker's core, the content tools compiled for the web
# (tools/maker, build-web/core/maker/bbstro-maker-core.js), under node against
# the native bbstro-content: the example board's files
# (examples/boards/night-harbor) and a 640 x 480 and a 50-million-pixel
# picture give the same blocks byte for byte and the same content bundle; the
# bad board files (those of tests/ownboard/bad_content_tests.cpp, random bytes
# of each kind, a cut-off module, the example files damaged at random) give
# the same one-line refusal (or, damaged yet taken, the same block), with the
# file's name; a gigabyte file is refused by its size before it is read; the
# pictures claiming millions of pixels are refused without the core's memory
# growing, and the core keeps within its 512 MiB. Prints the figures: the
# time each file takes in node.
#
#   bash tests/web/maker_core_test.sh
#
# after scripts/build-web.sh has run once (this script builds again only what
# changed, with --no-install). Environment: BBSTRO_BUILD, the native build
# folder (default build); NODE, the node to run with (default node on PATH).
# Exits 0 when every check holds, 1 on a mismatch, 77 (skipped, with one
# line) when emcc, node or the web build is missing (BBSTRO_WEB_BUILD,
# default build-web: tests/web/web_test.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
. tests/web/web_test.sh
need_web_build

bash scripts/build-web.sh --no-install >/dev/null
# Our own bundle, the defaults the maker page gives its core.
cmake --build "$native" -j8 --target bbstro-content bbstro_generated_content bbstro_test_modules >/dev/null

"$node" tests/web/maker_core_test.js "$web/core/maker/bbstro-maker-core.js" \
  "$native/tools/bbstro-content" "$native/src/assets/generated/content.bundle" \
  "$root/examples/boards/night-harbor" "$web/maker-test" "$native/test-modules"
