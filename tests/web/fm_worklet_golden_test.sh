#!/usr/bin/env bash
# Checks that the page's FM chip on the audio thread (web/js/fm_worklet.js
# with the chip's own fm.wasm) sounds as the show's own chip: the web core
# runs a golden key script under node, on virtual time, writing its FM
# writes beside its recording (bbstro-core.js --fm-writes); its sound.txt must
# be the golden one (so its audio.wav is the golden sound); then the worklet
# processor, under node with a stand-in AudioWorkletGlobalScope, is fed those
# writes as the page feeds it (tests/web/fm_worklet_run.mjs) and must play
# audio.wav sample for sample with nothing late, and go on without a gap
# through a main thread held 500 ms (one shift, nothing late) and 200 ms (the
# stall's writes late and counted); and the page's schedule form (sound.js
# rendering the writes on the main thread through the same fm.wasm,
# tests/web/fm_schedule_run.mjs) must schedule audio.wav sample for sample,
# and from a phase's register image start at that phase's sample.
#
#   bash tests/web/fm_worklet_golden_test.sh [SCRIPT]     (default chatter)
#
# Exits 0 when all match, 1 on a mismatch, 77 (skipped) when emcc, node or the
# web build is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
. tests/web/web_test.sh
need_web_build
bash scripts/build-web.sh --no-install >/dev/null

name=${1:-chatter}
line=$(grep -v '^ *#' tests/golden/scripts.txt | awk -v n="$name" '$1 == n')
[ -n "$line" ] || { echo "FAIL: no key script $name in tests/golden/scripts.txt"; exit 1; }
read -r _ seconds keys <<<"$line"
out=$web/fm-worklet/$name
rm -rf "$out" && mkdir -p "$out/dos"
args=(--content "$web/core/content.bundle" --fm-writes "$out/writes.f64" --out "$out" --seconds "$seconds")
for key in $keys; do args+=(--key "$key"); done
(cd "$out/dos" && "$node" "$web/core/bbstro-core.js" "${args[@]}") >/dev/null 2>"$out/stderr.txt" || true
if ! cmp -s "$out/sound.txt" "tests/golden/$name/sound.txt"; then
  echo "FAIL $name: the core's sound is not the golden one (see $out)"
  exit 1
fi
echo "ok   $name: the core's sound is the golden sound, $(($(stat -c %s "$out/writes.f64") / 24)) FM writes"
status=0
for case in steady stall catchup; do
  "$node" tests/web/fm_worklet_run.mjs "$web/core/fm.wasm" "$out/writes.f64" "$out/audio.wav" "$case" || status=1
done
for case in run phase; do
  "$node" tests/web/fm_schedule_run.mjs "$web/core/fm.wasm" "$out/writes.f64" "$out/audio.wav" "$case" || status=1
done
exit "$status"
