#!/usr/bin/env bash
# with_xvfb.sh COMMAND [ARG...]: runs COMMAND against an X server of its own.
#
# -noreset: by default an X server resets when its last client leaves, and a
# client that connects during the reset is refused. The tests poll the server
# (xdotool, xdpyinfo) while the program starts, so the program could meet a
# resetting server and fail with "could not connect to display" (seen in CI
# under xvfb-run, and here 5 times in 40 until this flag was added).
# -displayfd: Xvfb picks a free display itself and names it only once it
# takes connections, so tests running side by side never race for one.
# The server is checked before the command runs and, if the command fails,
# after it, so a lost server reads as such and not as a fault of the program.
set -euo pipefail

dir=$(mktemp -d)
xvfb=
cleanup() {
  if [[ -n $xvfb ]]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT

# One cookie: the server takes every entry of its file whatever the display,
# the client needs one for the display the server chose.
cookie=$(mcookie)
export XAUTHORITY=$dir/Xauthority
touch "$XAUTHORITY"
xauth add :0 . "$cookie"

mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
  -auth "$XAUTHORITY" \
  3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfb=$!

server_log() { echo "--- Xvfb's output:" >&2; cat "$dir/xvfb.log" >&2 || true; }

number=
read -r -t 30 number <"$dir/display" || true
if [[ ! $number =~ ^[0-9]+$ ]]; then
  echo "with_xvfb: Xvfb named no display" >&2
  server_log
  exit 1
fi
export DISPLAY=:$number
# For a benchmark that reads the server's CPU time.
export WITH_XVFB_PID=$xvfb
xauth add "$DISPLAY" . "$cookie"
if ! xdpyinfo >/dev/null 2>&1; then
  echo "with_xvfb: Xvfb on $DISPLAY takes no connection" >&2
  server_log
  exit 1
fi

status=0
"$@" || status=$?
if ((status != 0)) && ! xdpyinfo >/dev/null 2>&1; then
  echo "with_xvfb: Xvfb on $DISPLAY was gone when the test ended" >&2
  server_log
fi
exit "$status"
