# Runs bbstro in the current folder, waits for a phase of the show, stops it
# the way asked, and reports on standard output:
#   status N       the exit status
#   latency_ms N   wall time from the stop to the end of the process
#   tty same|changed|none   the terminal's settings after the run
#   nah none|left  whether the temporary module file is still there
#
#   sh window_stop.sh PHASE HOW [LATE_MS]
#     PHASE: chatter fade_in dot_show fade_out text_screen typing
#     HOW:   close (the window's close button) int term (signals)
#     LATE_MS: the stop comes that many milliseconds later into the phase
#              (0 by default)
# Needs $BBSTRO, $WM_CLOSE and an X display; xdotool types the keys.
set -u
phase=$1 how=$2 late_ms=${3:-0}
tty_before=none
[ -t 0 ] && tty_before=$(stty -g)

"$BBSTRO" >bbstro_stdout.txt 2>bbstro_stderr.txt &
pid=$!
running() { kill -0 $pid 2>/dev/null; }

# The temporary module file lives during the chatter; the graphics show
# starts right after it is gone.
until [ -e Nah ] || ! running; do :; done
if [ "$phase" != chatter ]; then
  while [ -e Nah ] && running; do :; done
  win=$(timeout 10 xdotool search --sync --name '^bbstro$' | head -1)
  key() { xdotool key --window "$win" "$1"; }
  case $phase in
    fade_in) sleep 0.6 ;;
    dot_show) sleep 3 ;;
    fade_out) sleep 3; key space; sleep 0.8 ;;
    text_screen) sleep 3; key space; sleep 3.5 ;;
    typing) sleep 3; key space; sleep 3.5; key Return; sleep 0.25 ;;
  esac
fi
[ "$late_ms" -gt 0 ] && sleep "$(printf '%d.%03d' $((late_ms / 1000)) $((late_ms % 1000)))"
running || echo "ended before the stop"

# A watchdog: a show that does not end is killed and reported as 137.
( sleep 10; kill -KILL $pid 2>/dev/null ) &
watchdog=$!
start=$(date +%s%N)
case $how in
  close) "$WM_CLOSE" bbstro ;;
  int) kill -INT $pid ;;
  term) kill -TERM $pid ;;
esac
wait $pid
status=$?
end=$(date +%s%N)
kill $watchdog 2>/dev/null
echo "status $status"
echo "latency_ms $(( (end - start) / 1000000 ))"
if [ "$tty_before" = none ]; then
  echo "tty none"
elif [ "$(stty -g)" = "$tty_before" ]; then
  echo "tty same"
else
  echo "tty changed"
fi
if [ -e Nah ]; then echo "nah left"; else echo "nah none"; fi
