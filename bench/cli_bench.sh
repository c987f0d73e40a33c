#!/usr/bin/env bash
# quorvane-cli as a whole process against its peers, run side by side
# (alternating, round after round) in one run: Node's encodeURIComponent,
# decodeURIComponent, escape() and unescape() (bench/cli_bench.js), coreutils
# base64 and base64 -d -i, md5sum. Every command on three texts (ASCII, Latin
# thick with accents, Chinese and Japanese amid ASCII), the code-page
# commands in each code page. File in, /dev/null out; wall time, CPU time
# (user + system, which the machine's load disturbs less) and peak RSS
# (/usr/bin/time) of each, medians of the rounds; the peers' figures are
# taken in the same rounds as ours, and each ratio is peer / ours, so above
# 1 we are faster. A row misses its target when the CPU ratio is below it,
# or when our peak RSS is over 32 MiB.
#   bash bench/cli_bench.sh [quorvane-cli [SIZE-MiB...]]      (default 128)
# Environment:
#   CLI_BENCH_ROUNDS  rounds (default 3)
#   CLI_BENCH_PAGES   code pages (default "1252 936 932 65001")
#   CLI_BENCH_TEXTS   texts (default "ascii latin cjk"; also "mixed")
#   CLI_BENCH_COMMANDS  commands (default all: "url-encode url-decode escape
#                     unescape base64-encode base64-decode md5")
#   CLI_BENCH_BEFORE  path of another quorvane-cli (an older build) measured
#                     in the same rounds, shown as "before"
#   CLI_BENCH_DIR     where the inputs are made (default /tmp; removed after)
# The peers work on the text's UTF-8, ours on the same text; the ANSI
# url-decode and base64-decode read our own encoding of the text in the
# code page, as the page gives it. Commands that do not depend on the code
# page (escape, unescape, --utf8 url) are measured once per text.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=$(realpath "${1:-$here/../build/app/quorvane-cli}")
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(128)
rounds=${CLI_BENCH_ROUNDS:-3}
read -r -a pages <<<"${CLI_BENCH_PAGES:-1252 936 932 65001}"
read -r -a texts <<<"${CLI_BENCH_TEXTS:-ascii latin cjk}"
commands=" ${CLI_BENCH_COMMANDS:-url-encode url-decode escape unescape base64-encode base64-decode md5} "
wanted() { [[ $commands == *" $1 "* ]]; }
before=${CLI_BENCH_BEFORE:-}
[[ -z $before ]] || before=$(realpath "$before")
for tool in node base64 md5sum /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "cli_bench.sh: needs $tool" >&2; exit 2; }
done
max_rss_kib=$((32 * 1024))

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

# The programs of one group, added by `program` and run by `group`.
names=() inputs=() cmds=()
program() {  # name input command...
  names+=("$1")
  inputs+=("$2")
  shift 2
  cmds+=("$(printf '%q ' "$@")")
}

# Runs every program of the group `rounds` times, alternating, then prints
# one line per program but the last (the peer): its medians, the peer's, and
# the peer / ours ratios against `target` (the least CPU ratio wanted).
group() {  # label target
  local label=$1 target=$2 r i n=${#names[@]}
  for ((i = 0; i < n; i++)); do : >"$dir/runs.$i"; done
  for ((r = 0; r < rounds; r++)); do
    for ((i = 0; i < n; i++)); do
      eval "measure \"\${inputs[i]}\" ${cmds[i]}" >>"$dir/runs.$i"
    done
  done
  local wall=() cpu=() rss=() failed=()
  for ((i = 0; i < n; i++)); do
    if grep -q fail "$dir/runs.$i"; then
      failed[i]=1
      echo "  $label ${names[i]} failed: $(head -c 200 "$dir/err")" >&2
      wall[i]=0 cpu[i]=0 rss[i]=0
      continue
    fi
    wall[i]=$(awk '{print $1}' "$dir/runs.$i" | median)
    cpu[i]=$(awk '{print $2}' "$dir/runs.$i" | median)
    rss[i]=$(awk '{print $3}' "$dir/runs.$i" | median)
  done
  local p=$((n - 1))
  for ((i = 0; i < p; i++)); do
    [[ -z ${failed[i]:-} && -z ${failed[p]:-} ]] || {
      printf '  %-22s %-14s FAILED\n' "$label" "${names[i]}"
      continue
    }
    awk -v l="$label" -v n="${names[i]}" -v w="${wall[i]}" -v c="${cpu[i]}" \
        -v m="${rss[i]}" -v pn="${names[p]}" -v pw="${wall[p]}" \
        -v pc="${cpu[p]}" -v t="$target" -v max="$max_rss_kib" 'BEGIN {
      # A time below the 10 ms that /usr/bin/time tells gives no ratio.
      wr = w > 0 && pw > 0 ? sprintf("%6.2fx", pw / w) : "      -"
      cr = c > 0 && pc > 0 ? sprintf("%6.2fx", pc / c) : "      -"
      miss = (c > 0 && pc > 0 && pc / c < t ? " cpu" : "") (m > max ? " rss" : "")
      printf "  %-22s %-14s %6.2f %6.2f %6.1f | %-14s %6.2f %6.2f | %s %s  >=%-4s %s\n",
        l, n, w, c, m / 1024, pn, pw, pc, wr, cr, t, miss == "" ? "ok" : "MISS" miss }'
  done
  names=() inputs=() cmds=()
}

