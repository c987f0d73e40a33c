#!/usr/bin/env bash
# MD5 benchmarks, measured side by side with md5sum and openssl in one run:
#   1. quorvane-cli md5 FILE vs md5sum FILE on 512 MiB (paired, alternating)
#   2. peak memory hashing a 4 GiB sparse file vs a 1 MiB file
#   3. in-process: MD5String on 1 MiB, hashing speed vs openssl, read sizes
# Usage: bash bench/md5_bench.sh [quorvane-cli [md5_bench]]
#   (defaults: build/app/quorvane-cli build/bench/md5_bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=$(realpath "${1:-$root/build/app/quorvane-cli}")
inproc=$(realpath "${2:-$root/build/bench/md5_bench}")
pairs=${MD5_BENCH_PAIRS:-9}

if [[ ! -x /usr/bin/time ]]; then
  echo "installing the 'time' package for peak-memory figures"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time >/dev/null
fi

work=$(mktemp -d /tmp/quorvane-md5-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One run of the command, output discarded: "wall-seconds cpu-seconds".
elapsed() {
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%U %S' -o "$work/cpu" "$@" >/dev/null
  awk -v a="$EPOCHREALTIME" -v b="$start" -v cpu="$(tail -1 "$work/cpu")" \
    'BEGIN { split(cpu, c, " "); print a - b, c[1] + c[2] }'
}

echo "== 1. quorvane-cli md5 vs md5sum, 512 MiB file, $pairs paired runs"
big=$work/big.bin
head -c $((512 << 20)) /dev/urandom >"$big"
ours=$("$cli" md5 "$big" | cut -c1-32)
theirs=$(md5sum "$big" | cut -c1-32)
if [[ $ours != "$theirs" ]]; then
  echo "digests differ: $ours vs $theirs" >&2
  exit 1
fi
: >"$work/runs"
for ((i = 0; i < pairs; i++)); do
  # Alternate who goes first, so drift in machine load hits both alike.
  if ((i % 2 == 0)); then
    a=$(elapsed "$cli" md5 "$big"); b=$(elapsed md5sum "$big")
  else
    b=$(elapsed md5sum "$big"); a=$(elapsed "$cli" md5 "$big")
  fi
  echo "$a $b" >>"$work/runs"
done
col() { awk -v f="$1" '{ print $f }' "$work/runs" | median; }
awk -v a="$(col 1)" -v b="$(col 3)" -v r="$(awk '{ print $1 / $3 }' "$work/runs" | median)" \
    -v ac="$(col 2)" -v bc="$(col 4)" -v rc="$(awk '{ print $2 / $4 }' "$work/runs" | median)" 'BEGIN {
  mb = 512 * 1048576 / 1e6
  printf "quorvane-cli: median %.3f s wall (%.0f MB/s), %.3f s CPU\n", a, mb / a, ac
  printf "md5sum:       median %.3f s wall (%.0f MB/s), %.3f s CPU\n", b, mb / b, bc
  printf "time ratio quorvane-cli/md5sum: %.3f wall, %.3f CPU (medians of paired ratios; target <= 1.0)\n", r, rc
}'

echo
echo "== 2. peak memory (max RSS), 4 GiB sparse file vs 1 MiB file"
sparse=$work/sparse.bin
small=$work/small.bin
truncate -s 4G "$sparse"
head -c $((1 << 20)) /dev/urandom >"$small"
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
rss_big=$(peak "$cli" md5 "$sparse")
rss_small=$(peak "$cli" md5 "$small")
sum_big=$(peak md5sum "$sparse")
sum_small=$(peak md5sum "$small")
echo "quorvane-cli: 4 GiB ${rss_big} KiB, 1 MiB ${rss_small} KiB, difference $((rss_big - rss_small)) KiB (target: within 1024 KiB)"
echo "md5sum:       4 GiB ${sum_big} KiB, 1 MiB ${sum_small} KiB"

echo
echo "== 3. in process"
"$inproc" string
"$inproc" reads "$big"
if command -v openssl >/dev/null; then
  # Paired, alternating runs; openssl prints thousands of bytes per second.
  : >"$work/mem_ours" >"$work/mem_openssl"
  for ((i = 0; i < 5; i++)); do
    "$inproc" memory 1 | awk '{ print $(NF - 1) }' >>"$work/mem_ours"
    openssl speed -seconds 1 -bytes 16384 md5 2>/dev/null |
      awk '/^md5/ { sub("k", "", $2); print $2 / 1000 }' >>"$work/mem_openssl"
  done
  awk -v o="$(median <"$work/mem_ours")" -v k="$(median <"$work/mem_openssl")" 'BEGIN {
    printf "MD5Context from memory (16 KiB blocks): median %.0f MB/s\n", o
    printf "openssl speed md5 (16 KiB blocks):      median %.0f MB/s\n", k
    printf "speed ratio MD5Context/openssl: %.3f\n", o / k
  }'
else
  "$inproc" memory 2
fi
