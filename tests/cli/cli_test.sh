#!/usr/bin/env bash
# quorvane-cli end to end: the Url page's commands, usage errors, and round
# trips through another implementation of percent-encoding.
# PROJECT_VERSION: CMake's project version, which --version prints (ctest
# sets it).
cli=$(realpath "${1:?usage: cli_test.sh path/to/quorvane-cli}")
version=${PROJECT_VERSION:?the project version from CMake, set by ctest}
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
check version 0 "quorvane-cli $version"$'\n' '' --version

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

# The code page: --codepage N, --codepage=N, QUORVANE_CODEPAGE, the locale,
# in that order; read as the window reads them (tests/gui/start_test.sh).
# Every row: name | environment | status | stdout (printf %b) | stderr |
# stdin | args.
# 中 is D6 D0 in 936 and 92 86 in 932; not in 1252.
bad='not a code page Quorvane knows'
known='(use 874, 932, 936, 949, 950, 1250 to 1258, or 65001 for UTF-8)'
while IFS='|' read -r name envs want_status want_out want_err input args; do
  [[ -z $name || $name == \#* ]] && continue
  # shellcheck disable=SC2086
  LANG=C LC_ALL= LC_CTYPE= env $envs bash -c 'cli=$1; shift
    printf "%s" "$1" | "$cli" "${@:2}"; echo "|$?"' _ "$cli" "$input" $args \
    >"$work/out" 2>"$work/err"
  want_out=$(printf '%b|' "$want_out") want_out=${want_out%|}
  got=$(<"$work/out") got_err=$(<"$work/err")
  got_status=${got##*|} got=${got%|*}
  if [[ $got_status == "$want_status" && $got == "$want_out" && $got_err == "$want_err" ]]; then
    pass
  else
    fail "$name: $envs quorvane-cli $args <<< '$input' = '$got' (status $got_status, stderr '$got_err'), want '$want_out' (status $want_status, stderr '$want_err')"
  fi
done <<EOF2
variable|QUORVANE_CODEPAGE=936|0|%D6%D0||中|url-encode --ansi
variable-decode|QUORVANE_CODEPAGE=936|0|中||%D6%D0|url-decode --ansi
variable-base64|QUORVANE_CODEPAGE=936|0|1tA=||中|base64-encode
variable-md5|QUORVANE_CODEPAGE=936|0|$(printf '\xd6\xd0' | md5sum | cut -c1-32)\\n||中|md5
equals-form||0|%D6%D0||中|url-encode --ansi --codepage=936
option-beats-variable|QUORVANE_CODEPAGE=932|0|%D6%D0||中|url-encode --ansi --codepage 936
equals-beats-variable|QUORVANE_CODEPAGE=932|0|%D6%D0||中|url-encode --codepage=936 --ansi
option-beats-bad-variable|QUORVANE_CODEPAGE=abc|0|%D6%D0||中|url-encode --ansi --codepage 936
variable-beats-locale|LANG=ja_JP.UTF-8 QUORVANE_CODEPAGE=936|0|%D6%D0||中|url-encode --ansi
locale-without-variable|LANG=ja_JP.UTF-8|0|%92%86||中|url-encode --ansi
empty-variable-is-unset|LANG=ja_JP.UTF-8 QUORVANE_CODEPAGE=|0|%92%86||中|url-encode --ansi
last-option-wins||0|%D6%D0||中|url-encode --ansi --codepage 932 --codepage=936
utf8-ignores-code-page|QUORVANE_CODEPAGE=936|0|%E4%B8%AD||中|url-encode --utf8
bad-variable|QUORVANE_CODEPAGE=abc|2||quorvane-cli: QUORVANE_CODEPAGE: $bad: "abc" $known|中|url-encode --ansi
bad-variable-md5|QUORVANE_CODEPAGE=65000|2||quorvane-cli: QUORVANE_CODEPAGE: $bad: "65000" $known|中|md5
negative-variable|QUORVANE_CODEPAGE=-1|2||quorvane-cli: QUORVANE_CODEPAGE: $bad: "-1" $known|中|base64-decode
unescape-takes-no-code-page|QUORVANE_CODEPAGE=abc|0|A||%41|unescape
bad-equals|QUORVANE_CODEPAGE=936|2||quorvane-cli: --codepage: $bad: "65000" $known|中|url-encode --codepage=65000
empty-equals||2||quorvane-cli: --codepage: $bad: "" $known|中|url-encode --codepage=
bad-option||2||quorvane-cli: --codepage: $bad: "+936" $known|中|md5 --codepage +936
earlier-bad-option||2||quorvane-cli: --codepage: $bad: "x" $known|中|md5 --codepage x --codepage 936
needs-number||2||quorvane-cli: --codepage needs a number|中|base64-encode --codepage
escape-rejects-equals||2||quorvane-cli: unknown option for escape: --codepage=936|中|escape --codepage=936
EOF2

# After "--", md5 takes "--codepage" as a file name, not the option.
(
  cd "$work" && printf a >--codepage && printf b >936 &&
    "$cli" md5 -- --codepage 936 >"$work/files.out"
)
same md5-files-after-dashes "$(<"$work/files.out")" \
  "$(cd "$work" && md5sum -- --codepage 936)"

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
