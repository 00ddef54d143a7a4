#!/usr/bin/env bash
# cmake --install into a scratch DESTDIR, then the installed tree as a
# desktop sees it: the programs (and that the installed capture tool runs),
# the menu entry, the icon at every size, the manual pages, the copyright.
# usage: install_tree_test.sh BUILD_DIR SCRATCH ICON_SIZE...
set -u
build=$1 scratch=$2
shift 2
sizes=("$@")
faults=0
fault() { echo "FAULT: $*"; faults=$((faults + 1)); }

rm -rf "$scratch"
mkdir -p "$scratch"
DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; echo "FAULT: cmake --install failed"; exit 1; }
root=$scratch/root/usr

for program in bbstro bbstro-capture; do
  [ -x "$root/bin/$program" ] || fault "$program is not installed as an executable in bin"
done

# The installed capture tool runs the show on its own (everything it needs
# is inside it): one second of machine time is 71 retraces.
(cd "$scratch" && "$root/bin/bbstro-capture" --seconds 1 --out "$scratch/capture" >/dev/null 2>"$scratch/capture.err")
status=$?
[ "$status" -eq 124 ] || fault "installed bbstro-capture --seconds 1 gave status $status: $(cat "$scratch/capture.err")"
lines=$(wc -l <"$scratch/capture/trace.jsonl" 2>/dev/null || echo 0)
[ "$lines" -eq 71 ] || fault "the installed capture tool wrote $lines trace lines, not 71"

# The menu entry: valid, starting the installed program, with the icon's name.
desktop=$root/share/applications/bbstro.desktop
if [ -f "$desktop" ]; then
  if command -v desktop-file-validate >/dev/null; then
    out=$(desktop-file-validate "$desktop" 2>&1) || fault "desktop-file-validate: $out"
    [ -z "$out" ] || fault "desktop-file-validate: $out"
  else
    fault "desktop-file-validate is missing (package desktop-file-utils)"
  fi
  exec_line=$(sed -n 's/^Exec=//p' "$desktop")
  [ -x "$root/bin/${exec_line%% *}" ] || fault "the menu entry starts '$exec_line', which is not installed in bin"
  icon_name=$(sed -n 's/^Icon=//p' "$desktop")
  grep -qx 'Terminal=false' "$desktop" || fault "the menu entry would open a terminal"
  # The window's class (the program's name), so that docks match the window to the entry.
  grep -qx 'StartupWMClass=bbstro' "$desktop" || fault "the menu entry does not name the window class bbstro"
else
  fault "no menu entry at share/applications/bbstro.desktop"
  icon_name=bbstro
fi

# PNG width and height from the IHDR chunk, as "W H".
png_size() {
  local w h
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || { echo "not a PNG"; return; }
  read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$1")
  echo "$w $h"
}
for size in "${sizes[@]}"; do
  icon=$root/share/icons/hicolor/${size}x${size}/apps/$icon_name.png
  if [ -f "$icon" ]; then
    got=$(png_size "$icon")
    [ "$got" = "$size $size" ] || fault "$icon is $got, not $size x $size"
    # Made from the picture: many colours at every size, not a flat square.
    if command -v identify >/dev/null; then
      colours=$(identify -format %k "$icon" 2>/dev/null || echo 0)
      [ "$colours" -ge $((size < 32 ? 32 : 100)) ] || fault "$icon has only $colours colours"
    fi
  else
    fault "no icon at share/icons/hicolor/${size}x${size}/apps/$icon_name.png"
  fi
done

# The manual pages: compressed, and formatted by man without a warning.
for page in bbstro bbstro-capture; do
  file=$root/share/man/man6/$page.6.gz
  if [ -f "$file" ]; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >"$scratch/$page.txt")
    [ -z "$warnings" ] || fault "man -l $page.6.gz: $warnings"
    for section in NAME SYNOPSIS DESCRIPTION FILES "EXIT STATUS" ENVIRONMENT; do
      grep -q "^$section" "$scratch/$page.txt" || fault "$page(6) has no $section section"
    done
    grep -q '@BBSTRO_VERSION@' "$scratch/$page.txt" && fault "$page(6) still has the version placeholder"
  else
    fault "no manual page at share/man/man6/$page.6.gz"
  fi
done
grep -q -- '--video' "$scratch/bbstro-capture.txt" 2>/dev/null || fault "bbstro-capture(6) does not tell of --video"
grep -q 'Alt+Enter' "$scratch/bbstro.txt" 2>/dev/null || fault "bbstro(6) does not tell of Alt+Enter"

copyright=$root/share/doc/bbstro/copyright
[ -f "$copyright" ] || fault "no copyright file at share/doc/bbstro/copyright"
grep -q '^License: GPL-2+' "$copyright" 2>/dev/null || fault "the copyright file does not give GPL-2+"

# Nothing else: no test program, no content tool.
extra=$(cd "$root" && find . -type f | grep -v -E '^\./(bin/bbstro|bin/bbstro-capture|share/applications/bbstro\.desktop|share/icons/hicolor/[0-9]+x[0-9]+/apps/bbstro\.png|share/man/man6/bbstro(-capture)?\.6\.gz|share/doc/bbstro/(copyright|changelog\.gz))$')
[ -z "$extra" ] || fault "installed files that are not the program's: $extra"

[ "$faults" -eq 0 ] && echo "install tree: all checks passed"
[ "$faults" -eq 0 ]
