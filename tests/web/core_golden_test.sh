#!/usr/bin/env bash
# Checks that the web build of the show's core plays the show as the native
# build does: for each golden key script, bbstro-core.js runs the whole show
# under node on virtual time, and its files must equal tests/golden/<script>/
# byte for byte (trace.jsonl, console.txt, frames.txt = a hash of every
# retrace's picture, sound.txt = the samples and a hash of audio.wav,
# status.txt = the exit status).
#
# Run it from anywhere, after scripts/build-web.sh has run once (it installs
# emscripten and fetches AdPlug's sources; this script builds again only what
# changed, with --no-install):
#
#   bash tests/web/core_golden_test.sh [SCRIPT ...]
#
# With no script named it runs them all. The key scripts (keys and time
# limits) are read from tests/golden/scripts.txt, which the native golden
# test runs too, and the files are compared by the native build's
# golden_compare (tests/golden/golden_files.h), as the native test compares
# them. Environment: BBSTRO_BUILD, the native build folder whose content
# tools make the blocks and which has golden_compare (default build);
# BBSTRO_WEB_BUILD, the web build (default build-web); NODE, the node to run
# with (default node on PATH). The scripts run side by side, a node process
# each: about 7 s on an idle machine once the build is up to date (the
# longest script, graphics, alone takes 6 s, most of it hashing every
# frame's pixels).
#
# Exits 0 when every script matches, 1 on a mismatch (naming the file and its
# first differing line, the actual files left in build-web/golden/<script>),
# 77 (skipped) when emcc, node or the web build is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
. tests/web/web_test.sh
out=$web/golden
need_web_build

bash scripts/build-web.sh --no-install >/dev/null
cmake --build "$native" --target golden_compare >/dev/null
compare=$native/tests/golden/golden_compare
core=$web/core/bbstro-core.js
# The show's content: the bundle the build made, which the pages carry.
bundle=$web/core/content.bundle

# The scripts, one a line: "name seconds key...".
table=$(grep -v '^ *#' tests/golden/scripts.txt | grep -v '^ *$')
[ -n "$table" ] || { echo "FAIL: cannot read the key scripts from tests/golden/scripts.txt"; exit 1; }

ms_now() { date +%s%N | cut -c1-13; }

# Runs one script into $out/<name> and writes its verdict into
# $out/<name>.verdict (the scripts run side by side, their verdicts are
# printed in the table's order). Returns 1 on a mismatch.
check_script() {
  local name=$1 seconds=$2 keys=$3
  local golden=tests/golden/$name actual=$out/$name
  local verdict=$out/$name.verdict
  rm -rf "$actual" && mkdir -p "$actual/dos"
  local args=(--content "$bundle" --out "$actual" --seconds "$seconds")
  for key in $keys; do args+=(--key "$key"); done
  local t0 t1 code=0 failed=0
  t0=$(ms_now)
  # The show writes its temporary module file into the current folder.
  (cd "$actual/dos" && "$node" "$core" "${args[@]}") 2>"$actual/stderr.txt" || code=$?
  t1=$(ms_now)
  echo "$code" >"$actual/status.txt"
  : >"$verdict"
  local report
  report=$("$compare" "$golden" "$actual") || failed=1
  if [ "$failed" -eq 0 ]; then
    echo "ok   $name: $(wc -l <"$actual/frames.txt") frames, $(sed -n 's/^samples //p' "$actual/sound.txt") samples, status $code, $((t1 - t0)) ms in node" >>"$verdict"
    return 0
  fi
  echo "FAIL $name (${args[*]:2})" >>"$verdict"
  sed 's/^/  /' <<<"$report" >>"$verdict"
  [ -s "$actual/stderr.txt" ] && sed 's/^/  node: /' "$actual/stderr.txt" | head -5 >>"$verdict"
  echo "  the actual files are in $actual" >>"$verdict"
  return 1
}

wanted=("$@")
names=()
pids=()
while read -r name seconds keys; do
  if [ "${#wanted[@]}" -gt 0 ] && ! printf '%s\n' "${wanted[@]}" | grep -qx "$name"; then continue; fi
  check_script "$name" "$seconds" "$keys" &
  names+=("$name")
  pids+=($!)
done <<<"$table"
[ "${#names[@]}" -gt 0 ] || { echo "FAIL: no key script named ${wanted[*]}"; exit 1; }
status=0
for i in "${!names[@]}"; do
  wait "${pids[$i]}" || status=1
  cat "$out/${names[$i]}.verdict"
done
exit "$status"
