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
focus_window "$id"

# The Url input has the focus at start; the page starts in DeCode mode.
# xdotool types CJK by remapping a spare key, which can race with the
# program's keymap; read the input back and type again if a key went astray.
typed=
for _ in 1 2 3; do
  xdotool key ctrl+a BackSpace
  xdotool type --delay 120 "$input"
  typed=$(copy_all)
  [[ $typed == "$input" ]] && break
done
[[ $typed == "$input" ]] || fail "typed '$input' but the input holds '$typed'"
xdotool key End
# Tab to the mode group, Up selects "EnCode".
xdotool key --delay 50 Tab Up

# The output, selected whole by a double-click and copied, until it is
# quorvane-cli's.
want=$(printf '%s' "$input" | "$cli" url-encode)
output_is_wanted() {
  xdotool mousemove --window "$id" 60 150 click --repeat 2 --delay 80 1
  got=$(copy_keys ctrl+c)
  [[ $got == "$want" ]]
}
wait_for 15 output_is_wanted || fail "output '$got', want '$want' (quorvane-cli)"

props=$(xprop -id "$id")
grep -q '_NET_WM_STATE_ABOVE' <<<"$props" || fail "no longer kept above"
grep -q 'minimum size: 516 by 217' <<<"$props" && grep -q 'maximum size: 516 by 217' <<<"$props" \
  || fail "size hints allow resizing"

close_quorvane "$wm_delete"
echo "ok: typed '$input', switched to EnCode, copied '$got'"
