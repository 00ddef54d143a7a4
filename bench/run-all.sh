#!/usr/bin/env bash
# bbstro's performance figures in one go, each printed beside its goal:
#   - AdPlug's FM emulator alone and headless captures of a minute
#     (bench_capture);
#   - bbstro-capture's peak memory and wall time for a minute with sound;
#   - the web page (bench/web_bench.py, when build-web/bbstro.html and
#     Chromium are there): its size, its first frame, and a minute in
#     headless Chromium: frames, retraces, sound gaps, the show's share of
#     the main thread, the renderer's and GPU process's share of a core;
#     beside it the floor of that last figure, bare pages that only redraw
#     (bench/web_floor.py), and the sound while the main thread is held by
#     other work (bench/web_busy_bench.py, in both of the sound's forms);
#   - the board maker (bench/maker_bench.py, when build-web/bbstro-maker.html
#     is there): its size, the time from its last file (a 640x480 picture)
#     to the preview's first frame, and its save;
#   - the board maker's core under node (bench/maker_core_bench.js, when
#     build-web/core/maker is built): its size, and the time from a picture's
#     bytes to its block;
#   - bbstro in a window under Xvfb for a little over a minute: processor
#     share in the graphics show, its fade out, the text screen and the
#     closing, and in the graphics show and the text screen everything but
#     the FM emulator (timed inside bbstro) beside a bare sleeper at the
#     retrace rate, and the wake-ups a second of the process; pacing of the
#     retraces and the sound; start-up; peak memory.
# Figures that miss their goal are marked MISSED; the script itself only
# fails when it cannot run (no build, no Xvfb), never on a figure.
#
# usage: bench/run-all.sh [BUILD_DIR] [--smoke]
#   BUILD_DIR  the build folder (default: build)
#   --smoke    short phases, one pass of each benchmark: for CI, where the
#              figures are only printed
# BBSTRO_BENCH_SCREEN=WxHxD runs Xvfb with that screen (xvfb-run's default is
# 1280x1024x24, where the window starts at 1280x960; 800x600x24 gives 640x480).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=build
smoke=0
inside=0
for arg in "$@"; do
  case "$arg" in
    --smoke) smoke=1 ;;
    --inside-xvfb) inside=1 ;;
    *) build=$arg ;;
  esac
done
build=$(cd "$build" 2>/dev/null && pwd) || { echo "run-all: no build folder $build" >&2; exit 2; }
for program in bbstro bbstro-capture bench/bench_capture bench/wake_floor; do
  [ -x "$build/$program" ] || { echo "run-all: $build/$program is not built" >&2; exit 2; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/bbstro-perf.XXXXXX")
trap 'rm -rf "$work"' EXIT
clock_ticks=$(getconf CLK_TCK)

# figure NAME VALUE GOAL-TEXT OK(1/0)
figure() {
  local mark=ok
  [ "$4" = 1 ] || mark=MISSED
  printf '%-52s %12s   goal %-24s %s\n' "$1" "$2" "$3" "$mark"
}
# Floating-point comparison and arithmetic through awk.
calc() { awk "BEGIN { printf \"%.${2:-2}f\", $1 }"; }
holds() { awk "BEGIN { exit !($1) }" && echo 1 || echo 0; }

# --- the window, run inside Xvfb by the part below -------------------------

# Processor time (clock ticks) of every thread of a process: "comm ticks" lines.
thread_ticks() {
  local t s
  for t in /proc/"$1"/task/*; do
    read -r -a s < "$t/stat" 2>/dev/null || continue
    # Field 2, the name in parentheses, has no spaces for our threads.
    echo "${s[1]} $((s[13] + s[14]))"
  done
}
process_ticks() { local s; read -r -a s < /proc/"$1"/stat 2>/dev/null || return 1; echo $((s[13] + s[14])); }
now_ns() { date +%s%N; }

# The X server of this display (xvfb-run's Xvfb), whose share is reported
# beside bbstro's: on the X RENDER path it does the window's scaling.
x_server_pid() { pgrep -n -f "^Xvfb ${DISPLAY:-none}( |\$)" || pgrep -n Xvfb; }

# wakes PID: "all main audio ns" for a process: its threads' context
# switches (voluntary + not: each is a wake-up of a thread that slept or
# was put aside), those of its main thread and of SDL's audio thread, and
# the processor time of all its threads in ns (schedstat).
wakes() {
  local t n v ns
  for t in /proc/"$1"/task/*; do
    n=$(cat "$t/comm" 2>/dev/null) || continue
    v=$(awk '/^voluntary_ctxt_switches|^nonvoluntary_ctxt_switches/ { n += $2 } END { print n + 0 }' "$t/status" 2>/dev/null)
    read -r ns _ < "$t/schedstat" 2>/dev/null || ns=0
    echo "${t##*/} $n ${v:-0} $ns"
  done | awk -v main="$1" '{ all += $3; ns += $4 } $1 == main { m += $3 } $2 ~ /SDLAudio/ { a += $3 } END { printf "%.0f %.0f %.0f %.0f\n", all, m, a, ns }'
}

