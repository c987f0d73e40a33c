#!/usr/bin/env bash
# The window with large input: for every page, inputs of 1 KiB to 10 MiB as
# one line of words and as 76-character lines, pasted, converted and painted;
# then keystrokes at the end of the input; and the growth of the peak
# resident size over the paste. Each case runs in a process of its own and is
# stopped after CAP seconds (default 60); what it did not reach shows as
# "> N s".
#   bash bench/window_bench.sh [build-dir] [cap-seconds] [page...]
#   WINDOW_BENCH=/path/to/window_bench bash bench/window_bench.sh ...
set -euo pipefail
build=${1:-build}
cap=${2:-60}
shift $(( $# > 2 ? 2 : $# ))
pages=("$@")
(( ${#pages[@]} )) || pages=(url base64 escape md5)
# WINDOW_BENCH names a window_bench binary to run instead of building one,
# e.g. a copy kept from an earlier build to compare against.
bench=${WINDOW_BENCH:-}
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
ms() {  # milliseconds, painted-flag -> cell
  awk -v m="$1" -v p="$2" 'BEGIN {
    s = (m >= 1000) ? sprintf("%.2f s", m / 1000) : sprintf("%.1f ms", m)
    if (p != 1) s = s " (not painted)"
    print s }'
}

printf '%-7s %-6s %-8s | %-18s | %-18s | %s\n' page lines input \
  "paste -> painted" "keystroke at end" "peak RSS growth"
printf -- '--------+--------+---------+--------------------+--------------------+----------------\n'
for page in "${pages[@]}"; do
  shapes=(single multi)
  [[ $page == md5 ]] && shapes=(single)  # a single-line edit
  for shape in "${shapes[@]}"; do
    for size in "${sizes[@]}"; do
      start=$(date +%s.%N)
      out=$(timeout -s KILL "$cap" "$bench" "$page" "$size" "$shape" 2>/dev/null || true)
      spent=$(echo "$(date +%s.%N) - $start" | bc -l)
      paste=$(awk '$1 == "paste" {print $2, $3}' <<<"$out")
      rss=$(awk '$1 == "rss" {print $2}' <<<"$out")
      key=$(awk '$1 == "key" {print $2, $3}' <<<"$out")
      if [[ -n $paste ]]; then
        paste_cell=$(ms $paste)
      else
        paste_cell="> $cap s"
      fi
      if [[ -n $key ]]; then
        key_cell=$(ms $key)
      elif [[ -n $paste ]]; then
        key_cell="> $(awk -v c="$cap" -v p="${paste%% *}" 'BEGIN {printf "%.0f", c - p / 1000}') s"
      else
        key_cell="not reached"
      fi
      if [[ -n $rss ]]; then
        rss_cell=$(awk -v k="$rss" -v n="$size" 'BEGIN {
          printf "%.1f MiB (%.1fx input)", k / 1024, k * 1024 / n }')
      else
        rss_cell="-"
      fi
      printf '%-7s %-6s %-8s | %-18s | %-18s | %s\n' "$page" "$shape" \
        "$(label "$size")" "$paste_cell" "$key_cell" "$rss_cell"
    done
  done
done
