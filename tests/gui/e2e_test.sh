#!/usr/bin/env bash
# End to end on a real X server (run under with_xvfb.sh): types into the built
# program with xdotool, switches the mode with the keyboard, reads the output
# back through the clipboard and compares it with quorvane-cli.
# Usage: e2e_test.sh QUORVANE QUORVANE_CLI WM_DELETE
set -euo pipefail
quorvane=$1 cli=$2 wm_delete=$3
input='中文 a+b'

source "$(dirname "$0")/x11_window.sh"
start_quorvane "$quorvane"
xdotool windowfocus --sync "$id" 2>/dev/null || true
sleep 0.3

# The Url input has the focus at start; the page starts in DeCode mode.
# xdotool types CJK by remapping a spare key, which can race with the
# program's keymap; read the input back and type again if a key went astray.
typed=
for _ in 1 2 3; do
  xdotool key ctrl+a BackSpace
  xdotool type --delay 120 "$input"
  xdotool key ctrl+a ctrl+c
  sleep 0.3
  typed=$(xclip -o -selection clipboard 2>/dev/null) || true
  [[ $typed == "$input" ]] && break
done
[[ $typed == "$input" ]] || fail "typed '$input' but the input holds '$typed'"
xdotool key End
# Tab to the mode group, Up selects "EnCode".
xdotool key --delay 50 Tab Up
sleep 0.3

# Select all in the output memo (double-click) and copy it.
eval "$(xdotool getwindowgeometry --shell "$id")"
xdotool mousemove --window "$id" 60 150 click --repeat 2 --delay 80 1
sleep 0.2
xdotool key ctrl+c
sleep 0.3
got=$(xclip -o -selection clipboard 2>/dev/null) || fail "nothing on the clipboard"
want=$(printf '%s' "$input" | "$cli" url-encode)
[[ $got == "$want" ]] || fail "output '$got', want '$want' (quorvane-cli)"

props=$(xprop -id "$id")
grep -q '_NET_WM_STATE_ABOVE' <<<"$props" || fail "no longer kept above"
grep -q 'minimum size: 516 by 217' <<<"$props" && grep -q 'maximum size: 516 by 217' <<<"$props" \
  || fail "size hints allow resizing"

close_quorvane "$wm_delete"
echo "ok: typed '$input', switched to EnCode, copied '$got'"
