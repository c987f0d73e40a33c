# Shared by the real-window tests (run under with_xvfb.sh): start a program,
# find its window, close it as a window manager would; and the chores at the
# test's end.

fail() { echo "FAIL: $*" >&2; exit 1; }

# at_exit COMMAND: run when the test ends, the latest first.
exit_commands=()
at_exit() {
  exit_commands=("$1" "${exit_commands[@]}")
  trap 'for c in "${exit_commands[@]}"; do eval "$c" || true; done' EXIT
}

# wait_for SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds,
# for at most SECONDS of wall time.
wait_for() {
  local deadline=$((${EPOCHREALTIME//[.,]/} + $1 * 1000000))
  shift
  until "$@"; do
    ((${EPOCHREALTIME//[.,]/} < deadline)) || return 1
    sleep 0.1
  done
}

# Ends background job $1 if it still runs (a reaped id may be reused).
end_job() {
  if jobs -p | grep -qx "$1"; then kill "$1" 2>/dev/null; fi
}

# Ends process group $1 (a program started with setsid and all it
# started) and waits a little for it to be gone.
end_group() {
  kill -- "-$1" 2>/dev/null || return 0
  wait_for 5 group_gone "$1" || true
}
group_gone() { ! kill -0 -- "-$1" 2>/dev/null; }

# start_window PROGRAM TITLE: starts PROGRAM, sets $pid and $id (its window
# titled TITLE, one that was not there before), and ends the program if the
# test ends first.
start_window() {
  local before
  before=$(xdotool search --name "^$2\$" 2>/dev/null) || true
  QT_QPA_PLATFORM=xcb "$1" &
  pid=$!
  at_exit "end_job $pid"
  id=
  for _ in $(seq 100); do
    id=$(xdotool search --name "^$2\$" 2>/dev/null | grep -vxF -e "${before:-none}" | head -n1) || true
    [[ -n $id ]] && return 0
    kill -0 "$pid" 2>/dev/null || fail "$1 ended before showing its window"
    sleep 0.1
  done
  fail "no window titled '$2'"
}

# start_quorvane PROGRAM: start_window for the window titled "Quorvane V1.01".
start_quorvane() { start_window "$1" 'Quorvane V1\.01'; }

# close_quorvane WM_DELETE: sends WM_DELETE_WINDOW to $id and expects $pid
# to end with status 0.
close_quorvane() {
  "$1" "$id"
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "quorvane did not end after WM_DELETE_WINDOW"
  local status=0
  wait "$pid" || status=$?
  [[ $status == 0 ]] || fail "quorvane exited with $status"
}

# ink_bands X11_PIXELS WINDOW X Y WIDTH HEIGHT: the bands of rows of that
# rectangle of WINDOW that hold ink (three or more pixels unlike its
# top-left one: text, where a caret is one pixel wide), one "FIRST LAST" a
# line in window rows, top down.
ink_bands() {
  "$1" "$2" "$3" "$4" "$5" "$6" rows | awk -v top="$4" '
    { ink = $1 >= 3 }
    ink && !in_band { band++; first[band] = NR - 1 }
    ink { last[band] = NR - 1 }
    { in_band = ink }
    END { for (b = 1; b <= band; b++) print top + first[b], top + last[b] }'
}

# band_middles BANDS: the middle row of each band ink_bands gave.
band_middles() { awk '{ printf "%d ", ($1 + $2) / 2 } END { print "" }' <<<"$1"; }

# The text of the window's focused box, through the clipboard.
copy_all() {
  printf 'none' | xclip -selection clipboard
  xdotool key ctrl+a ctrl+c
  wait_for 5 clipboard_changed || true
  xclip -o -selection clipboard 2>/dev/null || true
}
clipboard_changed() { [[ $(xclip -o -selection clipboard 2>/dev/null) != none ]]; }
