#!/usr/bin/env bash
# The window on a Wayland desktop without a GPU: weston, nested in Xvfb,
# with bbstro asked for SDL's Wayland driver. Wayland gives SDL no window
# surface there, and the window must still show the show's picture: a 4:3
# area whose pixels are the graphics show's own colours (no others, so no
# smoothing either), with weston's plain background around it.
# usage: wayland_window_test.sh BBSTRO BBSTRO_CAPTURE SCRATCH
set -u
bbstro=$1 capture=$2 scratch=$3
for tool in Xvfb weston convert import; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 77; }
done
rm -rf "$scratch"
mkdir -p "$scratch"
bbstro=$(realpath "$bbstro") capture=$(realpath "$capture") scratch=$(realpath "$scratch")
# In a sanitizer build, no leak check: the Wayland client library, libdecor
# and Mesa's GL driver keep allocations to the end that SDL cannot free
# (a bare SDL program that frees all it made reports the same), and their
# stacks end in unloaded modules that no suppression can name. The path's
# own resources are checked in the host tests (DummyVideo).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

faults=0
fault() { echo "FAULT: $*"; faults=$((faults + 1)); }
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
}
trap cleanup EXIT

# The colours of the graphics show from 4 to 40 seconds in (it runs on
# without a key), from the headless host's frames (320x200 each, the
# display's own pixels). (The capture ends at the time asked for with the
# status of a timeout.)
"$capture" --out "$scratch/capture" --seconds 40 --every 35 >"$scratch/capture.log" 2>&1
ls "$scratch"/capture/frames/*.png >/dev/null 2>&1 ||
  { echo "FAULT: bbstro-capture wrote no frames: $(tail -3 "$scratch/capture.log")"; exit 1; }
for f in "$scratch"/capture/frames/*.png; do
  n=$(basename "$f" .png)
  [ $((10#$n)) -ge 280 ] || continue
  [ "$(identify -format %wx%h "$f")" = 320x200 ] || continue
  convert "$f" -unique-colors -depth 8 txt:-
done | awk '$3 ~ /^#/ {print $3}' | sort -u >"$scratch/expected-colours"
expected=$(wc -l <"$scratch/expected-colours")
[ "$expected" -ge 64 ] || { echo "FAULT: the captured show has only $expected colours"; exit 1; }

# Xvfb on a display number of its own choosing; weston as a window in it,
# with a plain green background and no panel, so that bbstro's window is
# all that is not green.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display-number" >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$scratch/display-number" ] && break; sleep 0.1; done
[ -s "$scratch/display-number" ] || { echo "FAULT: Xvfb did not start: $(cat "$scratch/xvfb.log")"; exit 1; }
x_display=:$(head -1 "$scratch/display-number")

# Wayland's runtime folder must be private to its user.
runtime=$scratch/runtime
mkdir -m 0700 "$runtime"
cat >"$scratch/weston.ini" <<'INI'
[core]
idle-time=0
[shell]
background-color=0xff00ff00
panel-position=none
locking=false
INI
DISPLAY=$x_display XDG_RUNTIME_DIR=$runtime weston --backend=x11-backend.so --width=1024 --height=768 \
  --socket=bbstro-test --config="$scratch/weston.ini" --idle-time=0 >"$scratch/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$runtime/bbstro-test" ] && break; sleep 0.1; done
[ -S "$runtime/bbstro-test" ] || { echo "FAULT: weston did not start: $(tail -5 "$scratch/weston.log")"; exit 1; }
sleep 1  # weston's shell draws the background

cd "$scratch"
env -u DISPLAY WAYLAND_DISPLAY=bbstro-test XDG_RUNTIME_DIR="$runtime" SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy \
  BBSTRO_PACING_REPORT="$scratch/pacing" "$bbstro" >bbstro.out 2>bbstro.err &
bbstro_pid=$!
# Looks at weston's desktop once; sets look to what is wrong, or empty.
look_at_window() {
  look=""
  DISPLAY=$x_display import -window root shot.png || { look="no screenshot"; return; }
  # bbstro's window: what is not weston's green, less weston's pointer
  # (under 25 pixels wide, wherever it is): the area that a 25x25 square
  # fits in everywhere, grown back by 12 pixels each way.
  read -r w h x y < <(convert shot.png -fill white +opaque '#00FF00' -fill black -opaque '#00FF00' \
    -morphology Erode Square:12 -bordercolor black -border 1 -format '%@' info: 2>/dev/null | tr 'x+' '  ')
  if [ -z "${w:-}" ] || [ "$w" -ge 1000 ] || [ "$w" -lt 296 ]; then
    look="no window on weston's desktop (non-background area ${w:-?}x${h:-?})"
    return
  fi
  w=$((w + 24)) h=$((h + 24)) x=$((x - 12)) y=$((y - 12))
  [ $((w * 3 - h * 4)) -ge -4 ] && [ $((w * 3 - h * 4)) -le 4 ] || { look="the picture is ${w}x${h}, not 4:3"; return; }
  # Every pixel one of the show's colours (weston's pointer may cover a few).
  convert shot.png -crop "${w}x${h}+$((x - 1))+$((y - 1))" +repage -depth 8 -format %c histogram:info:- |
    awk -v expected="$scratch/expected-colours" '
      BEGIN { while ((getline c <expected) > 0) want[toupper(c)] = 1 }
      { n = $1 + 0; total += n; colours++
        for (i = 2; i <= NF; ++i) if ($i ~ /^#/) { c = toupper(substr($i, 1, 7)); break }
        if (c in want) { shown += n; if (n > top) top = n } }
      END { printf "%d %d %d %d\n", total, shown, colours, top }' >histogram-summary
  read -r total shown colours top <histogram-summary
  if [ "$total" -eq 0 ] || [ $((shown * 100)) -lt $((total * 99)) ]; then
    look="only $shown of $total window pixels have the show's colours"
  elif [ "$colours" -lt 64 ]; then
    look="the window shows only $colours colours"
  elif [ $((top * 2)) -ge "$total" ]; then
    look="one colour covers $top of $total window pixels"
  fi
  seen="window ${w}x${h} at ($((x - 1)), $((y - 1))) on weston: $shown of $total pixels in the show's colours, $colours colours"
}

# The window shows the picture within 25 s (a loaded machine, a sanitizer
# build), from 3 s on when the graphics show is under way.
sleep 3
look="not looked at"
for _ in $(seq 22); do
  if ! kill -0 "$bbstro_pid" 2>/dev/null; then
    wait "$bbstro_pid"
    echo "FAULT: bbstro ended with status $? before its window showed the picture: $(cat bbstro.err)"
    exit 1
  fi
  look_at_window
  [ -z "$look" ] && break
  sleep 1
done
[ -z "$look" ] || fault "$look; see $scratch/shot.png"

kill -TERM "$bbstro_pid"
for _ in $(seq 100); do kill -0 "$bbstro_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$bbstro_pid" 2>/dev/null && { fault "SIGTERM did not end bbstro in 10 s"; kill -9 "$bbstro_pid"; }
wait "$bbstro_pid"
status=$?
[ "$status" -eq 143 ] || fault "SIGTERM gave status $status: $(cat bbstro.err)"
path=$(awk '$1 == "window_path" {print $2}' pacing 2>/dev/null)
[ "$path" = framebuffer ] || fault "the window path is '$path', not framebuffer"
[ -z "$look" ] && echo "$seen, path $path"

[ "$faults" -eq 0 ] && echo "wayland window: all checks passed"
[ "$faults" -eq 0 ]
