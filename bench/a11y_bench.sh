#!/usr/bin/env bash
# A keystroke at the end of a large input with a screen reader listening:
# the window on a private X server with its own accessibility bus, each case
# run without and with an AT-SPI listener on text-changed events (as a
# screen reader always has one). The ratio is with over without; the aim is
# at most 1.20.
#   bash bench/a11y_bench.sh [build-dir] [runs]
#   WINDOW_BENCH=/path/to/window_bench bash bench/a11y_bench.sh ...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
runs=${2:-5}
bench=${WINDOW_BENCH:-}
if [[ -z $bench ]]; then
  cmake --build "$build" --target window_bench >/dev/null
  bench=$build/bench/window_bench
fi
bench=$(realpath "$bench")

if [[ -z ${A11Y_BENCH_INSIDE:-} ]]; then
  A11Y_BENCH_INSIDE=1 exec bash "$here/../tests/gui/with_xvfb.sh" \
    bash "$0" "$build" "$runs"
fi

source "$here/../tests/gui/x11_window.sh"
source "$here/../tests/gui/desktop_session.sh"
private_session
start_atspi
export QT_IM_MODULE=none

# One keystroke figure (ms) of window_bench --x11 "$@"; nothing when the
# paste or the keystroke was not painted (a figure of work not done).
key_ms() {
  "$bench" --x11 "$@" 2>/dev/null |
    awk '$1 == "paste" && $3 != 1 { bad = 1 } $1 == "key" && $3 == 1 && !bad { print $2 }' || true
}

# A listener on text-changed events, as a screen reader registers one; it
# says "ready" once registered and how many events it had when ended.
start_listener() {
  /usr/bin/python3 -u -c '
import signal, sys
import pyatspi
count = [0]
def on_event(event):
    count[0] += 1
def on_term(*_):
    print("events", count[0], flush=True)
    sys.exit(0)
signal.signal(signal.SIGTERM, on_term)
pyatspi.Registry.registerEventListener(on_event, "object:text-changed")
print("ready", flush=True)
pyatspi.Registry.start()
' >"$session_dir/listener.out" 2>&1 &
  listener=$!
  at_exit "end_job $listener"
  wait_for 20 grep -q ready "$session_dir/listener.out" ||
    fail "the AT-SPI listener did not start: $(cat "$session_dir/listener.out")"
  sleep 1 # the registry tells the programs that start from now on
}
stop_listener() {
  kill "$listener"
  wait "$listener" 2>/dev/null || true
  heard=$((heard + $(awk '$1 == "events" { print $2 }' "$session_dir/listener.out")))
  sleep 1 # the registry forgets it
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }

# Runs alternate, without and with the listener, so that a busy machine
# weighs on both alike.
cases=("url 1048576 single" "url 1048576 multi" "escape 1048576 multi")
declare -A without with
heard=0
for ((r = 0; r < runs; ++r)); do
  for c in "${cases[@]}"; do without[$c]+="$(key_ms $c) "; done
  start_listener
  for c in "${cases[@]}"; do with[$c]+="$(key_ms $c) "; done
  stop_listener
done
((heard > 0)) || fail "the listener heard no text-changed event"
row='%-24s | %-12s %-12s %s\n'
printf "$row" "keystroke at the end of" "no listener" "listener" "ratio"
for c in "${cases[@]}"; do
  a=$(tr ' ' '\n' <<<"${with[$c]}" | { grep . || true; } | median)
  b=$(tr ' ' '\n' <<<"${without[$c]}" | { grep . || true; } | median)
  printf "$row" "$c" "${b:-unpainted}${b:+ ms}" "${a:-unpainted}${a:+ ms}" \
    "$(awk -v a="$a" -v b="$b" 'BEGIN { if (a == "" || b == "" || b == 0) print "-"; else printf "%.2f", a / b }')"
done
echo "(median of $runs runs each; the listener heard $heard events)"
