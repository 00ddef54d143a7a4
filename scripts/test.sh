#!/usr/bin/env bash
# Fresh machine to passing tests: install what is missing, build and run the
# tests, then again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
# The web tests (label web) run at the end, after build-web.sh.
ctest --test-dir build --output-on-failure -j "$jobs" -LE web
timeout 300 bash bench/run-all.sh build --smoke || true  # performance figures, printed only (about a minute)

# The board's second tree is built without the sanitizers in any case: the
# plain run above has built and tested it.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBBSTRO_SANITIZE=ON -DBBSTRO_BENCH=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE 'board|web'

# Debian's clang 14 builds everything, warnings as errors, and the unit and
# golden tests pass with it (the show's frames and sound as with GCC).
CC=clang CXX=clang++ cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-clang -j "$jobs"
ctest --test-dir build-clang --output-on-failure -j "$jobs" -L 'unit|golden'

# Every libFuzzer target in tests/fuzz, built with clang, for a set time each
# (FUZZ_SECONDS, 45 by default), as many at once as the machine has cores: a
# second of work and 64 MB of allocation at most for any input (the rss limit
# leaves room for ASan's own memory); a finding fails the run and leaves its
# input in build-fuzz/findings.
fuzz_seconds=${FUZZ_SECONDS:-45}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBBSTRO_FUZZ=ON -DBBSTRO_BENCH=OFF
cmake --build build-fuzz -j "$jobs" --target tests/fuzz/all
bash scripts/fuzz.sh build-fuzz "$fuzz_seconds" "$jobs"

# One whole capture under valgrind, keys in every phase (the chatter, the dot
# show, the text screen, the typing): any error it reports
# fails the run.
rm -rf build/valgrind-capture && mkdir -p build/valgrind-capture
(cd build/valgrind-capture && valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
  ../bbstro-capture --out out --key 0.05:x --key 6:space --key 10:f1 --key 10.2:esc) \
  && echo "valgrind: the whole capture, no error"

# The web edition: AdPlug built for the web from Debian's sources plays our
# tune sample for sample as the native library does; the show's core under
# node gives the golden captures' files byte for byte; the page in each of
# headless Chromium, Firefox ESR and WebKitGTK (tools/browser/engines.py), from
# file:// and over HTTP, shows the native capture's pictures, takes keys,
# plays its sound into a PulseAudio null sink and ends, and keeps to its
# security policy; another board's page shows that
# board's pictures and a bad board file is refused; a board's page is our page
# with its content bundle, icon and text spliced in, the same bytes by the
# build's rule and the maker's JavaScript, and a page whose bundle is damaged
# says so in one line and does not start; the board maker's core (the content tools compiled
# for the web) gives the native tool's blocks byte for byte and its refusal
# lines; the page for every visitor (a phone's taps, sound that starts when
# the browser lets it, the board's icon, its text for screen readers and link
# previews); the board maker's preview and saved page equal to the board
# build's, and nothing saved while a file is refused; the page's script
# modules under node's own test runner. build-web.sh installs emscripten, the three browsers and their
# drivers, Xvfb, PulseAudio, node and puppeteer-core, selenium and PIL when
# they are missing.
bash scripts/build-web.sh
# The tests labelled web (tests/web/CMakeLists.txt), against build-web. Each
# skips (exit 77) when a tool or the web build is missing; build-web.sh has
# just installed and built them all, so a skip here is a fault.
# They run one at a time: each drives three browsers whose sound and frame
# timing checks (and WebKit's web process) do not stand the load of the
# others beside them.
ctest --test-dir build --output-on-failure -j 1 -L web | tee build/web-tests.log
if grep -q '(Skipped)' build/web-tests.log; then
  echo "web tests were skipped although build-web.sh installed their tools" >&2
  exit 1
fi
