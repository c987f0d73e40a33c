#!/usr/bin/env bash
# The window with large input: for every page, inputs of 1 KiB to 10 MiB as
# one line of words and as 76-character lines, pasted, converted and painted;
# then keystrokes at the end of the input; and the growth of the peak
# resident size over the paste. Each case runs twice, side by side: our
# window, and its peer, the same page built from Qt's own text boxes
# (QPlainTextEdit memos, a QLineEdit) as the window had them before. A ratio
# is ours over the peer's, so below 1.00 means faster. Each run is a process
# of its own, stopped after CAP seconds (default 60); what it did not reach
# shows as "> N s".
#   bash bench/window_bench.sh [build-dir] [cap-seconds] [page...]
#   WINDOW_BENCH=/path/to/window_bench bash bench/window_bench.sh ...
#   WINDOW_BENCH_BASE=/path/to/old/window_bench bash bench/window_bench.sh ...
# With WINDOW_BENCH_BASE the peer is that build's window (say, one kept from
# before a change) instead of Qt's boxes, run side by side with ours; it
# must take --codepage.
# WINDOW_BENCH_CODEPAGES: the windows' ANSI code pages, each case run in
# each, one row apiece (default 936), e.g. "1252 936" to see that a
# keystroke costs no more in a double-byte code page.
set -euo pipefail
build=${1:-build}
cap=${2:-60}
shift $(($# > 2 ? 2 : $#))
pages=("$@")
((${#pages[@]})) || pages=(url base64 escape md5)
# WINDOW_BENCH names a window_bench binary to run instead of building one,
# e.g. a copy kept from an earlier build to compare against.
bench=${WINDOW_BENCH:-}
base=${WINDOW_BENCH_BASE:-}
read -r -a codepages <<<"${WINDOW_BENCH_CODEPAGES:-936}"
if [[ -z $bench ]]; then
  cmake --build "$build" --target window_bench >/dev/null
  bench=$build/bench/window_bench
fi

sizes=(1024 102400 1048576 10485760)
label() {
  case $1 in
    1024) echo "1 KiB" ;; 102400) echo "100 KiB" ;;
    1048576) echo "1 MiB" ;; 10485760) echo "10 MiB" ;;
  esac
}

# run [--peer] cp page size shape: sets paste, paste_ok, key, key_ok, rss
# (milliseconds, painted flags, KiB; empty when not reached).
run() {
  local out binary=$bench peer=()
  if [[ $1 == --peer ]]; then
    if [[ -n $base ]]; then binary=$base; else peer=(--peer); fi
    shift
  fi
  out=$(timeout -s KILL "$cap" "$binary" "${peer[@]}" --codepage "$@" \
    2>/dev/null || true)
  paste='' paste_ok='' key='' key_ok=''
  read -r paste paste_ok < <(awk '$1 == "paste" {print $2, $3}' <<<"$out") || true
  read -r key key_ok < <(awk '$1 == "key" {print $2, $3}' <<<"$out") || true
  rss=$(awk '$1 == "rss" {print $2}' <<<"$out")
}

# The seconds a run had left for its keystrokes after a paste of $1 ms.
left() {
  if [[ -z $1 ]]; then
    echo "$cap"
  else
    awk -v c="$cap" -v p="$1" 'BEGIN { printf "%.0f", c - p / 1000 }'
  fi
}

# ms painted-flag bound-seconds: one cell; "> bound s" when not reached.
cell() {
  if [[ -z $1 ]]; then
    echo "> $3 s"
    return
  fi
  awk -v m="$1" -v p="$2" 'BEGIN {
    s = (m >= 1000) ? sprintf("%.2f s", m / 1000) : sprintf("%.1f ms", m)
    if (p != 1) s = s " (unpainted)"
    print s }'
}

# ours-ms peer-ms peer-bound-seconds: ours over peer; a peer stopped by
# the cap gives a bound.
ratio() {
  if [[ -z $1 ]]; then
    echo "-"
  elif [[ -z $2 ]]; then
    awk -v a="$1" -v c="$3" 'BEGIN { printf "< %.4f", a / (c * 1000) }'
  else
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'
  fi
}

memory() {  # KiB size -> "MiB (x input)"
  if [[ -z $1 ]]; then
    echo "-"
    return
  fi
  awk -v k="$1" -v n="$2" 'BEGIN { printf "%.1f MiB (%.1fx)", k / 1024, k * 1024 / n }'
}

row='%-6s %-6s %-7s %-5s | %-10s %-10s %-8s | %-10s %-10s %-8s | %-17s %s\n'
printf "$row" page lines input cp "paste" "peer" "ratio" "keystroke" "peer" \
  "ratio" "peak RSS growth" "peer"
printf -- '------------------------------+--------------------------------+'
printf -- '--------------------------------+--------------------------------\n'
for page in "${pages[@]}"; do
  shapes=(single multi)
  [[ $page == md5 ]] && shapes=(single) # a single-line edit
  for shape in "${shapes[@]}"; do
    for size in "${sizes[@]}"; do
      for cp in "${codepages[@]}"; do
        run "$cp" "$page" "$size" "$shape"
        a_paste=$paste a_paste_ok=$paste_ok a_key=$key a_key_ok=$key_ok a_rss=$rss
        run --peer "$cp" "$page" "$size" "$shape"
        printf "$row" "$page" "$shape" "$(label "$size")" "$cp" \
          "$(cell "$a_paste" "$a_paste_ok" "$cap")" \
          "$(cell "$paste" "$paste_ok" "$cap")" \
          "$(ratio "$a_paste" "$paste" "$cap")" \
          "$(cell "$a_key" "$a_key_ok" "$(left "$a_paste")")" \
          "$(cell "$key" "$key_ok" "$(left "$paste")")" \
          "$(ratio "$a_key" "$key" "$(left "$paste")")" \
          "$(memory "$a_rss" "$size")" "$(memory "$rss" "$size")"
      done
    done
  done
done
