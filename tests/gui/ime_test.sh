#!/usr/bin/env bash
# Chinese typed through a real input method (ibus with libpinyin) into the
# built program on a real X server (run under with_xvfb.sh), in a session
# and a zh_CN.UTF-8 locale of its own. The same steps run first on Qt's
# stock text boxes (stock_peer), so a desktop that does not work reads as
# such; then on the window:
#   space  pinyin committed with Space becomes the text, converted as
#          quorvane-cli converts it; the candidate window opens below the
#          caret;
#   click  a click on another line while composing commits the text where
#          it was typed, as the stock box does, and leaves no copy of it
#          drawn elsewhere (the memo must look exactly as a fresh window
#          holding the same text); the candidate window follows the caret;
#          Escape cancels a composition.
# Usage: ime_test.sh QUORVANE QUORVANE_CLI WM_DELETE STOCK_PEER X11_PIXELS
#                    LOCALE_DIR SCENARIO...
set -euo pipefail
quorvane=$1 cli=$2 wm_delete=$3 stock_peer=$4 x11_pixels=$5 locale_dir=$6
shift 6
scenarios=("$@")
((${#scenarios[@]})) || scenarios=(space click)

here=$(dirname "$0")
source "$here/x11_window.sh"
source "$here/desktop_session.sh"
private_session
use_zh_locale "$locale_dir"
start_ibus

# Both windows have their memo where the window lays it out in the fonts
# of this machine; the stock peer says where, and where the output is.
places=$("$stock_peer" --places) || fail "stock_peer cannot say where the boxes are"
read -r -a memo < <(awk '$1 == "memo" { print $2, $3, $4, $5 }' <<<"$places")
read -r -a output < <(awk '$1 == "output" { print $2, $3, $4, $5 }' <<<"$places")
((${#memo[@]} == 4 && ${#output[@]} == 4)) || fail "stock_peer --places: $places"
# Capitals: every row of a line's ink is wide enough to be told from a caret.
text=$'LINE ONE\nLINE TWO'
want=$'LINE ONE中文\nLINE TWO'

# The candidate window as "x y" on the screen, if one is shown.
candidate() {
  local window WINDOW X Y WIDTH HEIGHT SCREEN
  for window in $(xdotool search --onlyvisible --class Ibus-ui-gtk3 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    if ((WIDTH > 40 && HEIGHT > 20)); then
      echo "$X $Y"
      return 0
    fi
  done
  return 1
}
no_candidate() { ! candidate >/dev/null; }


# paste TEXT: over all of the focused box, until its memo shows two lines
# (the first keys may reach a window before its input context is ready).
paste() {
  own_selection clipboard "$1"
  for _ in 1 2 3; do
    xdotool key ctrl+a ctrl+v
    wait_for 3 shows_lines 2 "$x11_pixels" "$id" "${memo[@]}" && return 0
  done
  return 1
}

# Sets line1 and line2 to the window rows of the middle of the memo's first
# two lines of text, and line1_bottom to the last row of the first, from
# where the memo's pixels differ from its background (a caret is one pixel
# wide, text more).
find_lines() {
  local bands
  bands=$(ink_bands "$x11_pixels" "$id" "${memo[@]}") || fail "cannot read the window"
  (($(wc -l <<<"$bands") >= 2)) || fail "$name: no two lines of text in the memo"
  read -r line1 line2 _ < <(band_middles "$bands")
  read -r _ line1_bottom < <(head -n1 <<<"$bands")
}

# Pastes $text into the memo of window $id (named $name) and sets
# window_x, window_y, line1, line1_bottom and line2.
prepare() {
  focus_window "$id"
  paste "$text" || fail "$name: the pasted text is not shown"
  find_lines
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$id")"
  window_x=$X window_y=$Y
}

# compose_at X Y PINYIN: clicks at (X, Y) in the window, types PINYIN and
# sets cx, cy to where the candidate window opened.
compose_at() {
  xdotool mousemove --window "$id" "$1" "$2" click 1
  xdotool type --delay 40 "$3"
  wait_for 10 candidate >/dev/null || fail "$name: no candidate window for '$3'"
  read -r cx cy < <(candidate)
}

expect_text() {  # expect_text WANT WHAT-HAPPENED
  local got
  got=$(copy_all)
  [[ $got == "$1" ]] ||
    fail "$name: $2: the text is $(printf %q "$got"), want $(printf %q "$1")"
}

# Composing at the end of line one, committed with Space.
scenario_space() {
  prepare
  compose_at 300 "$line1" zhongwen
  local below=$((cy - window_y - line1_bottom))
  ((below >= 0 && below <= 12)) ||
    fail "$name: candidate window at y $((cy - window_y)) in the window, want just below line one (ending at row $line1_bottom)"
  xdotool key space
  wait_for 15 no_candidate || fail "$name: Space left the composition open"
  expect_text "$want" "'zhongwen' and Space at the end of line one"
  "${after_space:-true}"
}

# Composing at the end of line one, then a click on line two; then "wen"
# there: the candidate window follows; Escape cancels. (Nothing may take
# the focus after that: the input method hands its last composition to
# whatever box loses the focus, to the stock ones too.)
scenario_click() {
  prepare
  compose_at 300 "$line1" zhongwen
  local ax=$cx ay=$cy
  xdotool mousemove --window "$id" "$((memo[0] + 1))" "$line2" click 1
  wait_for 15 no_candidate ||
    fail "$name: a click on another line left the composition open"
  "${after_click:-true}"
  # Whatever the engine had composed, it lands where it was typed; which
  # characters a commit on a click takes is the engine's business.
  clicked=$(copy_all)
  local composed=${clicked#LINE ONE}
  composed=${composed%$'\n'LINE TWO}
  [[ $clicked == "LINE ONE$composed"$'\n'"LINE TWO" && -n $composed &&
    $composed != *[a-z\ ]* ]] ||
    fail "$name: 'zhongwen' at the end of line one, then a click on line two: the text is $(printf %q "$clicked"), want the composed text at the end of line one (committed where it was typed)"
  # Ctrl+A above selected everything; a press on a selection may start a
  # drag, and one soon after the last click is a double-click: let both go.
  xdotool key Right
  sleep 0.6
  compose_at "$((memo[0] + 1))" "$line2" wen
  # The panel may show the candidates where they last were before it hears
  # of the new caret: wait for them to leave that place.
  candidate_moved() { read -r cx cy < <(candidate) && [[ "$cx $cy" != "$ax $ay" ]]; }
  wait_for 5 candidate_moved || true
  local down=$((cy - ay)) pitch=$((line2 - line1))
  ((down >= pitch - 3 && down <= pitch + 3)) ||
    fail "$name: candidate window moved $down px down for the next line, want $pitch (it must follow the caret)"
  ((ax - cx >= 30)) ||
    fail "$name: candidate window at x $((ax - window_x)) after 'line one' and $((cx - window_x)) at a line's start, want it to follow the caret"
  xdotool key Escape
  wait_for 15 no_candidate || fail "$name: Escape left the candidate window open"
  expect_text "$clicked" "'wen' and Escape"
  "${after_scenario:-true}"
}

# The stock boxes first, every scenario: if they fail, the desktop under
# test is at fault.
name="stock QPlainTextEdit (so the desktop under test does not work)"
start_window "$stock_peer" 'Stock peer'
scenario_space
scenario_click
end_job "$pid"

# After Space: the output in EnCode mode against quorvane-cli.
output_check() {
  xdotool key Tab Up # the mode group, then EnCode
  xdotool mousemove --window "$id" "$((output[0] + 44))" \
    "$((output[1] + output[3] / 2))" click 1
  local got expected
  got=$(copy_all)
  expected=$(printf 'LINE ONE中文\r\nLINE TWO' | "$cli" url-encode)
  [[ $got == "$expected" ]] ||
    fail "$name: output '$got', want '$expected' (quorvane-cli)"
}

# The memo as drawn now: the digests of a dozen reads over 1.2 s, so that
# both phases of the caret's blink are among them.
sample_memo() {
  for _ in $(seq 12); do
    "$x11_pixels" "$id" "${memo[@]}" dump | md5sum
    sleep 0.1
  done | sort -u >"$1"
}

# Right after the click, the memo must look as a fresh window's holding
# the same text with the caret at the same place: no copy of the
# composition left drawn, no line left unrepainted. (Nothing may take the
# focus from the box before its scenario ends: the input method hands its
# last composition again to whatever box loses the focus, to the stock
# ones too.)
sample_after_click() { sample_memo "$session_dir/after"; }
compare_with_fresh() {
  local ime_pid=$pid ime_id=$id
  QT_IM_MODULE=none start_quorvane "$quorvane"
  focus_window "$id"
  paste "$clicked" || fail "fresh window: the pasted text is not shown"
  xdotool mousemove --window "$id" "$((memo[0] + 1))" "$line2" click 1
  sample_memo "$session_dir/fresh"
  close_quorvane "$wm_delete"
  pid=$ime_pid id=$ime_id
  [[ -n $(comm -12 "$session_dir/after" "$session_dir/fresh") ]] ||
    fail "$name: right after the click, the memo does not look as a fresh window holding the same text with the caret at the same place (a copy of the composition left drawn, or a line not redrawn)"
}
after_space=output_check
after_click=sample_after_click
after_scenario=compare_with_fresh

name="our memo"
for scenario in "${scenarios[@]}"; do
  start_quorvane "$quorvane"
  "scenario_$scenario"
  close_quorvane "$wm_delete"
done
echo "ok: ${scenarios[*]} on the stock boxes and ours"
