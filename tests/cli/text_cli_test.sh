#!/usr/bin/env bash
# quorvane-cli end to end for the Escape and Base64 pages: results, exit
# codes, and round trips through coreutils base64.
cli=${1:?usage: text_cli_test.sh path/to/quorvane-cli}
source "$(dirname "$0")/cli_lib.sh"
require base64 iconv

# Escape page
run escape 0 'ABC xyz%3b\u4e2d\ud83d\ude00%0d%0a' '' $'ABC xyz;中😀\r\n' escape
run escape-kept 0 '{k: [1, 2]}' '' '{k: [1, 2]}' escape
run escape-empty 0 '' '' '' escape
run unescape 0 $'A中中😀\r\n%41' '' '%41%u4e2d\u4E2D%uD83D%uDE00%0D%0A%2541' unescape
run unescape-short-forms-kept 0 '\x41 \U4e2d %u4e2' '' '\x41 \U4e2d %u4e2' unescape
run unescape-trailing-backslash 0 'a\' '' 'a\' unescape
run unescape-cut-at-nul 0 'a' '' 'a%00b' unescape
msg="is not a valid integer value"
run unescape-bad-percent 1 '' "quorvane-cli: ''0x s'' $msg" '100% sure' unescape
run unescape-bad-backslash 1 '' "quorvane-cli: ''0xsers'' $msg" 'C:\users' unescape
run unescape-bad-utf8-message 1 '' "quorvane-cli: ''0x中z'' $msg" 'ok %41 then %中z' unescape
# A quoted U+0000 or line break is shown as its picture, the message whole.
same unescape-nul-in-message "$(printf '%%0\0' | "$cli" unescape 2>&1 >/dev/null)" \
  "quorvane-cli: ''0x0␀'' $msg"
same unescape-lf-in-message "$(printf '%%\n1' | "$cli" unescape 2>&1 >/dev/null)" \
  "quorvane-cli: ''0x␊1'' $msg"
run escape-takes-no-options 2 '' 'quorvane-cli: unknown option for escape: --codepage' 'x' escape --codepage 936

# Base64 page
run encode 0 'Zm9vYmFy' '' 'foobar' base64-encode
run encode-1252 0 'R3L832U=' '' 'Grüße' base64-encode --codepage 1252
run encode-gbk 0 '1tDOxA==' '' '中文' base64-encode --codepage 936
run encode-gbk-default-char 0 '1tA/' '' '中ก' base64-encode --codepage 936
run encode-line-break 0 'YQ0KYg==' '' $'a\r\nb' base64-encode --codepage 1252
run decode 0 'foobar' '' $' Zm9v\r\nYmFy \n' base64-decode
run decode-lenient 0 'ff' '' 'Zg==Zg==' base64-decode --codepage 1252
run decode-gbk 0 '中文' '' '1tDOxA==' base64-decode --codepage 936
run decode-utf8-codepage 0 '中文' '' '5Lit5paH' base64-decode --codepage 65001
run encode-utf8-codepage 0 '5Lit5paH' '' '中文' base64-encode --codepage 65001
run decode-cut-at-nul 0 'a' '' 'YQBi' base64-decode --codepage 1252
run decode-empty 0 '' '' $' \r\n' base64-decode

# Round trips through coreutils base64, in lines of 76 (ours end in CR LF).
sample=$work/sample
for i in $(seq 1 300); do printf 'Line %d: Grüße, 100%% {"k": [1, 2]} ~\t\r\n' "$i"; done >"$sample"
iconv -f UTF-8 -t CP1252 "$sample" >"$work/sample.1252"
"$cli" base64-encode --codepage 1252 <"$sample" >"$work/ours.b64"
base64 <"$work/sample.1252" >"$work/theirs.b64"
if cmp -s <(tr -d '\r' <"$work/ours.b64"; echo) "$work/theirs.b64"; then
  pass
else
  fail "base64-encode lines differ from coreutils base64"
fi
if base64 -d -i <"$work/ours.b64" | cmp -s - "$work/sample.1252"; then
  pass
else
  fail "base64 -d -i does not give back the bytes quorvane-cli encoded"
fi
if "$cli" base64-decode --codepage 1252 <"$work/theirs.b64" | cmp -s - "$sample"; then
  pass
else
  fail "base64-decode does not read coreutils base64 output"
fi
# Every byte that cp1252 defines, read back as text and encoded again.
printf '%b' "$(printf '\\x%02x' $(seq 1 255) | sed 's/\\x81\|\\x8d\|\\x8f\|\\x90\|\\x9d//g')" \
  >"$work/bytes"
base64 -w 0 <"$work/bytes" >"$work/bytes.b64"
"$cli" base64-decode --codepage 1252 <"$work/bytes.b64" >"$work/bytes.txt"
if "$cli" base64-encode --codepage 1252 <"$work/bytes.txt" | base64 -d -i | cmp -s - "$work/bytes"; then
  pass
else
  fail "cp1252 bytes do not survive base64-decode then base64-encode"
fi

# Large input is encoded as it is read, a piece at a time: a four-byte UTF-8
# character across a read (1 MiB is a multiple of the 128 KiB read size), and
# CJK after it, must come out
# as from the whole text (in 936: "?" for the emoji, two bytes for 中).
{ head -c 1048574 /dev/zero | tr '\0' 'a'; printf '😀中b'; } >"$work/big.txt"
{ head -c 1048574 /dev/zero | tr '\0' 'a'; printf '?\xd6\xd0b'; } >"$work/big.936"
if cmp -s <("$cli" base64-encode --codepage 936 <"$work/big.txt" | base64 -d -i) "$work/big.936"; then
  pass
else
  fail "base64-encode of a 1 MiB input with a character across the block boundary"
fi

# A malformed form far into a large input: the message and status 1 as on a
# small one; what was written before it (whole MiBs) may stay, and is only
# ever the start of the text before the form.
{ head -c 3145728 /dev/zero | tr '\0' 'a'; printf '%%zz'; } >"$work/bad-late.txt"
"$cli" unescape <"$work/bad-late.txt" >"$work/bad-late.out" 2>"$work/err"
same unescape-late-error-status "$?" 1
same unescape-late-error-message "$(<"$work/err")" "quorvane-cli: ''0xzz'' $msg"
same unescape-late-error-output-is-a-start "$(tr -d a <"$work/bad-late.out" | wc -c)" 0
if (($(stat -c %s "$work/bad-late.out") > 3145728)); then
  fail "unescape-late-error wrote more than the text before the form"
else
  pass
fi

# Escape and unescape undo each other on text without "\u" in it.
"$cli" escape <"$sample" | "$cli" unescape >"$work/back"
if cmp -s "$work/back" "$sample"; then pass; else fail "unescape of escape differs"; fi

finish
