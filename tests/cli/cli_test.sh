#!/usr/bin/env bash
# quorvane-cli end to end: the Url page's commands, usage errors, and round
# trips through another implementation of percent-encoding.
set -u
cli=${1:?usage: cli_test.sh path/to/quorvane-cli}
passed=0 failed=0

# check NAME WANT_STATUS WANT_STDOUT STDIN ARGS...
check() {
  local name=$1 want_status=$2 want_out=$3 input=$4
  shift 4
  local out status
  out=$(printf '%s' "$input" | "$cli" "$@" 2>/tmp/quorvane-cli-err.$$; echo "|$?")
  status=${out##*|}
  out=${out%|*}
  if [[ $status == "$want_status" && $out == "$want_out" ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name: quorvane-cli $* <<< '$input' = '$out' (status $status), want '$want_out' (status $want_status)"
  fi
}

check encode-utf8-default 0 '%E4%B8%AD%E6%96%87+a%2Bb' '中文 a+b' url-encode
check encode-utf8 0 '%C3%A0%0D%0A' $'à\r\n' url-encode --utf8
check encode-gbk 0 '%D6%D0%CE%C4' '中文' url-encode --ansi --codepage 936
check decode-gbk 0 '中文' '%D6%D0%CE%C4' url-decode --ansi --codepage 936
check decode-utf8 0 '中文 éx' '%E4%B8%AD%E6%96%87+%C3%A9x' url-decode
check decode-malformed 0 $'\uFFFD\uFFFD\uFFFD' '%E0%83%A0' url-decode
check decode-literal-percent 0 '100% %zz' '100%25 %zz' url-decode
check decode-nul-ends-text 0 'a' 'a%00b' url-decode
LANG=zh_CN.UTF-8 LC_ALL= LC_CTYPE= check codepage-from-locale 0 '%D6%D0' '中' url-encode --ansi
check no-newline-added 0 'a' 'a' url-encode
check empty 0 '' '' url-decode
check version 0 $'quorvane-cli 1.01\n' '' --version

# Usage errors: one line on stderr, status 2.
check unknown-command 2 '' '' frobnicate
check missing-command 2 '' ''
check bad-codepage 2 '' 'x' url-encode --codepage 65001
check codepage-needs-value 2 '' 'x' url-encode --codepage
check unknown-option 2 '' 'x' url-encode --latin1
if [[ $(wc -l </tmp/quorvane-cli-err.$$) -ne 1 ]]; then
  failed=$((failed + 1)); echo "FAIL usage error is not one line: $(cat /tmp/quorvane-cli-err.$$)"
else
  passed=$((passed + 1))
fi
if "$cli" --help | grep -q '^usage: quorvane-cli'; then
  passed=$((passed + 1))
else
  failed=$((failed + 1)); echo "FAIL --help prints no usage"
fi

# Round trips through Node's encodeURIComponent/decodeURIComponent.
if command -v node >/dev/null; then
  sample=$'Grüße, 世界! 😀 ~-_.*\'() 100% a+b\ttab\r\nline'
  ours=$(printf '%s' "$sample" | "$cli" url-encode)
  theirs=$(node -e 'process.stdout.write(decodeURIComponent(process.argv[1].replace(/\+/g, " ")))' "$ours")
  node_encoded=$(node -e 'process.stdout.write(encodeURIComponent(process.argv[1]))' "$sample")
  back=$(printf '%s' "$node_encoded" | "$cli" url-decode)
  for pair in "node-decodes-ours:$theirs" "we-decode-node:$back"; do
    if [[ ${pair#*:} == "$sample" ]]; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1)); echo "FAIL ${pair%%:*}: '${pair#*:}'"
    fi
  done
fi

rm -f /tmp/quorvane-cli-err.$$
echo "$passed passed, $failed failed"
((failed == 0))
