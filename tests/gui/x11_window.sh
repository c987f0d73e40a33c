# Shared by the real-window tests (run under with_xvfb.sh): start the built
# program, find its window, close it as a window manager would.

fail() { echo "FAIL: $*" >&2; exit 1; }

# start_quorvane PROGRAM: sets $pid and $id (the window titled
# "Quorvane V1.01"), and kills the program if the test ends early.
start_quorvane() {
  QT_QPA_PLATFORM=xcb "$1" &
  pid=$!
  trap 'kill "$pid" 2>/dev/null || true' EXIT
  id=
  for _ in $(seq 100); do
    id=$(xdotool search --name '^Quorvane V1\.01$' 2>/dev/null | head -n1) || true
    [[ -n $id ]] && return 0
    kill -0 "$pid" 2>/dev/null || fail "quorvane ended before showing its window"
    sleep 0.1
  done
  fail "no window titled 'Quorvane V1.01'"
}

# close_quorvane WM_DELETE: sends WM_DELETE_WINDOW and expects exit status 0.
close_quorvane() {
  "$1" "$id"
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "quorvane did not end after WM_DELETE_WINDOW"
  trap - EXIT
  local status=0
  wait "$pid" || status=$?
  [[ $status == 0 ]] || fail "quorvane exited with $status"
}
