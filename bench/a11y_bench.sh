#!/usr/bin/env bash
# A keystroke at the end of a large input with a screen reader listening:
# the window on a private X server with its own accessibility bus, each case
# run without and then with an AT-SPI listener on text-changed events (as a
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

# The median keystroke (ms) of $runs runs of window_bench --x11 "$@".
key_ms() {
  local r out
  for ((r = 0; r < runs; ++r)); do
    out=$("$bench" --x11 "$@" 2>/dev/null) || true
    awk '$1 == "key" { print $2 }' <<<"$out"
  done | sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'
}

# A listener on text-changed events, as a screen reader registers one;
# it prints "ready" once registered.
start_listener() {
  /usr/bin/python3 -u -c '
import pyatspi
count = [0]
def on_event(event):
    count[0] += 1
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

cases=("url 1048576 single" "url 1048576 multi" "escape 1048576 multi")
declare -A without
for c in "${cases[@]}"; do without[$c]=$(key_ms $c); done
start_listener
row='%-24s | %-12s %-12s %s\n'
printf "$row" "keystroke at the end of" "no listener" "listener" "ratio"
for c in "${cases[@]}"; do
  with=$(key_ms $c)
  printf "$row" "$c" "${without[$c]:-?} ms" "${with:-?} ms" \
    "$(awk -v a="$with" -v b="${without[$c]}" 'BEGIN { if (a == "" || b == "" || b == 0) print "-"; else printf "%.2f", a / b }')"
done
