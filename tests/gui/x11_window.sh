# Shared by the desktop tests (most run under with_xvfb.sh): waits on a
# condition with a deadline, never a fixed sleep before a check; start a
# program, find its window, focus it and close it as a window manager
# would; read its pixels' lines and its boxes through the clipboard; and the
# chores at the test's end.

fail() { echo "FAIL: $*" >&2; exit 1; }

# at_exit COMMAND: run when the test ends, the latest first.
exit_commands=()
at_exit() {
  exit_commands=("$1" "${exit_commands[@]}")
  trap 'for c in "${exit_commands[@]}"; do eval "$c" || true; done' EXIT
}

# deadline_in SECONDS: sets $deadline to that many whole seconds from now,
# in microseconds.
deadline_in() {
  [[ $1 =~ ^[0-9]+$ ]] || fail "a wait of '$1' s: whole seconds only"
  deadline=$((${EPOCHREALTIME//[.,]/} + $1 * 1000000))
}

# wait_for SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds,
# for at most SECONDS of wall time.
wait_for() {
  local deadline
  deadline_in "$1"
  shift
  until "$@"; do
    ((${EPOCHREALTIME//[.,]/} < deadline)) || return 1
    sleep 0.1
  done
}

# holds_for SECONDS COMMAND...: COMMAND succeeds every 0.1 s for SECONDS of
# wall time; fails the first time it does not. For what must not happen,
# where there is nothing to wait for.
holds_for() {
  local deadline
  deadline_in "$1"
  shift
  while ((${EPOCHREALTIME//[.,]/} < deadline)); do
    "$@" || return 1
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

# start_window PROGRAM TITLE [ARG...]: starts PROGRAM with ARGs, sets $pid
# and $id (its window titled TITLE, one that was not there before), and ends
# the program if the test ends first.
start_window() {
  local before
  before=$(xdotool search --name "^$2\$" 2>/dev/null) || true
  QT_QPA_PLATFORM=xcb "$1" "${@:3}" &
  pid=$!
  at_exit "end_job $pid"
  id=
  new_window() {
    kill -0 "$pid" 2>/dev/null || fail "$1 ended before showing its window"
    id=$(xdotool search --name "^$2\$" 2>/dev/null | grep -vxF -e "${before:-none}" | head -n1) || true
    [[ -n $id ]]
  }
  wait_for 10 new_window "$1" "$2" || fail "no window titled '$2' in 10 s"
}

# start_quorvane PROGRAM: start_window for the window titled "Quorvane V"
# and a version (real_window_test.sh checks which).
start_quorvane() { start_window "$1" 'Quorvane V[0-9.]+'; }

# close_quorvane WM_DELETE: sends WM_DELETE_WINDOW to $id and expects $pid
# to end with status 0.
close_quorvane() {
  "$1" "$id"
  wait_for 10 process_gone "$pid" ||
    fail "quorvane did not end in 10 s after WM_DELETE_WINDOW"
  local status=0
  wait "$pid" || status=$?
  [[ $status == 0 ]] || fail "quorvane exited with $status"
}
process_gone() { ! kill -0 "$1" 2>/dev/null; }

# focus_window ID: gives window ID the keyboard focus, as a window manager
# would, and waits until the server says it has it.
focus_window() {
  xdotool windowfocus "$1" 2>/dev/null || true
  wait_for 15 has_focus "$1" || fail "window $1 did not take the keyboard focus in 15 s"
}
has_focus() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]; }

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

# shows_lines N X11_PIXELS WINDOW X Y WIDTH HEIGHT: that rectangle of
# WINDOW shows N or more lines of ink.
shows_lines() {
  local n=$1
  shift
  (($(ink_bands "$@" | wc -l) >= n))
}

# own_selection SELECTION TEXT: puts TEXT on SELECTION (clipboard or
# primary) and waits until it is served. xclip serves it from the
# background until a program takes it over; once it is served, it can no
# longer take it back from a program that copies after this.
own_selection() {
  printf '%s' "$2" | xclip -i -selection "$1" >/dev/null 2>&1
  wait_for 15 selection_is "$1" "$2" ||
    fail "the $1 selection did not come to hold $(printf %q "$2") in 15 s"
}
selection() { xclip -o -selection "$1" 2>/dev/null || true; }
selection_is() { [[ $(selection "$1") == "$2" ]]; }

# copy_keys KEYS...: presses KEYS, which copy something, and prints what
# they put on the clipboard; fails naming KEYS if nothing came in 15 s.
copy_mark='(nothing copied)'
copy_keys() {
  own_selection clipboard "$copy_mark"
  xdotool key --delay 50 "$@"
  wait_for 15 clipboard_changed ||
    fail "$*: nothing came on the clipboard in 15 s"
  selection clipboard
}
clipboard_changed() { ! selection_is clipboard "$copy_mark"; }

# The text of the window's focused box, through the clipboard.
copy_all() { copy_keys ctrl+a ctrl+c; }
