#!/usr/bin/env bash
# The window's big paste through a real X server (Xvfb), against the
# clipboard's own speed. For each page (in its encoding mode; the Url page
# on the ANSI bytes) and each code page: a fresh window, SIZE MiB of text
# put on the clipboard by xclip, pasted into the page's input with Ctrl+V,
# waited for until the output shows it (its pixels change), then copied out
# with Ctrl+A Ctrl+C and read whole by xclip. Beside it the floor: xclip to
# xclip on the same server moving the same input and the same result. The
# ratio is ours over the floor; the copied result is checked against
# quorvane-cli's. Beside the wall times, the CPU spent (from /proc's
# schedstat and perf stat, so a busy machine does not inflate it): ours is the window's,
# the X server's and both xclips'; the floor's the server's and both
# xclips'. Wall time beyond the CPU is waiting, for the other programs and
# for the cores; on a shared machine the CPU ratio is the one to read.
#   bash bench/paste_bench.sh [build-dir] [MiB] [runs] [page...]
# The texts: in 1252 Latin thick with accents, in 936 Chinese amid ASCII,
# each in lines of about 70 characters.
# PASTE_BENCH_PERF=DIR records a perf profile of the window's process in
# each case's last run, from Ctrl+V to the copy read, into
# DIR/PAGE-CP-BUILD.data; with PASTE_BENCH_PERF_ALL=1 of the whole machine
# (the X server and xclip too: perf report --sort comm).
# PASTE_BENCH_BASE=/path/to/old/quorvane runs that window too, in the same
# runs, turn about with ours, against the same floor: a row "base" beside
# each row "ours", for before and after a change.
# PASTE_BENCH_PHASES=1 prints, for every run, where the CPU went in each
# phase (the paste: the window, the server and the serving xclip; the copy:
# the window, the server and the reading xclip), the window's peak resident
# size at Ctrl+V, at the output shown and at the end, and the floor's
# server, serving and reading xclip, to stderr.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-build}")
mib=${2:-10}
runs=${3:-3}
shift $(($# > 3 ? 3 : $#))

if [[ -z ${PASTE_BENCH_INSIDE:-} ]]; then
  cmake --build "$build" --target quorvane quorvane-cli stock_peer x11_pixels \
    wm_delete >/dev/null
  PASTE_BENCH_INSIDE=1 exec bash "$here/../tests/gui/with_xvfb.sh" \
    bash "$0" "$build" "$mib" "$runs" "$@"
fi
pages=("$@")
((${#pages[@]})) || pages=(url md5 base64 escape)

source "$here/../tests/gui/x11_window.sh"
quorvane=$build/app/gui/quorvane
builds=(ours)
declare -A binary=([ours]=$quorvane)
if [[ -n ${PASTE_BENCH_BASE:-} ]]; then
  builds+=(base)
  binary[base]=$(realpath "$PASTE_BENCH_BASE")
fi
cli=$build/app/quorvane-cli
pixels=$build/tests/gui/x11_pixels
export QT_IM_MODULE=none
work=$(mktemp -d)
at_exit 'rm -rf "$work"'

# Where the pages' boxes are, from the Url page's (the pages share one
# frame): memo and output in window pixels.
places=$("$build/tests/gui/stock_peer" --places) || fail "stock_peer --places failed"
read -r -a memo < <(awk '$1 == "memo" { print $2, $3, $4, $5 }' <<<"$places")
read -r -a output < <(awk '$1 == "output" { print $2, $3, $4, $5 }' <<<"$places")
# The page's origin: the input memo sits at (14, 25) in it.
ox=$((memo[0] - 14)) oy=$((memo[1] - 25))

# page_setup PAGE: sets tab (Ctrl+Tab presses from the Url page), keys (to
# pick the encoding mode from the input), to_out (the key from the input to
# the output), in_box, out_box (x y w h), cmd
# (quorvane-cli's, ending in the code page's option or none), crlf (1 when
# the input is a memo, which holds a pasted line break as CR LF; an edit box
# keeps LF).
page_setup() {
  case $1 in
    url)
      tab=0 to_out=F6 keys=(Tab Up Tab Up) cmd=(url-encode --ansi --codepage) crlf=1
      in_box=("${memo[@]}") out_box=("${output[@]}") ;;
    md5)
      tab=1 to_out=F6 keys=() cmd=(md5 --codepage) crlf=0
      in_box=($((ox + 11)) $((oy + 22)) 484 16)
      out_box=($((ox + 11)) $((oy + 61)) 484 16) ;;
    base64)
      tab=2 to_out=F6 keys=(Tab Up) cmd=(base64-encode --codepage) crlf=1
      in_box=("${memo[@]}") out_box=("${output[@]}") ;;
    escape)
      tab=3 to_out=F6 keys=(Tab Up) cmd=(escape) crlf=1
      in_box=("${memo[@]}") out_box=("${output[@]}") ;;
    *) fail "no page '$1'" ;;
  esac
}

