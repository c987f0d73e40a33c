#!/usr/bin/env bash
# quorvane-cli as a whole process against its peers on the same bytes, run
# side by side (alternating) in one run: Node's encodeURIComponent,
# decodeURIComponent, escape() and unescape() (bench/cli_bench.js), coreutils
# base64 and base64 -d -i, md5sum. File in, /dev/null out; wall time, CPU
# time (user + system, which the machine's load disturbs less) and peak RSS
# beside each, medians of the rounds.
#   bash bench/cli_bench.sh [quorvane-cli [SIZE-MiB...]]     (default 256 1024)
# Environment: CLI_BENCH_ROUNDS (default 3), CLI_BENCH_BEFORE=path of another
# quorvane-cli to measure in the same run (an older build), CLI_BENCH_DIR
# (default /tmp; inputs are made there and removed at the end).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=$(realpath "${1:-$here/../build/app/quorvane-cli}")
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(256 1024)
rounds=${CLI_BENCH_ROUNDS:-3}
before=${CLI_BENCH_BEFORE:-}
for tool in node base64 md5sum /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "cli_bench.sh: needs $tool" >&2; exit 2; }
done

dir=$(mktemp -d "${CLI_BENCH_DIR:-/tmp}/quorvane-cli-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
js=$here/cli_bench.js

median() { sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

# One run: "wall cpu rss-KiB", or "fail" when the command failed.
measure() {  # input command...
  local input=$1
  shift
  if /usr/bin/time -f '%e %U %S %M' -o "$dir/time" "$@" <"$input" >/dev/null 2>"$dir/err"; then
    awk '{printf "%.3f %.3f %d\n", $1, $2 + $3, $4}' "$dir/time"
  else
    echo "fail"
  fi
}

# Runs every program of a row `rounds` times, alternating; prints one line
# per program: "name wall cpu rss" (medians).
row() {  # label input target -- name cmd... -- name cmd... [-- ...]
  local label=$1 input=$2 target=$3
  shift 4
  local names=() cmds=() cmd=()
  while (($#)); do
    names+=("$1"); shift; cmd=()
    while (($#)) && [[ $1 != -- ]]; do cmd+=("$1"); shift; done
    (($#)) && shift
    cmds+=("$(printf '%q ' "${cmd[@]}")")
  done
  local r i
  for ((i = 0; i < ${#names[@]}; i++)); do : >"$dir/runs.$i"; done
  for ((r = 0; r < rounds; r++)); do
    for ((i = 0; i < ${#names[@]}; i++)); do
      eval "measure \"\$input\" ${cmds[i]}" >>"$dir/runs.$i"
    done
  done
  local ours_wall ours_cpu
  for ((i = 0; i < ${#names[@]}; i++)); do
    if grep -q fail "$dir/runs.$i"; then
      printf '  %-26s %-14s failed: %s\n' "$label" "${names[i]}" "$(head -c 200 "$dir/err")"
      continue
    fi
    local wall cpu rss
    wall=$(awk '{print $1}' "$dir/runs.$i" | median)
    cpu=$(awk '{print $2}' "$dir/runs.$i" | median)
    rss=$(awk '{print $3}' "$dir/runs.$i" | median)
    if ((i == 0)); then ours_wall=$wall ours_cpu=$cpu; fi
    awk -v l="$label" -v n="${names[i]}" -v w="$wall" -v c="$cpu" -v m="$rss" \
        -v ow="$ours_wall" -v oc="$ours_cpu" -v t="$target" -v b="$(stat -c %s "$input")" 'BEGIN {
      printf "  %-26s %-14s %8.2f s %7.2f s cpu %9.1f MiB RSS %7.0f MB/s", l, n, w, c, m / 1024, b / w / 1e6
      if (NR == 0 && n != "quorvane-cli") printf "   peer/ours: %5.2fx wall %5.2fx cpu (target %s)", w / ow, c / oc, t
      printf "\n" }'
  done
}

for size in "${sizes[@]}"; do
  for kind in ascii mixed; do
    text=$dir/$kind.txt
    node "$js" block "$kind" >"$dir/block"
    for ((i = 0; i < size; i++)); do cat "$dir/block"; done >"$text"
    node "$js" encodeURIComponent <"$text" >"$dir/url"
    node "$js" escape <"$text" >"$dir/esc"
    base64 <"$text" >"$dir/b64"
    echo
    echo "== $size MiB of $kind text ($(stat -c %s "$text") bytes), $rounds round(s)"
    peers_before=()
    ours() {  # name args... -> the "-- name cmd" groups for ours (and before)
      local args=("$@")
      printf '%s\0' quorvane-cli "$cli" "${args[@]}" --
      if [[ -n $before ]]; then printf '%s\0' before "$before" "${args[@]}" --; fi
    }
    run_row() {  # label input target ours-args... ++ peer-name peer-cmd...
      local label=$1 input=$2 target=$3
      shift 3
      local a=() p=()
      while [[ $1 != ++ ]]; do a+=("$1"); shift; done
      shift
      p=("$@")
      local groups=()
      mapfile -d '' groups < <(ours "${a[@]}")
      row "$label" "$input" "$target" -- "${groups[@]}" "${p[@]}"
    }
    run_row url-encode "$text" ">=10x" url-encode ++ node node "$js" encodeURIComponent
    run_row url-decode "$dir/url" ">=10x" url-decode ++ node node "$js" decodeURIComponent
    run_row escape "$text" ">=10x" escape ++ node node "$js" escape
    run_row unescape "$dir/esc" ">=10x" unescape ++ node node "$js" unescape
    run_row base64-encode "$text" ">=2x" base64-encode --codepage 1252 ++ base64 base64
    run_row base64-decode "$dir/b64" ">=2x" base64-decode --codepage 1252 ++ "base64 -d -i" base64 -d -i
    run_row "md5 (standard input)" "$text" ">=0.95x" md5 --codepage 1252 ++ md5sum md5sum
    rm -f "$text" "$dir/url" "$dir/esc" "$dir/b64"
  done
done