# share PID FLOOR_PID SECONDS: over SECONDS, the process's share of one
# core as a percent, the audio thread's share and the X server's; then the
# wake-ups a second of the process, of its main thread and of its audio
# thread; its processor time in ns (schedstat); the bare sleeper's share
# and wake-ups a second; and the span's ends on CLOCK_REALTIME (ns), for the
# emulator's own processor time that bbstro reports (fm_cpu_at).
share() {
  local pid=$1 floor=$2 seconds=$3 a b t0 t1 audio_a audio_b x x_a=0 x_b=0
  local w0 m0 au0 ns0 w1 m1 au1 ns1 fw0 fns0 fw1 fns1
  x=$(x_server_pid)
  [ -n "$x" ] && x_a=$(process_ticks "$x")
  a=$(process_ticks "$pid"); audio_a=$(thread_ticks "$pid" | awk '/SDLAudio/ { n += $2 } END { print n + 0 }')
  read -r w0 m0 au0 ns0 < <(wakes "$pid")
  read -r fw0 _ _ fns0 < <(wakes "$floor")
  t0=$(now_ns)
  sleep "$seconds"
  t1=$(now_ns)
  read -r w1 m1 au1 ns1 < <(wakes "$pid")
  read -r fw1 _ _ fns1 < <(wakes "$floor")
  b=$(process_ticks "$pid"); audio_b=$(thread_ticks "$pid" | awk '/SDLAudio/ { n += $2 } END { print n + 0 }')
  [ -n "$x" ] && x_b=$(process_ticks "$x")
  local span="(($t1 - $t0) / 1e9)"
  echo "$(calc "100 * ($b - $a) / $clock_ticks / $span") $(calc "100 * ($audio_b - $audio_a) / $clock_ticks / $span") $(calc "100 * ($x_b - $x_a) / $clock_ticks / $span")" \
    "$(calc "($w1 - $w0) / $span" 1) $(calc "($m1 - $m0) / $span" 1) $(calc "($au1 - $au0) / $span" 1) $((ns1 - ns0))" \
    "$(calc "100 * ($fns1 - $fns0) / 1e9 / $span" 3) $(calc "($fw1 - $fw0) / $span" 1) $t0 $t1"
}

window_run() {
  local graphics_s=30 text_s=25 closing_s=10
  if [ "$smoke" = 1 ]; then graphics_s=4; text_s=4; closing_s=8; fi
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null BBSTRO_PACING_REPORT="$work/pacing.txt"
  cd "$work" || exit 2
  local start pid wid floor_pid
  # A bare sleeper at the retrace rate beside bbstro, for as long as the
  # show runs: the lateness any thread gets from this machine.
  "$build/bench/wake_floor" "$((graphics_s + text_s + closing_s + 8))" > "$work/floor.txt" 2>&1 &
  floor_pid=$!
  start=$(now_ns)
  "$build/bbstro" > "$work/window.out" 2>&1 &
  pid=$!
  wid=$(timeout 10 xdotool search --sync --name '^bbstro$' | head -1)
  [ -n "$wid" ] || { echo "run-all: the window did not appear" >&2; kill "$pid"; exit 2; }
  # The fade in is over after about two seconds.
  sleep 3
  local graphics_rest text_rest
  read -r graphics audio_graphics x_graphics graphics_rest < <(share "$pid" "$floor_pid" "$graphics_s")
  xdotool key --window "$wid" space
  read -r fade _ < <(share "$pid" "$floor_pid" 2)
  sleep 1
  read -r text audio_text x_text text_rest < <(share "$pid" "$floor_pid" "$text_s")
  local hwm
  hwm=$(awk '/VmHWM/ { print $2 }' /proc/"$pid"/status)
  xdotool key --window "$wid" space
  # The closing: the music's fade, the typed credit line and its pauses, the
  # last quarter second; the program ends by itself.
  local a t0 b
  a=$(process_ticks "$pid"); t0=$(now_ns)
  local waited=0 last=$a
  while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt $((closing_s * 10)) ]; do
    last=$(process_ticks "$pid" 2>/dev/null || echo "$last")
    sleep 0.1; waited=$((waited + 1))
  done
  b=$last
  local closing
  closing=$(calc "100 * ($b - $a) / $clock_ticks / (($(now_ns) - $t0) / 1e9)")
  kill -0 "$pid" 2>/dev/null && kill "$pid"
  wait "$pid"
  local status=$?
  echo "window_status $status"
  echo "start_ns $start"
  echo "graphics_pct $graphics"
  echo "graphics_audio_pct $audio_graphics"
  echo "graphics_x_pct $x_graphics"
  echo "fade_pct $fade"
  echo "text_pct $text"
  echo "text_audio_pct $audio_text"
  echo "text_x_pct $x_text"
  # wakes a second (process, main, audio), processor ns, the floor's share
  # and wakes a second, the span on CLOCK_REALTIME
  echo "graphics_rest $graphics_rest"
  echo "text_rest $text_rest"
  echo "closing_pct $closing"
  echo "peak_rss_kb $hwm"
  cat "$work/pacing.txt" 2>/dev/null
  wait "$floor_pid"
  sed 's/^/floor_/' "$work/floor.txt"
}

