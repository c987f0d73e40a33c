#!/usr/bin/env bash
# Starts the built program on a real X server (run under with_xvfb.sh), finds its
# window by caption, checks its size and hints, types a failing text into the
# Escape page at a person's pace and checks that the error box took none of
# the keys, closes the window as a window manager would, and expects the
# program to end with 0.
# Usage: real_window_test.sh QUORVANE WM_DELETE
# PROJECT_VERSION: CMake's project version, which the caption names (ctest
# sets it).
set -euo pipefail
quorvane=$1
wm_delete=$2
version=${PROJECT_VERSION:?the project version from CMake, set by ctest}

source "$(dirname "$0")/x11_window.sh"
start_quorvane "$quorvane"

eval "$(xdotool getwindowgeometry --shell "$id")"
[[ $WIDTH == 516 && $HEIGHT == 217 ]] || fail "client area ${WIDTH}x${HEIGHT}, want 516x217"

props=$(xprop -id "$id")
grep -qxF "WM_NAME(STRING) = \"Quorvane V$version\"" <<<"$props" \
  || fail "caption: $(grep '^WM_NAME' <<<"$props"), want Quorvane V$version"
grep -q '_NET_WM_STATE_ABOVE' <<<"$props" || fail "not kept above other windows"
# Shells group the window with its launcher by the class the desktop entry
# names.
desktop=$(dirname "$0")/../../packaging/org.example.Quorvane.desktop
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[[ -n $wm_class ]] || fail "the desktop entry names no StartupWMClass"
grep -q "^WM_CLASS(STRING) = \"quorvane\", \"$wm_class\"\$" <<<"$props" \
  || fail "$(grep '^WM_CLASS' <<<"$props"), want class $wm_class"
grep -q 'minimum size: 516 by 217' <<<"$props" || fail "no fixed minimum size"
grep -q 'maximum size: 516 by 217' <<<"$props" || fail "no fixed maximum size"
grep -q 'WM_PROTOCOLS.*WM_DELETE_WINDOW' <<<"$props" \
  || fail "the window does not take WM_DELETE_WINDOW"
# Motif hints: flags, functions, decorations; maximise is 0x10 and 0x40.
read -r functions decorations < <(sed -n \
  's/^_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = [^,]*, \([^,]*\), \([^,]*\),.*/\1 \2/p' \
  <<<"$props")
[[ -n ${functions:-} ]] || fail "no _MOTIF_WM_HINTS"
(( (functions & 0x10) == 0 && (decorations & 0x40) == 0 )) \
  || fail "maximise offered: functions $functions, decorations $decorations"
(( (functions & 0x08) != 0 )) || fail "no minimise: functions $functions"

# --- The error box never swallows typing.
# The Escape page (UnEscape): "% s" is no escape, so the text fails from the
# "s" on, while the user still types.
# A change of page puts the focus in the new page's input: no click needed.
focus_window "$id"
xdotool key --delay 100 ctrl+Tab ctrl+Tab ctrl+Tab

# The error box: a dialog captioned "Quorvane", mapped.
boxes() { xdotool search --onlyvisible --name '^Quorvane$' 2>/dev/null || true; }
box_count() { boxes | grep -c . || true; }
box_count_is() { [[ $(box_count) == "$1" ]]; }
wait_box() {  # wait_box COUNT: until COUNT boxes show, at most 10 s
  wait_for 10 box_count_is "$1" || fail "$(box_count) error boxes shown after 10 s, want $1"
}

typed='100% sure thing'
xdotool type --delay 150 "$typed"
# One box once the text has stood for a moment, not one per key.
wait_box 1
box=$(boxes)
props=$(xprop -id "$box")
grep -q '_NET_WM_WINDOW_TYPE_DIALOG' <<<"$props" || fail "the error box is no dialog"
read -r functions decorations < <(sed -n \
  's/^_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = [^,]*, \([^,]*\), \([^,]*\),.*/\1 \2/p' \
  <<<"$props")
(( (functions & 0x18) == 0 && (decorations & 0x60) == 0 )) \
  || fail "error box offers minimise or maximise: functions $functions, decorations $decorations"
eval "$(xdotool getwindowgeometry --shell "$box")"
(( WIDTH >= 200 )) || fail "error box ${WIDTH} wide: its caption would be cut"

# A letter typed into the box closes it and lands in the input; the box
# comes back after the next pause, as the text still fails.
# The box is away for only the pause before it comes back, too short to catch
# by polling on a busy machine: watch its window for the unmap instead.
events=$(mktemp)
at_exit "rm -f '$events'"
xev -id "$box" -event structure -event property >"$events" 2>&1 &
xev_pid=$!
at_exit "end_job $xev_pid"
# xev listens once it reports a property the test sets on the box.
xev_listens() {
  xprop -id "$box" -f _QUORVANE_TEST_MARK 8s -set _QUORVANE_TEST_MARK watched 2>/dev/null
  grep -q PropertyNotify "$events"
}
wait_for 15 xev_listens || fail "xev reported no event of the error box in 15 s"
wait_for 15 has_focus "$box" || fail "the error box did not take the keyboard focus in 15 s"
xdotool type --delay 150 'y'
box_left() { grep -q -E 'UnmapNotify|DestroyNotify' "$events"; }
wait_for 10 box_left || fail "a letter typed into the error box left it open"
end_job "$xev_pid"
wait_box 1
# Escape only closes it: it stays away for four times the pause after
# which a failing text's box shows.
xdotool key Escape
wait_box 0
holds_for 2 box_count_is 0 || fail "the error box came back after Escape closed it"

got=$(copy_all)
[[ $got == "${typed}y" ]] || fail "typed '${typed}y', the input holds '$got'"
# F6 reaches the output, which kept the last text that converted ("% " is
# copied as it stands); Shift+F6 goes back and typing lands in the input.
got=$(copy_keys F6 ctrl+a ctrl+c)
[[ $got == "100% " ]] || fail "F6, Ctrl+A, Ctrl+C copied '$got', want the output '100% '"
# End: the input is still all selected from the copy above.
xdotool key --delay 50 shift+F6 End BackSpace BackSpace BackSpace BackSpace BackSpace \
  BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
got=$(copy_all)
[[ $got == "100% " ]] || fail "after Shift+F6 and 11 Backspaces the input holds '$got'"
wait_box 0

close_quorvane "$wm_delete"
echo "ok: window found and checked, typing kept whole beside the error box, F6 and page focus by keyboard, closed"
