#!/usr/bin/env bash
# Checks that the web build of the show's core plays a board whose music is
# our tune as RAD, IMF or DRO as the native board build plays it: for each
# kind, bbstro-core.js runs the board's bundle under node through the
# closing's key script (tests/golden/scripts.txt), and its files must equal
# the native board build's capture of the same script byte for byte
# (trace.jsonl, console.txt, frames.txt, sound.txt, status.txt), compared by
# golden_compare as core_golden_test.sh compares our own show.
#
#   bash tests/web/board_kinds_core_test.sh
#
# The bundles and native captures are those of ctest's
# OwnBoard.EachKindOfOurTuneBuildsAndRecordsABoard, in
# $BBSTRO_BUILD/tests/ownboard/board-kinds/<kind>/ (content.bundle and
# capture/); that test is run when they are missing. Exits 0 when every kind
# matches, 1 on a mismatch (the actual files left in
# build-web/board-kinds/<kind>), 77 (skipped) when emcc, node or the web
# build is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
. tests/web/web_test.sh
out=$web/board-kinds
need_web_build

bash scripts/build-web.sh --no-install >/dev/null
cmake --build "$native" --target golden_compare bbstro_test_modules >/dev/null
compare=$native/tests/golden/golden_compare
core=$web/core/bbstro-core.js
kinds_dir=$native/tests/ownboard/board-kinds
kinds=(rad imf dro)

made=1
for kind in "${kinds[@]}"; do
  [ -f "$kinds_dir/$kind/content.bundle" ] && [ -f "$kinds_dir/$kind/capture/sound.txt" ] || made=0
done
if [ "$made" -eq 0 ]; then
  ctest --test-dir "$native" -R '^OwnBoard\.EachKindOfOurTuneBuildsAndRecordsABoard$' --output-on-failure >/dev/null ||
    { echo "FAIL: the native board builds of each kind could not be made"; exit 1; }
fi

read -r _ seconds keys < <(grep '^closing ' tests/golden/scripts.txt)
[ -n "$seconds" ] || { echo "FAIL: no closing script in tests/golden/scripts.txt"; exit 1; }
status=0
for kind in "${kinds[@]}"; do
  actual=$out/$kind
  rm -rf "$actual" && mkdir -p "$actual/dos"
  args=(--content "$kinds_dir/$kind/content.bundle" --out "$actual" --seconds "$seconds")
  for key in $keys; do args+=(--key "$key"); done
  code=0
  # The show writes its temporary module file into the current folder.
  (cd "$actual/dos" && "$node" "$core" "${args[@]}") 2>"$actual/stderr.txt" || code=$?
  echo "$code" >"$actual/status.txt"
  if report=$("$compare" "$kinds_dir/$kind/capture" "$actual"); then
    echo "ok   $kind: $(wc -l <"$actual/frames.txt") frames, $(sed -n 's/^samples //p' "$actual/sound.txt") samples," \
      "sound $(sed -n 's/^fnv1a64 //p' "$actual/sound.txt"), status $code"
  else
    status=1
    echo "FAIL $kind: the web core's run differs from the native board build's"
    sed 's/^/  /' <<<"$report"
    [ -s "$actual/stderr.txt" ] && sed 's/^/  node: /' "$actual/stderr.txt" | head -5
    echo "  the actual files are in $actual"
  fi
done
exit "$status"
