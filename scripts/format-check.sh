#!/usr/bin/env bash
# Prints the C++ files that clang-format (.clang-format at the top of the
# tree) would change, one a line, and with --count the number of lines it
# would change in each. Changes nothing; exits 0 when no file differs, 1 when
# one does, and 77 (a skip, for ctest's Style.TreeFollowsClangFormat) when
# clang-format is missing or, without FILE arguments, the tree is no git
# checkout to list the files of.
#
#   bash scripts/format-check.sh            the files that differ
#   bash scripts/format-check.sh --count    the same, each with its count, and the total
#   bash scripts/format-check.sh FILE...    only those files
#
# CLANG_FORMAT names the program (default clang-format, Debian's clang 14).
set -euo pipefail
cd "$(dirname "$0")/.."

count=false
if [[ ${1:-} == --count ]]; then
  count=true
  shift
fi
format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null; then
  echo "format-check.sh: $format not found (apt-get install clang-format)" >&2
  exit 77
fi

if (($# > 0)); then
  files=("$@")
elif ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "format-check.sh: $(pwd) is no git checkout: name the files" >&2
  exit 77
else
  mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tools/*.cpp' 'tools/*.h' \
    'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
fi

differ=0
total=0
for f in "${files[@]}"; do
  # The lines of the file that the formatted text does not keep.
  changed=$("$format" --style=file "$f" | diff -- "$f" - | grep -c '^<' || true)
  if ((changed > 0)); then
    differ=$((differ + 1))
    total=$((total + changed))
    if $count; then
      printf '%6d %s\n' "$changed" "$f"
    else
      printf '%s\n' "$f"
    fi
  fi
done
if $count; then
  lines=$(cat -- "${files[@]}" | wc -l)
  printf '%d of %d files differ: %d of %d lines would change\n' "$differ" "${#files[@]}" "$total" "$lines"
fi
((differ == 0))
