#!/usr/bin/env bash
# Escape and Base64 pages against their peers on the same 64 MiB of ASCII
# text, run alternately and compared by median; a ratio is our time over the
# peer's, so at most 1.00 means no slower.
#   bash bench/text_bench.sh [build-dir] [rounds]
# In-process: EscapeText/UnEscapeText (bench/text_bench.cpp, with huge pages
# for its whole-text buffers) against Node's escape()/unescape()
# (bench/text_bench.js). Whole process: quorvane-cli against coreutils base64
# and against node running escape()/unescape() on standard input.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
rounds=${2:-5}
cli=$build/app/quorvane-cli
bench=$build/bench/text_bench
cmake --build "$build" --target quorvane-cli text_bench >/dev/null
for tool in node base64; do
  command -v "$tool" >/dev/null || { echo "text_bench.sh: needs $tool" >&2; exit 2; }
done

dir=$(mktemp -d /tmp/quorvane-text-bench.XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$bench" --write-data "$dir/data" 64
"$cli" escape <"$dir/data" >"$dir/escaped"
node -e 'const fs = require("fs");
fs.writeFileSync(process.argv[2], escape(fs.readFileSync(process.argv[1], "latin1")), "latin1");' \
  "$dir/data" "$dir/escaped.node"
base64 <"$dir/data" >"$dir/data.b64"
echo "data: $(wc -c <"$dir/data") bytes of ASCII text; escaped $(wc -c <"$dir/escaped")," \
  "by node $(wc -c <"$dir/escaped.node"); base64 $(wc -c <"$dir/data.b64")"

median() { sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
row() {  # label ours-seconds peer-seconds input-bytes peer-name
  awk -v l="$1" -v a="$2" -v b="$3" -v n="$4" -v p="$5" 'BEGIN {
    printf "%-34s %7.3f s %6.0f MB/s | %-22s %7.3f s %6.0f MB/s | %5.2f %s\n",
      l, a, n / a / 1e6, p, b, n / b / 1e6, a / b, (a <= b ? "ok" : "SLOWER") }'
}
header() {
  printf '\n%s\n%-34s %22s | %-41s | %s\n' "$1" "" "ours" "peer" "ours/peer"
}

# In-process, alternating the two programs; each reports medians of five.
: >"$dir/ours.in" ; : >"$dir/node.in"
for ((r = 0; r < rounds; r++)); do
  GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "$bench" "$dir/data" "$dir/escaped" "$dir/data.b64" >>"$dir/ours.in"
  node "$here/text_bench.js" "$dir/data" "$dir/escaped" >>"$dir/node.in"
done
inproc() {  # file name -> "median-seconds bytes"
  local s
  s=$(awk -v n="$2" '$1 == n {print $2}' "$1" | median)
  echo "$s $(awk -v n="$2" '$1 == n {print $3; exit}' "$1")"
}
header "In-process, median of $rounds x 5 runs (UTF-16 text in, text out)"
read -r a n < <(inproc "$dir/ours.in" EscapeText)
read -r b _ < <(inproc "$dir/node.in" escape)
row "EscapeText" "$a" "$b" "$n" "node escape()"
read -r a n < <(inproc "$dir/ours.in" "UnEscapeText(escaped)")
read -r b _ < <(inproc "$dir/node.in" "unescape(escaped)")
row "UnEscapeText (escaped data)" "$a" "$b" "$n" "node unescape()"
read -r a n < <(inproc "$dir/ours.in" "UnEscapeText(plain)")
read -r b _ < <(inproc "$dir/node.in" "unescape(plain)")
row "UnEscapeText (plain data)" "$a" "$b" "$n" "node unescape()"
echo "  our other steps (MB/s of input):"
for name in "Base64Encode(bytes)" "Base64Decode(bytes)" Base64EncodeText \
    Base64DecodeText TextToAnsi AnsiToText Utf8ToUtf16 Utf16ToUtf8; do
  read -r a n < <(inproc "$dir/ours.in" "$name")
  awk -v l="$name" -v a="$a" -v n="$n" 'BEGIN {printf "    %-22s %7.3f s %6.0f MB/s\n", l, a, n / a / 1e6}'
done

# Whole processes, input from a file, output to /dev/null.
seconds() {  # input command...
  local input=$1 start end
  shift
  start=$(date +%s%N)
  "$@" <"$input" >/dev/null
  end=$(date +%s%N)
  awk -v d=$((end - start)) 'BEGIN {printf "%.4f\n", d / 1e9}'
}
compare() {  # label input peer-name ours... -- peer...
  local label=$1 input=$2 peer=$3
  shift 3
  local ours=() theirs=() a=() b=()
  while [[ $1 != -- ]]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  for ((r = 0; r < rounds; r++)); do
    a+=("$(seconds "$input" "${ours[@]}")")
    b+=("$(seconds "$input" "${theirs[@]}")")
  done
  last_ours=$(printf '%s\n' "${a[@]}" | median)
  row "$label" "$last_ours" "$(printf '%s\n' "${b[@]}" | median)" \
    "$(wc -c <"$input")" "$peer"
}
node_escape='const fs = require("fs");
fs.writeFileSync(1, escape(fs.readFileSync(0, "latin1")), "latin1");'
node_unescape='const fs = require("fs");
fs.writeFileSync(1, unescape(fs.readFileSync(0, "latin1")), "latin1");'

header "Whole process, median of $rounds runs (file in, /dev/null out)"
compare "quorvane-cli base64-encode" "$dir/data" "base64" \
  "$cli" base64-encode --codepage 1252 -- base64
compare "quorvane-cli base64-decode" "$dir/data.b64" "base64 -d -i" \
  "$cli" base64-decode --codepage 1252 -- base64 -d -i
compare "quorvane-cli escape" "$dir/data" "node escape()" \
  "$cli" escape -- node -e "$node_escape"
cli_escape=$last_ours
compare "quorvane-cli unescape (escaped data)" "$dir/escaped" "node unescape()" \
  "$cli" unescape -- node -e "$node_unescape"
cli_unescape=$last_ours
compare "quorvane-cli unescape (node's escape)" "$dir/escaped.node" "node unescape()" \
  "$cli" unescape -- node -e "$node_unescape"

header "Whole quorvane-cli process against node's in-process time"
read -r b n < <(inproc "$dir/node.in" escape)
row "quorvane-cli escape" "$cli_escape" "$b" "$n" "escape() in-process"
read -r b n < <(inproc "$dir/node.in" "unescape(escaped)")
row "quorvane-cli unescape (escaped data)" "$cli_unescape" "$b" "$n" "unescape() in-process"
