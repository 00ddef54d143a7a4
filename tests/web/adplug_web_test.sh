#!/usr/bin/env bash
# Checks that the web build of AdPlug's HSC player (scripts/build-web.sh)
# sounds as Debian's native libadplug does, sample for sample.
#
# Run it from anywhere, after the native build (for bbstro-content, which
# compiles our tune) and scripts/build-web.sh (which installs emscripten):
#
#   bash tests/web/adplug_web_test.sh [MODULE.hsc ...]
#
# With no module given it plays our tune, compiled from assets/tune.txt by
# the native build's bbstro-content, and the night-harbor example board's
# module. Environment: BBSTRO_BUILD, the native build folder (default build);
# SECONDS_PLAYED, how long to render (default 10); NODE, the node to run the
# web build with (default node on PATH).
#
# tests/web/hsc_render.cpp is built natively against libadplug-dev and with
# emcc against build-web/adplug, and run under node; both write 16-bit stereo
# PCM at 49,716 Hz, which must be equal byte for byte (and not silent). The
# wasm's size and the render times, native and in node, are printed.
# Exits 0 when all modules match, 1 on a mismatch or a fault, 77 (skipped)
# when emcc, node or the web build is missing (BBSTRO_WEB_BUILD, default
# build-web: tests/web/web_test.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
. tests/web/web_test.sh
build=$native
seconds=${SECONDS_PLAYED:-10}
out=$web/test
rate=49716

need_web_build

# emscripten's JavaScript optimiser (at -O1 and above) needs Debian's node
# modules, which a newer node does not look for by itself.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

bash scripts/build-web.sh --no-install >/dev/null
mkdir -p "$out"

ms_now() { date +%s%N | cut -c1-13; }

# Rebuilds target from the source when either it or one of the libraries is newer.
stale() {
  local target=$1; shift
  [ -f "$target" ] || return 0
  for dep in "$@"; do [ "$dep" -nt "$target" ] && return 0; done
  return 1
}

source_file=tests/web/hsc_render.cpp
web_lib="$web/adplug/libadplug-web.a"
warnings=(-Wall -Wextra -Wpedantic -Wshadow -Werror)

native=$out/hsc_render-native
if stale "$native" "$source_file"; then
  # shellcheck disable=SC2046
  c++ -std=c++20 -O2 "${warnings[@]}" "$source_file" -o "$native" $(pkg-config --cflags --libs adplug)
fi
web_render=$out/hsc_render.js
if stale "$web_render" "$source_file" "$web_lib"; then
  # Node 20 cannot load the 3.1.6 runtime's wasm asynchronously: compile it
  # synchronously. NODERAWFS gives the program the real file system.
  em++ -std=c++20 -O2 -fexceptions "${warnings[@]}" \
    -isystem "$web/adplug/include" -isystem "$web/adplug/include/libbinio" \
    "$source_file" "$web_lib" -o "$web_render" \
    -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node
fi
wasm=$out/hsc_render.wasm
echo "wasm: $(stat -c %s "$wasm") bytes ($(gzip -9 -c "$wasm" | wc -c) gzipped), $wasm"

modules=("$@")
if [ "${#modules[@]}" -eq 0 ]; then
  content=$build/tools/bbstro-content
  [ -x "$content" ] || { echo "FAIL: $content is missing: build the native tree first (cmake --build $build)"; exit 1; }
  "$content" tune assets/tune.txt "$out/tune.hsc" >/dev/null
  modules=("$out/tune.hsc" examples/boards/night-harbor/music.hsc)
fi

expected_bytes=$(awk -v s="$seconds" -v r="$rate" 'BEGIN { printf "%d", int(s * r) * 4 }')
status=0
for module in "${modules[@]}"; do
  name=$(basename "$(dirname "$module")")-$(basename "$module" .hsc)
  t0=$(ms_now)
  native_says=$("$native" "$module" "$seconds" "$out/$name.native.pcm")
  t1=$(ms_now)
  web_says=$("$node" "$web_render" "$module" "$seconds" "$out/$name.web.pcm")
  t2=$(ms_now)
  echo "$module: ${seconds} s at $rate Hz"
  echo "  native: ${native_says#* in }, $((t1 - t0)) ms with start-up"
  echo "  node:   ${web_says#* in }, $((t2 - t1)) ms with start-up"
  size=$(stat -c %s "$out/$name.native.pcm")
  if [ "$size" -ne "$expected_bytes" ]; then
    echo "  FAIL: native PCM is $size bytes, not $expected_bytes"; status=1; continue
  fi
  if [ "$(tr -d '\000' <"$out/$name.native.pcm" | head -c 1 | wc -c)" -eq 0 ]; then
    echo "  FAIL: native PCM is silent"; status=1; continue
  fi
  if difference=$(cmp "$out/$name.native.pcm" "$out/$name.web.pcm" 2>&1); then
    echo "  same PCM, $size bytes"
  else
    # "A B differ: byte N, line L" or "cmp: EOF on B after byte N".
    byte=$(sed -n 's/.*byte \([0-9]*\).*/\1/p' <<<"$difference")
    where=""
    [ -n "$byte" ] && where=" from stereo sample $(( (byte - 1) / 4 )) ($(awk -v b="$byte" -v r="$rate" 'BEGIN { printf "%.3f", int((b - 1) / 4) / r }') s) on"
    echo "  FAIL: the web build's PCM differs from the native one$where: ${difference%, line *}"; status=1
  fi
done
exit "$status"
