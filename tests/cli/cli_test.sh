#!/usr/bin/env bash
# quorvane-cli end to end: the Url page's commands, usage errors, and round
# trips through another implementation of percent-encoding.
cli=${1:?usage: cli_test.sh path/to/quorvane-cli}
source "$(dirname "$0")/cli_lib.sh"
require node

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
check bad-codepage 2 '' 'x' url-encode --codepage 65000
check codepage-needs-value 2 '' 'x' url-encode --codepage
check unknown-option 2 '' 'x' url-encode --latin1
check codepage-out-of-range 2 '' 'x' url-encode --codepage 4294968232
check codepage-negative 2 '' 'x' url-encode --codepage -1
check codepage-sign 2 '' 'x' url-encode --codepage +936
if [[ $(wc -l <"$work/err") -ne 1 ]]; then
  fail "usage error is not one line: $(cat "$work/err")"
else
  pass
fi
if "$cli" --help | grep -q '^usage: quorvane-cli'; then
  pass
else
  fail "--help prints no usage"
fi

# Output that cannot be written (a full device) is an error on every
# command, reported on stderr with status 1, as coreutils do.
for args in url-encode url-decode escape unescape base64-encode base64-decode \
  md5 "md5 -" --help --version; do
  # shellcheck disable=SC2086
  printf 'abc' | "$cli" $args >/dev/full 2>"$work/err"
  status=$?
  same "write-error-status: $args >/dev/full" "$status" 1
  same "write-error-message: $args >/dev/full" "$(<"$work/err")" \
    "quorvane-cli: write error: No space left on device"
done

# Round trips through Node's encodeURIComponent/decodeURIComponent.
sample=$'Grüße, 世界! 😀 ~-_.*\'() 100% a+b\ttab\r\nline'
ours=$(printf '%s' "$sample" | "$cli" url-encode)
theirs=$(node -e 'process.stdout.write(decodeURIComponent(process.argv[1].replace(/\+/g, " ")))' "$ours")
node_encoded=$(node -e 'process.stdout.write(encodeURIComponent(process.argv[1]))' "$sample")
back=$(printf '%s' "$node_encoded" | "$cli" url-decode)
same node-decodes-ours "$theirs" "$sample"
same we-decode-node "$back" "$sample"

finish