# Ours in each code page (and the older build), then the peer.
ours_in_pages() {  # input args...
  local input=$1 cp
  shift
  for cp in "${pages[@]}"; do
    program "cp$cp" "$input" "$cli" "$@" --codepage "$cp"
    [[ -z $before ]] || program "before cp$cp" "$input" "$before" "$@" --codepage "$cp"
  done
}
ours_once() {  # input args...
  local input=$1
  shift
  program ours "$input" "$cli" "$@"
  [[ -z $before ]] || program before "$input" "$before" "$@"
}

for size in "${sizes[@]}"; do
  for kind in "${texts[@]}"; do
    text=$dir/$kind.txt
    node "$js" block "$kind" >"$dir/block"
    for ((i = 0; i < size; i++)); do cat "$dir/block"; done >"$text"
    node "$js" encodeURIComponent <"$text" >"$dir/url"
    node "$js" escape <"$text" >"$dir/esc"
    base64 <"$text" >"$dir/b64"
    for cp in "${pages[@]}"; do
      # Our own pages' encodings; the ANSI decoders read them.
      "$cli" base64-encode --codepage "$cp" <"$text" >"$dir/b64.$cp"
      "$cli" url-encode --ansi --codepage "$cp" <"$text" >"$dir/url.$cp"
    done
    echo
    echo "== $size MiB of $kind text ($(stat -c %s "$text") bytes), $rounds round(s); seconds, MiB"
    printf '  %-22s %-14s %6s %6s %6s | %-14s %6s %6s | %7s %7s  %-6s\n' \
      command ours wall cpu RSS peer wall cpu wall cpu target
    if wanted url-encode; then
      ours_once "$text" url-encode --utf8
      program node "$text" node "$js" encodeURIComponent
      group "url-encode --utf8" 10
      ours_in_pages "$text" url-encode --ansi
      program node "$text" node "$js" encodeURIComponent
      group "url-encode --ansi" 10
    fi
    if wanted url-decode; then
      ours_once "$dir/url" url-decode --utf8
      program node "$dir/url" node "$js" decodeURIComponent
      group "url-decode --utf8" 10
      for cp in "${pages[@]}"; do
        program "cp$cp" "$dir/url.$cp" "$cli" url-decode --ansi --codepage "$cp"
        [[ -z $before ]] ||
          program "before cp$cp" "$dir/url.$cp" "$before" url-decode --ansi --codepage "$cp"
      done
      program node "$dir/url" node "$js" decodeURIComponent
      group "url-decode --ansi" 10
    fi
    if wanted escape; then
      ours_once "$text" escape
      program node "$text" node "$js" escape
      group escape 10
    fi
    if wanted unescape; then
      ours_once "$dir/esc" unescape
      program node "$dir/esc" node "$js" unescape
      group unescape 10
    fi
    if wanted base64-encode; then
      ours_in_pages "$text" base64-encode
      program base64 "$text" base64
      group base64-encode 2
    fi
    if wanted base64-decode; then
      for cp in "${pages[@]}"; do
        program "cp$cp" "$dir/b64.$cp" "$cli" base64-decode --codepage "$cp"
        [[ -z $before ]] ||
          program "before cp$cp" "$dir/b64.$cp" "$before" base64-decode --codepage "$cp"
      done
      program "base64 -d -i" "$dir/b64" base64 -d -i
      group base64-decode 2
    fi
    if wanted md5; then
      ours_in_pages "$text" md5
      program md5sum "$text" md5sum
      group md5 0.95
    fi
    rm -f "$dir"/*.txt "$dir"/url* "$dir"/esc "$dir"/b64*
  done
done
