#!/usr/bin/env bash
# Url page benchmarks: UrlCode in-process, then quorvane-cli against Node's
# encodeURIComponent/decodeURIComponent as whole processes on the same bytes,
# run alternately and compared by median.
#   bash bench/url_bench.sh [build-dir]
set -euo pipefail
build=${1:-build}
cli=$build/app/quorvane-cli
cmake --build "$build" --target quorvane-cli url_bench >/dev/null
"$build/bench/url_bench"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# 64 MiB of mixed UTF-8 text, and its encoded form from Node.
node -e '
const pieces = ["the ", "quick ", "brown ", "fox, ", "jumps ", "over-the ",
  "lazy_dog. ", "https://example.org/a?b=c&d=e ", "\r\n", "中文 ", "Grüße ", "100% "];
let out = [], size = 0, i = 0;
while (size < 64 * 1048576) { const p = pieces[i]; out.push(p);
  size += Buffer.byteLength(p); i = (i * 7 + 3) % 12; }
require("fs").writeFileSync(process.argv[1], out.join(""));' "$dir/text"
node -e 'const fs = require("fs");
fs.writeFileSync(process.argv[2], encodeURIComponent(fs.readFileSync(process.argv[1], "utf8")));' \
  "$dir/text" "$dir/encoded"

node_encode='const fs = require("fs"); fs.writeFileSync("/dev/null", encodeURIComponent(fs.readFileSync(0, "utf8")));'
node_decode='const fs = require("fs"); fs.writeFileSync("/dev/null", decodeURIComponent(fs.readFileSync(0, "utf8")));'

seconds() {  # command... < input; prints wall seconds
  local start end
  start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

compare() {  # label input ours... -- theirs...
  local label=$1 input=$2; shift 2
  local ours=() theirs=()
  while [[ $1 != -- ]]; do ours+=("$1"); shift; done; shift; theirs=("$@")
  local a=() b=()
  for _ in 1 2 3 4 5; do
    a+=("$(seconds "${ours[@]}" <"$input")")
    b+=("$(seconds "${theirs[@]}" <"$input")")
  done
  local ma mb
  ma=$(printf '%s\n' "${a[@]}" | median); mb=$(printf '%s\n' "${b[@]}" | median)
  printf '%-12s quorvane-cli %.3f s   node %.3f s   node/ours %.2fx faster\n' \
    "$label" "$ma" "$mb" "$(echo "$mb / $ma" | bc -l)"
}

compare url-encode "$dir/text" "$cli" url-encode -- node -e "$node_encode"
compare url-decode "$dir/encoded" "$cli" url-decode -- node -e "$node_decode"
