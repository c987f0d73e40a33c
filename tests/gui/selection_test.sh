#!/usr/bin/env bash
# Mouse selection and the X11 primary selection on a real X server (run under
# with_xvfb.sh), on Qt's stock memo (stock_peer) and on the window's, which
# must end alike:
#   drag      press and drag over part of a line: the primary selection
#             holds what was dragged over
#   lines     a triple-click dragged on to the next line: both lines
#   middle    a middle-click pastes another program's primary selection
#             where it is clicked
# and then a real drag between two processes: the selected text of the
# window's input, dragged into the stock memo, moves there; and the Url
# page's read-only output reached by F6, whose Ctrl+A and triple-click
# give the primary selection what they give in a stock read-only memo
# holding the same text.
# Usage: selection_test.sh QUORVANE STOCK_PEER WM_DELETE X11_PIXELS
set -euo pipefail
quorvane=$1 stock_peer=$2 wm_delete=$3 x11_pixels=$4

source "$(dirname "$0")/x11_window.sh"

places=$("$stock_peer" --places) || fail "stock_peer cannot say where the boxes are"
read -r -a memo < <(awk '$1 == "memo" { print $2, $3, $4, $5 }' <<<"$places")
((${#memo[@]} == 4)) || fail "stock_peer --places: $places"
# Capitals: every row of a line's ink is wide enough to be told from a caret.
text=$'ALPHA BETA GAMMA\nSECOND LINE\nTHIRD'
# Points in the memo: line n's middle is at y_n; x from the memo's left.
x_at() { echo $((memo[0] + $1)); }

# The primary selection once a box has taken it from the marker put there
# before, and has kept it for 0.3 s (a triple-click offers it at the press
# and again at the release).
settled_primary() {
  local last='' now
  for _ in $(seq 25); do
    now=$(selection primary)
    [[ $now != marker && $now == "$last" ]] && break
    last=$now
    sleep 0.3
  done
  printf '%s' "$now"
}
mark_primary() { own_selection primary marker; }
# The whole text of the focused box, the caret left at its end.
box_text() {
  copy_all
  xdotool key ctrl+End
}

# Finds the memo's text lines from its pixels: sets y1, y2, y3 to the
# middles of the first three.
find_lines() {
  local bands
  bands=$(ink_bands "$x11_pixels" "$id" "${memo[@]}") || fail "cannot read the window"
  (($(wc -l <<<"$bands") >= 3)) || fail "$name: no three lines of text in the memo"
  read -r y1 y2 y3 _ < <(band_middles "$bands")
}

# Runs every scenario on window $id; sets <scenario>_$tag.
scenarios() {
  local tag=$1
  focus_window "$id"
  own_selection clipboard "$text"
  xdotool key ctrl+a ctrl+v
  wait_for 15 shows_lines 3 "$x11_pixels" "$id" "${memo[@]}" ||
    fail "$name: the pasted text did not show three lines in 15 s"
  find_lines

  # drag: from inside "alpha" to inside "gamma".
  mark_primary
  xdotool mousemove --window "$id" "$(x_at 8)" "$y1" mousedown 1
  xdotool mousemove --window "$id" "$(x_at 60)" "$y1"
  sleep 0.1
  xdotool mousemove --window "$id" "$(x_at 62)" "$y1" mouseup 1
  printf -v "drag_$tag" '%s' "$(settled_primary)"
  sleep 0.6 # past the double-click interval

  # lines: triple-click on line 1, drag on to line 2.
  mark_primary
  # One xdotool for the three presses: starting another on a loaded machine
  # could take longer than the triple-click window (stock gave one word).
  xdotool mousemove --window "$id" "$(x_at 30)" "$y1" \
    click --repeat 2 --delay 60 1 sleep 0.06 mousedown 1 \
    mousemove --window "$id" "$(x_at 20)" "$y2" sleep 0.1 \
    mousemove --window "$id" "$(x_at 22)" "$y2" mouseup 1
  printf -v "lines_$tag" '%s' "$(settled_primary)"
  sleep 0.6

  # middle: another program's primary selection, pasted at line 3's end.
  own_selection primary ZZ
  xdotool mousemove --window "$id" "$(x_at $((memo[2] - 20)))" "$y3" click 2
  local middle
  middle_pasted() { middle=$(box_text); [[ $middle == *ZZ* ]]; }
  wait_for 15 middle_pasted ||
    fail "$name: a middle-click did not paste 'ZZ' in 15 s; the memo holds $(printf %q "$middle")"
  printf -v "middle_$tag" '%s' "$middle"
}

name="stock QPlainTextEdit"
own_selection primary ''
start_window "$stock_peer" 'Stock peer'
stock_pid=$pid stock_id=$id
xdotool windowmove --sync "$id" 0 0
scenarios stock

name="our memo"
own_selection primary ''
start_quorvane "$quorvane"
xdotool windowmove --sync "$id" 0 400
scenarios ours

for scenario in drag lines middle; do
  stock_var=${scenario}_stock ours_var=${scenario}_ours
  [[ -n ${!stock_var} ]] ||
    fail "$scenario: the stock memo gave nothing (the desktop under test does not work)"
  [[ ${!ours_var} == "${!stock_var}" ]] ||
    fail "$scenario: ours gave $(printf %q "${!ours_var}"), the stock memo $(printf %q "${!stock_var}")"
done

# A real drag between processes: "second" selected in our input, dragged
# into the stock memo's first line, moves there (an input gives it up).
xdotool key ctrl+a BackSpace
own_selection clipboard 'one second'
mark_primary
xdotool key ctrl+v ctrl+shift+Left
[[ $(settled_primary) == second ]] ||
  fail "drag out: the keyboard selection is $(printf %q "$(selection primary)"), want second"
xdotool mousemove --window "$id" "$(x_at 40)" "$y1" mousedown 1
for step in 1 2 3 4 5 6 7 8; do
  xdotool mousemove --window "$id" "$(x_at 40)" "$((y1 - step * 50))"
  sleep 0.1
done
xdotool mousemove --window "$stock_id" "$(x_at 300)" "$y1"
sleep 0.3
xdotool mousemove --window "$stock_id" "$(x_at 302)" "$y1"
sleep 0.3
xdotool mouseup 1
# The move ends when the stock memo has taken the text: ask until then.
focus_window "$id"
moved_out() { ours_after=$(box_text); [[ $ours_after == 'one ' ]]; }
wait_for 10 moved_out ||
  fail "drag out: our input holds $(printf %q "$ours_after") after the move, want 'one '"
focus_window "$stock_id"
stock_after=$(box_text)
[[ $stock_after == *second* ]] ||
  fail "drag out: the stock memo holds $(printf %q "$stock_after"), want 'second' dropped into it"

end_job "$stock_pid"

# The output: F6 from the input, then Ctrl+A; then a triple-click on its
# first line. The output differs from the input, so a copy tells that F6
# reached it.
read -r -a out_box < <(awk '$1 == "output" { print $2, $3, $4, $5 }' <<<"$places")
((${#out_box[@]} == 4)) || fail "stock_peer --places: $places"
shown=$'A B\nSECOND A'
output_selections() {  # KEYS...: sets keys_$tag and triple_$tag
  mark_primary
  xdotool key --delay 50 "$@"
  printf -v "keys_$tag" '%s' "$(settled_primary)"
  local bands y
  bands=$(ink_bands "$x11_pixels" "$id" "${out_box[@]}") || fail "cannot read the window"
  read -r y _ < <(band_middles "$bands")
  [[ -n $y ]] || fail "$name: no text in the output"
  sleep 0.6 # past the double-click interval
  mark_primary
  xdotool mousemove --window "$id" $((out_box[0] + 30)) "$y" \
    click --repeat 3 --delay 60 1
  printf -v "triple_$tag" '%s' "$(settled_primary)"
}
name="our output" tag=ours
focus_window "$id"
own_selection clipboard $'%41 B\nSECOND %41'
xdotool key ctrl+a ctrl+v
got=$(copy_keys F6 ctrl+a ctrl+c)
[[ $got == "$shown" ]] ||
  fail "F6, Ctrl+A, Ctrl+C copied $(printf %q "$got"), want the output $(printf %q "$shown")"
xdotool key ctrl+Home
output_selections ctrl+a
close_quorvane "$wm_delete"

name="stock read-only memo" tag=stock
work=$(mktemp -d)
at_exit "rm -rf '$work'"
printf '%s' "$shown" >"$work/output"
start_window "$stock_peer" 'Stock peer' --output "$work/output"
focus_window "$id"
output_selections ctrl+a
for scenario in keys triple; do
  stock_var=${scenario}_stock ours_var=${scenario}_ours
  [[ -n ${!stock_var} ]] ||
    fail "output $scenario: the stock memo gave nothing (the desktop under test does not work)"
  [[ ${!ours_var} == "${!stock_var}" ]] ||
    fail "output $scenario: ours gave $(printf %q "${!ours_var}"), the stock memo $(printf %q "${!stock_var}")"
done
end_job "$pid"
echo "ok: drag, lines and middle as the stock memo; a drag out moved the text; the output's Ctrl+A and triple-click as a stock read-only memo's"
