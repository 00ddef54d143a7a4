#!/usr/bin/env bash
# The window as a desktop shows it, under Xvfb with a window manager that
# does full screen (openbox): its title, its icon, its first size on two
# desktop sizes, Alt+Enter to full screen and back with the mouse pointer
# hidden only in full screen.
# usage: window_test.sh BBSTRO POINTER_PROBE SCRATCH
set -u
bbstro=$1 probe=$2 scratch=$3
for tool in xvfb-run openbox xdotool xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 77; }
done
[ -x "$probe" ] || { echo "needs the pointer probe (libxfixes-dev)"; exit 77; }
rm -rf "$scratch"
mkdir -p "$scratch"
# In a sanitizer build: the D-Bus library keeps a buffer SDL cannot free.
echo "leak:libdbus" >"$scratch/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$scratch/lsan.supp"

# One desktop: SCREEN_W SCREEN_H WANT_W WANT_H. Prints FAULT lines.
cat >"$scratch/desktop.sh" <<'SCRIPT'
set -u
bbstro=$1 probe=$2 dir=$3 screen_w=$4 screen_h=$5 want_w=$6 want_h=$7
fault() { echo "FAULT ($screen_w x $screen_h): $*"; }
# openbox runs its start-up command once it manages windows; a window mapped
# before that may never be managed.
openbox --startup "touch $dir/wm-ready" >/dev/null 2>&1 &
wm=$!
for _ in $(seq 100); do [ -e "$dir/wm-ready" ] && break; sleep 0.1; done
[ -e "$dir/wm-ready" ] || { fault "openbox did not start"; kill "$wm"; exit 0; }
cd "$dir"
SDL_AUDIODRIVER=dummy "$bbstro" >bbstro.out 2>bbstro.err &
pid=$!
# The window as it first appears on the desktop (mapped), icon and all.
win=$(timeout 20 xdotool search --sync --onlyvisible --name '^bbstro$' | head -1)
[ -n "$win" ] || { fault "no window named bbstro"; kill -9 "$pid"; kill "$wm"; exit 0; }

size() { xwininfo -id "$win" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
centre() { xwininfo -id "$win" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
                                     /Width:/ {w=$2} /Height:/ {h=$2} END {print int(x + w / 2), int(y + h / 2)}'; }
wait_size() { for _ in $(seq 50); do [ "$(size)" = "$1" ] && return 0; sleep 0.1; done; return 1; }

name=$(xprop -id "$win" _NET_WM_NAME | sed -n 's/.*= "\(.*\)"$/\1/p')
[ "$name" = bbstro ] || fault "the title is '$name', not bbstro"
# The class that the menu entry's StartupWMClass names, so docks match the two.
class=$(xprop -id "$win" WM_CLASS | sed -n 's/.*= "[^"]*", "\(.*\)"$/\1/p')
[ "$class" = bbstro ] || fault "the window class is '$class', not bbstro"
icon=$(xprop -id "$win" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | head -1)
[ "$icon" = 'Icon (64 x 64)' ] || fault "the icon is '$icon', not 64x64"
first=$(size)
[ "$first" = "${want_w}x${want_h}" ] || fault "the first size is $first, not ${want_w}x${want_h}"

read -r cx cy < <(centre)
look=$("$probe" "$cx" "$cy")
case $look in visible*) ;; *) fault "the pointer over the window is '$look' before full screen";; esac
report="title '$name', class $class, $icon, first $first, pointer $look"

xdotool windowactivate --sync "$win" >/dev/null 2>&1
xdotool key --clearmodifiers alt+Return
wait_size "${screen_w}x${screen_h}" || fault "Alt+Enter gave $(size), not full screen ${screen_w}x${screen_h}"
read -r cx cy < <(centre)
look=$("$probe" "$cx" "$cy")
case $look in hidden*) ;; *) fault "the pointer in full screen is '$look', not hidden";; esac
report="$report; full screen $(size), pointer $look"

xdotool key --clearmodifiers alt+Return
wait_size "${want_w}x${want_h}" || fault "Alt+Enter again gave $(size), not ${want_w}x${want_h}"
read -r cx cy < <(centre)
look=$("$probe" "$cx" "$cy")
case $look in visible*) ;; *) fault "the pointer is '$look' after leaving full screen";; esac
report="$report; back to $(size), pointer $look"

kill -TERM "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && { fault "SIGTERM did not end bbstro in 10 s"; kill -9 "$pid"; }
wait "$pid"
status=$?
[ "$status" -eq 143 ] || fault "SIGTERM gave status $status: $(cat bbstro.err)"
[ -e Nah ] && fault "the temporary file Nah was left behind"
echo "${screen_w}x${screen_h}: $report"
kill "$wm" 2>/dev/null
exit 0
SCRIPT

faults=0
# A 1080p desktop and a netbook's: the largest multiple of 320x240 inside.
while read -r sw sh ww wh; do
  dir=$scratch/${sw}x${sh}
  mkdir -p "$dir"
  out=$(timeout 90 xvfb-run -a -s "-screen 0 ${sw}x${sh}x24" bash "$scratch/desktop.sh" "$bbstro" "$probe" "$dir" \
        "$sw" "$sh" "$ww" "$wh" 2>&1)
  echo "$out"
  n=$(echo "$out" | grep -c '^FAULT' || true)
  faults=$((faults + n))
done <<'CASES'
1920 1080 1280 960
1024 600 640 480
CASES

[ "$faults" -eq 0 ] && echo "window: all checks passed"
[ "$faults" -eq 0 ]