# make_text CP FILE: MiB of text for code page CP.
make_text() {
  python3 - "$1" "$mib" "$2" <<'EOF'
import sys
cp, mib, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
if cp == "1252":
    line = "Grüße aus Köln: café crème, Œuvre à 5 €, naïve façade, déjà vu — Ça va?\n"
else:
    line = "中文测试 text 汉字与 ASCII 混排 12345，标点。编码转换 page 剪贴板 速度。\n"
data = line.encode("utf-8")
size = mib * 1024 * 1024
out = (data * (size // len(data) + 1))[:size]
# End on a whole character and a line break.
out = out[:out.rfind(b"\n") + 1]
open(path, "wb").write(out)
EOF
}

now_us() { echo "${EPOCHREALTIME//[.,]/}"; }
# cpu_ms PID: the CPU time the threads of process PID have spent, in ms.
cpu_ms() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ ns += $1 } END { printf "%.0f", ns / 1e6 }'; }
server=${WITH_XVFB_PID:?run under with_xvfb.sh}
# peak_mib PID: the peak resident size of process PID so far, in MiB.
peak_mib() { awk '/^VmHWM/ { printf "%.0f", $2 / 1024 }' /proc/"$1"/status; }
ms_since() { awk -v a="$1" -v b="$(now_us)" 'BEGIN { printf "%.0f", (b - a) / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# serve FILE: an xclip, a job of this script, serves FILE on the clipboard;
# sets $serving to its pid. A small xclip holds the clipboard first: once
# it has gone, FILE's owns the clipboard.
serve() {
  xclip -i -quiet -selection clipboard <<<marker >/dev/null 2>&1 &
  local marker=$!
  wait_for 10 selection_is clipboard marker || fail "xclip did not serve a marker"
  xclip -i -quiet -selection clipboard "$1" >/dev/null 2>&1 &
  serving=$!
  at_exit "end_job $serving"
  wait_for 10 process_gone "$marker" || fail "xclip did not take the clipboard for $1"
}
# read_clipboard FILE: xclip reads the clipboard into FILE; sets read_cpu_ms
# to its CPU.
read_clipboard() {
  perf stat -x, -e task-clock -o "$work/stat" xclip -o -selection clipboard >"$1"
  read_cpu_ms=$(awk -F, '$3 == "task-clock" { printf "%.0f", $1 }' "$work/stat")
}
# owned_by_qt: the clipboard's owner offers Qt's own targets.
owned_by_qt() { xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -q '^text/plain'; }

# floor FILE: sets floor_ms, the ms for xclip to take FILE from another
# xclip, and floor_cpu_ms, the CPU of both and of the X server meanwhile.
floor() {
  serve "$1"
  local t0 s0 x0
  s0=$(cpu_ms "$server") x0=$(cpu_ms "$serving") t0=$(now_us)
  read_clipboard "$work/floor.out"
  floor_ms=$(ms_since "$t0")
  [[ -z ${PASTE_BENCH_PHASES:-} ]] ||
    echo "phases: floor $(basename "$1"): ms $floor_ms, server $(($(cpu_ms "$server") - s0)), serving $(($(cpu_ms "$serving") - x0)), reading $read_cpu_ms" >&2
  floor_cpu_ms=$(($(cpu_ms "$server") - s0 + $(cpu_ms "$serving") - x0 + read_cpu_ms))
  cmp -s "$1" "$work/floor.out" || fail "xclip to xclip changed $1"
}

out_digest() { "$pixels" "$id" "${out_box[@]}" dump | md5sum; }
output_changed() { [[ $(out_digest) != "$before" ]]; }

# ours WINDOW PAGE CP INPUT RESULT [PERF-FILE]: sets paste_ms (Ctrl+V to the
# output shown), copy_ms (Ctrl+A Ctrl+C to xclip holding the result whole),
# window_cpu_ms and cpu_ms (the window's, the server's and both xclips')
# over both; the result in RESULT.
ours() {
  local t0 t1 w0 s0 x0 xclip_ms perf_pid= window=$1
  shift
  QUORVANE_CODEPAGE=$2 start_quorvane "$window"
  focus_window "$id"
  local i
  for ((i = 0; i < tab; ++i)); do xdotool key ctrl+Tab; done
  ((${#keys[@]} == 0)) || xdotool key --delay 30 "${keys[@]}"
  xdotool mousemove --window "$id" $((in_box[0] + 20)) $((in_box[1] + 8)) click 1
  serve "$3"
  before=$(out_digest)
  if [[ -n ${5:-} ]]; then
    local scope=(-p "$pid")
    [[ -z ${PASTE_BENCH_PERF_ALL:-} ]] || scope=(-a)
    perf record -q -F 2000 --call-graph dwarf,16384 "${scope[@]}" -o "$5" >/dev/null 2>&1 &
    perf_pid=$!
    sleep 1 # perf attaches
  fi
  local w1 s1 h0 h1
  h0=$(peak_mib "$pid")
  w0=$(cpu_ms "$pid") s0=$(cpu_ms "$server") x0=$(cpu_ms "$serving") t0=$(now_us)
  xdotool key --delay 0 ctrl+v
  until output_changed; do
    (($(now_us) - t0 < 120000000)) || fail "$1 $2: the output did not change in 120 s"
    sleep 0.01 # leave the cores to the window and the server
  done
  paste_ms=$(ms_since "$t0")
  xclip_ms=$(($(cpu_ms "$serving") - x0))
  w1=$(cpu_ms "$pid") s1=$(cpu_ms "$server") h1=$(peak_mib "$pid")
  t1=$(now_us)
  xdotool key --delay 0 "$to_out" ctrl+a ctrl+c
  until owned_by_qt; do
    (($(now_us) - t1 < 60000000)) || fail "$1 $2: nothing copied in 60 s"
    sleep 0.01 # leave the cores to the window and the server
  done
  read_clipboard "$4"
  copy_ms=$(ms_since "$t1")
  window_cpu_ms=$(($(cpu_ms "$pid") - w0))
  cpu_ms=$((window_cpu_ms + $(cpu_ms "$server") - s0 + xclip_ms + read_cpu_ms))
  [[ -z ${PASTE_BENCH_PHASES:-} ]] ||
    echo "phases: $window $1 $2: paste ms $paste_ms, window $((w1 - w0)), server $((s1 - s0)), serving $xclip_ms; copy ms $copy_ms, window $((window_cpu_ms - w1 + w0)), server $(($(cpu_ms "$server") - s1)), reading $read_cpu_ms; peak MiB $h0, $h1, $(peak_mib "$pid")" >&2
  if [[ -n $perf_pid ]]; then
    kill -INT "$perf_pid"
    wait "$perf_pid" 2>/dev/null || true
  fi
  close_quorvane "$build/tests/gui/wm_delete"
}

row='%-6s %-4s %-4s | %6s %6s %6s %6s %6s | %6s %6s %6s %6s | %5s %5s | %s\n'
printf "$row" page cp "" paste copy ours window all "in" out floor all wall cpu result
printf "$row" "" "" "" ms ms ms cpu-ms cpu-ms ms ms ms cpu-ms ratio ratio ""
for cp in 1252 936; do
  input=$work/input-$cp.txt
  make_text "$cp" "$input"
  for page in "${pages[@]}"; do
    page_setup "$page"
    want=$work/want
    args=("${cmd[@]}")
    [[ ${cmd[-1]} != --codepage ]] || args+=("$cp")
    if ((crlf)); then sed 's/$/\r/' "$input"; else cat "$input"; fi |
      "$cli" "${args[@]}" | sed -z 's/\n$//' >"$want"
    declare -A got=()
    for ((r = 0; r < runs; ++r)); do
      for b in "${builds[@]}"; do
        perf_file=
        if [[ -n ${PASTE_BENCH_PERF:-} ]] && ((r == runs - 1)); then
          mkdir -p "$PASTE_BENCH_PERF"
          perf_file=$PASTE_BENCH_PERF/$page-$cp-$b.data
        fi
        ours "${binary[$b]}" "$page" "$cp" "$input" "$work/got-$b" "$perf_file"
        got[$b,paste]+="$paste_ms " got[$b,copy]+="$copy_ms "
        got[$b,ours]+="$((paste_ms + copy_ms)) "
        got[$b,window]+="$window_cpu_ms " got[$b,cpu]+="$cpu_ms "
      done
      floor "$input"
      in_ms=$floor_ms in_cpu=$floor_cpu_ms
      floor "$work/got-ours"
      got[in]+="$in_ms " got[out]+="$floor_ms " got[floor]+="$((in_ms + floor_ms)) "
      got[floor_cpu]+="$((in_cpu + floor_cpu_ms)) "
    done
    declare -A m=()
    for k in "${!got[@]}"; do m[$k]=$(median <<<"${got[$k]}"); done
    for b in "${builds[@]}"; do
      # A copy ends the memo's lines with LF alone.
      if cmp -s <(tr -d '\r' <"$work/got-$b") <(tr -d '\r' <"$want"); then
        verdict="as quorvane-cli ($(stat -c %s "$work/got-$b") bytes)"
      else
        verdict="DIFFERS from quorvane-cli ($(stat -c %s "$work/got-$b") bytes, want $(stat -c %s "$want"))"
      fi
      printf "$row" "$page" "$cp" "$b" "${m[$b,paste]}" "${m[$b,copy]}" "${m[$b,ours]}" \
        "${m[$b,window]}" "${m[$b,cpu]}" "${m[in]}" "${m[out]}" "${m[floor]}" \
        "${m[floor_cpu]}" "$(ratio "${m[$b,ours]}" "${m[floor]}")" \
        "$(ratio "${m[$b,cpu]}" "${m[floor_cpu]}")" "$verdict"
    done
  done
done
echo "($mib MiB of UTF-8 text; medians of $runs runs; ratios: ours over the floor)"
