#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz tree for a set time each, up to JOBS
# at once: fuzz.sh BUILD_DIR SECONDS JOBS. Each input gets at most a second
# (-timeout) and 64 MB of allocation (-malloc_limit_mb); the rss limit leaves
# room for ASan's shadow and quarantine. The corpus grows in BUILD_DIR/corpus,
# seeded from tests/fuzz/corpus/<target>; a finding fails the run, its input
# left in BUILD_DIR/findings and the end of its log printed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build directory}
seconds=${2:-45}
jobs=${3:-$(nproc)}
mkdir -p "$build/findings"

fuzz_one() {
  local target=$1 build=$2 seconds=$3
  local name
  name=$(basename "$target")
  local corpus=$build/corpus/$name
  mkdir -p "$corpus"
  local seeds=()
  [ -d "tests/fuzz/corpus/$name" ] && seeds=("tests/fuzz/corpus/$name")
  if "$target" -max_total_time="$seconds" -timeout=1 -malloc_limit_mb=64 -rss_limit_mb=2048 \
    -artifact_prefix="$build/findings/$name-" "$corpus" "${seeds[@]}" >"$build/$name.log" 2>&1; then
    echo "$name: $(grep -E "^Done [0-9]+ runs" "$build/$name.log" | tail -1)"
  else
    echo "$name: FINDING"
    tail -40 "$build/$name.log"
    return 1
  fi
}
export -f fuzz_one

targets=()
for target in "$build"/tests/fuzz/*_fuzz; do
  [ -x "$target" ] && targets+=("$target")
done
echo "fuzzing ${#targets[@]} targets for $seconds s each, $jobs at once"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$@"' _ {} "$build" "$seconds"