if [ "$inside" = 1 ]; then
  window_run
  exit 0
fi

# --- headless figures --------------------------------------------------------

echo "bbstro performance, $(nproc) processors reported, build $build"
echo "machine: $(awk -F: '/model name/ { print $2; exit }' /proc/cpuinfo | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo

min_time=2
[ "$smoke" = 1 ] && min_time=0.1
"$build/bench/bench_capture" --benchmark_min_time="$min_time" > "$work/capture.txt" 2>/dev/null
counter() { grep "^$1" "$work/capture.txt" | grep -o "$2=[0-9.e+-]*" | head -1 | cut -d= -f2; }
millis() { grep "^$1" "$work/capture.txt" | awk '{ print $2 }' | head -1; }
synth_pct=$(counter BM_SynthesisMinute core_pct)
synth_cpu_pct=$(counter BM_SynthesisMinute cpu_core_pct)
synth_ns=$(counter BM_SynthesisMinute ns_per_sample)
synth_s=$(counter BM_CaptureMinuteSound synthesis_s)
sound_ms=$(millis BM_CaptureMinuteSound)
sound_ratio=$(counter BM_CaptureMinuteSound x_synthesis)
frames_x=$(counter BM_CaptureMinuteEveryFrame x_real_time)

echo "== headless (bench/bench_capture, $build/bbstro-capture)"
figure "FM emulator alone, share of one core in real time" "$(calc "${synth_pct:-0}")%" "(the floor)" 1
figure "  by its processor time ($(calc "${synth_ns:-0}" 0) ns a sample)" "$(calc "${synth_cpu_pct:-0}")%" "(the floor)" 1
figure "capture, 60 s with sound, no frames (wall)" "${sound_ms:-?} ms" "< 2000 ms" "$(holds "${sound_ms:-1e9} < 2000")"
figure "  against the synthesis alone ($(calc "1000 * ${synth_s:-0}" 0) ms)" "$(calc "${sound_ratio:-0}")x" "<= 1.3x" "$(holds "${sound_ratio:-1e9} <= 1.3")"
figure "capture, 60 s with every frame as PNG" "$(calc "${frames_x:-0}" 1)x" ">= 20x" "$(holds "${frames_x:-0} >= 20")"

cd "$work" || exit 2
/usr/bin/time -f "%e %M" -o "$work/capture-time.txt" "$build/bbstro-capture" --out "$work/capture" --seconds 60 > /dev/null 2>&1
read -r capture_wall capture_rss < <(tail -1 "$work/capture-time.txt")
figure "bbstro-capture --seconds 60: wall time" "${capture_wall}s" "< 2 s" "$(holds "$capture_wall < 2")"
figure "bbstro-capture --seconds 60: peak resident" "$((capture_rss / 1024)) MB" "< 30 MB" "$(holds "$capture_rss < 30 * 1024")"
echo

# --- the web page -------------------------------------------------------------

root=$(cd "$here/.." && pwd)
if [ ! -f "$root/build-web/bbstro.html" ]; then
  echo "== the web page: skipped (no build-web/bbstro.html; bash scripts/build-web.sh builds it)"
elif ! command -v chromium > /dev/null || ! command -v chromedriver > /dev/null || [ ! -x /usr/bin/python3 ]; then
  echo "== the web page: skipped (chromium, chromium-driver or /usr/bin/python3 is missing)"
