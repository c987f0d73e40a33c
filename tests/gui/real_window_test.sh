#!/usr/bin/env bash
# Starts the built program on a real X server (run under with_xvfb.sh), finds its
# window by caption, checks its size and hints, closes it as a window manager
# would, and expects the program to end with 0.
# Usage: real_window_test.sh QUORVANE WM_DELETE
set -euo pipefail
quorvane=$1
wm_delete=$2

source "$(dirname "$0")/x11_window.sh"
start_quorvane "$quorvane"

eval "$(xdotool getwindowgeometry --shell "$id")"
[[ $WIDTH == 516 && $HEIGHT == 217 ]] || fail "client area ${WIDTH}x${HEIGHT}, want 516x217"

props=$(xprop -id "$id")
grep -q '^WM_NAME(STRING) = "Quorvane V1.01"$' <<<"$props" \
  || fail "caption: $(grep '^WM_NAME' <<<"$props")"
grep -q '_NET_WM_STATE_ABOVE' <<<"$props" || fail "not kept above other windows"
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

close_quorvane "$wm_delete"
echo "ok: window found, checked and closed"