else
  /usr/bin/python3 "$here/web_bench.py" $([ "$smoke" = 1 ] && echo --smoke) ||
    echo "run-all: bench/web_bench.py did not run through"
  /usr/bin/python3 "$here/web_floor.py" $([ "$smoke" = 1 ] && echo --smoke) ||
    echo "run-all: bench/web_floor.py did not run through"
  # The sound while the main thread is held, after a restart: the FM chip
  # on the audio thread through blocks of 150 ms and 500 ms once a second,
  # and the schedule form (no AudioWorklet) with a block it rides out and
  # one just past its lead.
  busy_s=$([ "$smoke" = 1 ] && echo 4 || echo 10)
  /usr/bin/python3 "$here/web_busy_bench.py" --restart --seconds "$busy_s" 150 500 ||
    echo "run-all: bench/web_busy_bench.py did not run through"
  /usr/bin/python3 "$here/web_busy_bench.py" --schedule --restart --seconds "$busy_s" 150 220 ||
    echo "run-all: bench/web_busy_bench.py --schedule did not run through"
  echo
  /usr/bin/python3 "$here/maker_bench.py" $([ "$smoke" = 1 ] && echo --smoke) ||
    echo "run-all: bench/maker_bench.py did not run through"
fi
echo

# --- the board maker's core ----------------------------------------------------

if [ ! -f "$root/build-web/core/maker/bbstro-maker-core.js" ]; then
  echo "== the board maker's core: skipped (no build-web/core/maker; bash scripts/build-web.sh builds it)"
elif ! command -v node > /dev/null; then
  echo "== the board maker's core: skipped (node is missing)"
else
  node "$here/maker_core_bench.js" "$root/build-web/core/maker" "$root/examples/boards/night-harbor" \
    $([ "$smoke" = 1 ] && echo --smoke) || echo "run-all: bench/maker_core_bench.js did not run through"
fi
echo

# --- the window ---------------------------------------------------------------

screen=${BBSTRO_BENCH_SCREEN:-1280x1024x24}
echo "== bbstro in a window (xvfb-run -a -s '-screen 0 $screen', SDL_AUDIODRIVER=disk)"
if ! command -v xvfb-run > /dev/null || ! command -v xdotool > /dev/null; then
  echo "run-all: xvfb-run and xdotool are needed for the window figures" >&2
  exit 2
fi
xvfb-run -a -s "-screen 0 $screen" bash "$here/run-all.sh" "$build" --inside-xvfb $([ "$smoke" = 1 ] && echo --smoke) > "$work/window.txt" 2> "$work/window.err"
value() { awk -v k="$1" '$1 == k { print $2 }' "$work/window.txt"; }
if [ -z "$(value graphics_pct)" ]; then
  echo "run-all: the window run gave no figures:" >&2
  cat "$work/window.err" >&2
  exit 2
fi
start=$(value start_ns)
first_ms=$(calc "($(value first_frame_wall_ns) - $start) / 1e6" 0)
graphics_ms=$(calc "($(value first_graphics_frame_wall_ns) - $start) / 1e6" 0)
retraces=$(value retraces)
run_s=$(calc "$retraces / 70.086" 1)
# The FM emulator's processor time over a span of the run, from the marks
# that bbstro's audio callback leaves (fm_cpu_at WALL_NS TOTAL_NS, once a
# second; the emulator timed on its own thread's processor clock around
# each render), by linear interpolation between the marks on either side
# of each end.
fm_ns_between() {
  awk -v t0="$1" -v t1="$2" '
    $1 == "fm_cpu_at" { w[n] = $2; c[n] = $3; n++ }
    function at(t,   i) {
      if (n == 0) return 0
      if (t <= w[0]) return c[0]
      for (i = 1; i < n; i++) if (t <= w[i]) return c[i - 1] + (c[i] - c[i - 1]) * (t - w[i - 1]) / (w[i] - w[i - 1])
      return c[n - 1]
    }
    END { printf "%.0f", at(t1) - at(t0) }' "$work/window.txt"
}
# The rest of a phase's figures: the process's wake-ups, and everything but
# the emulator beside the bare sleeper at the retrace rate (the floor).
wake_figures() {
  local name=$1 w m au ns floor_pct floor_w t0 t1 fm span
  read -r w m au ns floor_pct floor_w t0 t1 <<< "$(awk -v k="${name}_rest" '$1 == k { $1 = ""; print }' "$work/window.txt")"
  [ -n "$t1" ] || return
  span="(($t1 - $t0) / 1e9)"
  local rest_pct fm_pct how="timed inside bbstro"
  if grep -q '^fm_cpu_at ' "$work/window.txt"; then
    fm=$(fm_ns_between "$t0" "$t1")
    fm_pct=$(calc "100 * $fm / 1e9 / $span")
    rest_pct=$(calc "100 * ($ns - $fm) / 1e9 / $span")
  else
    # A bbstro that does not time its emulator: its whole sound thread
    # stands for it (which leaves that thread's wake-ups out of the rest).
    how="its sound thread (not timed)"
    fm_pct=$(value "${name}_audio_pct")
    rest_pct=$(calc "100 * $ns / 1e9 / $span - $fm_pct")
  fi
  figure "  everything but the FM emulator" "${rest_pct}%" "<= 1%" "$(holds "$rest_pct <= 1")"
  figure "    a bare sleeper at the retrace rate (the floor)" "${floor_pct}%" "(the floor)" 1
  figure "  the FM emulator, $how" "${fm_pct}%" "" 1
  figure "  wake-ups a second, the whole process" "$w" "<= 100 (70 + 24 sound)" "$(holds "$w <= 100")"
  figure "    the main thread (the show and the window)" "$m" "" 1
  figure "    SDL's audio thread" "$au" "" 1
  figure "    a bare sleeper at the retrace rate (the floor)" "$floor_w" "" 1
}
figure "graphics show with music, share of one core" "$(value graphics_pct)%" "<= 4%" "$(holds "$(value graphics_pct) <= 4")"
wake_figures graphics
figure "  of it the sound thread (the floor)" "$(value graphics_audio_pct)%" "" 1
figure "  ratio to the sound thread" "$(calc "$(value graphics_pct) / $(value graphics_audio_pct)" 1)x" "" 1
figure "  ratio to the FM emulator alone (bench_capture)" "$(calc "$(value graphics_pct) / ${synth_pct:-1}" 1)x" "" 1
figure "  the X server meanwhile (not bbstro's)" "$(value graphics_x_pct)%" "" 1
# A busy wait would take a whole core: anything near the show's own share is none.
figure "graphics show's fade out" "$(value fade_pct)%" "no busy wait (< 10%)" "$(holds "$(value fade_pct) < 10")"
figure "text screen, share of one core" "$(value text_pct)%" "<= 3%" "$(holds "$(value text_pct) <= 3")"
wake_figures text
figure "  of it the sound thread" "$(value text_audio_pct)%" "" 1
figure "  the X server meanwhile (not bbstro's)" "$(value text_x_pct)%" "" 1
figure "closing (music fade, typed line, pauses)" "$(value closing_pct)%" "no busy wait (< 10%)" "$(holds "$(value closing_pct) < 10")"
figure "retraces over the run (${run_s} s)" "$retraces" ">= 60 s of them" "$(holds "$run_s >= 60 || $smoke")"
figure "  late by more than 1 ms" "$(value late_retraces)" "0" "$(holds "$(value late_retraces) == 0")"
figure "  worst lateness" "$(calc "$(value worst_lateness_us) / 1000" 3) ms" "<= 1 ms" "$(holds "$(value worst_lateness_us) <= 1000")"
figure "  a bare sleeper beside it: late by more than 1 ms" "$(value floor_late_retraces)/$(value floor_retraces)" "(the machine's floor)" 1
figure "  a bare sleeper beside it: worst lateness" "$(calc "$(value floor_worst_lateness_us) / 1000" 3) ms" "(the machine's floor)" 1
figure "  skipped (missing, or replaced before drawn)" "$(( $(value missing_retraces) + $(value frames_replaced_before_drawn) ))" "0" "$(holds "$(value missing_retraces) + $(value frames_replaced_before_drawn) == 0")"
figure "sound buffers / underruns" "$(value audio_buffers)/$(value audio_underruns)" "0 underruns" "$(holds "$(value audio_underruns) == 0")"
figure "  worst gap between sound buffers" "$(calc "$(value worst_audio_gap_us) / 1000" 1) ms" "" 1
figure "show thread at real-time priority (1 yes, 0 not granted)" "$(value show_thread_realtime)" "" 1
figure "window path / frames that waited for the X server" "$(value window_path)/$(value frames_waiting_for_x_server)" "" 1
figure "start-up: exec to the first frame shown" "$first_ms ms" "at once" "$(holds "$first_ms < 150")"
figure "start-up: exec to the first mode 13h frame shown" "$graphics_ms ms" "< 150 ms" "$(holds "$graphics_ms < 150")"
figure "bbstro peak resident" "$(( $(value peak_rss_kb) / 1024 )) MB" "< 40 MB" "$(holds "$(value peak_rss_kb) < 40 * 1024")"
status=$(value window_status)
[ "$status" = 0 ] || echo "run-all: bbstro ended with status $status (expected 0 after its two keys)"
exit 0
