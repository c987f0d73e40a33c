#!/usr/bin/env bash
# quorvane-cli md5 end to end, against md5sum (GNU coreutils): the digest of
# standard input as the Md5 page computes it, and md5sum-style file lines.
cli=$(realpath "${1:?usage: md5_cli_test.sh path/to/quorvane-cli}")
source "$(dirname "$0")/cli_lib.sh"
require md5sum

digest_of() { md5sum | cut -c1-32; }

# Standard input: the page's digest of the text's ANSI bytes, one line.
printf '' | "$cli" md5 >"$work/out"
same empty-input-one-line "$(cat "$work/out"; echo .)" \
  $'d41d8cd98f00b204e9800998ecf8427e\n.'
same abc "$(printf abc | "$cli" md5)" "$(printf abc | digest_of)"
same gbk-bytes "$(printf '中文' | "$cli" md5 --codepage 936)" \
  "$(printf '\xd6\xd0\xce\xc4' | digest_of)"
same utf8-input-in-1252 "$(printf 'é' | "$cli" md5 --codepage 1252)" \
  "$(printf '\xe9' | digest_of)"
same unmappable-becomes-question-mark "$(printf '😀' | "$cli" md5 --codepage 1252)" \
  "$(printf '?' | digest_of)"
same stops-at-zero-byte "$(printf 'ab\0cd' | "$cli" md5)" "$(printf ab | digest_of)"
same crlf-kept "$(printf 'a\r\nb' | "$cli" md5 --codepage 1252)" \
  "$(printf 'a\r\nb' | digest_of)"

# Files: the same lines as md5sum, in argument order.
cd "$work" || exit 1
: >empty
printf abc >abc
head -c 70000 /dev/urandom >random
printf 'spaces in name' >"name with  spaces.txt"
printf x >"$(printf 'latin1 \xe9.bin')"
printf y >$'back\\slash' && printf z >$'line\nbreak' && printf w >$'carriage\rreturn'
files=(empty abc random "name with  spaces.txt" "$(printf 'latin1 \xe9.bin')" "$work/abc"
       $'back\\slash' $'line\nbreak' $'carriage\rreturn')
same files-like-md5sum "$("$cli" md5 "${files[@]}")" "$(md5sum "${files[@]}")"

# A file that can't be read: a message on stderr, status 1, the others
# still print. FIFOs and devices must not hang.
mkfifo fifo
mkdir dir
out=$(timeout 20 "$cli" md5 abc missing dir fifo /dev/zero random 2>"$work/err")
status=$?
same unreadable-status "$status" 1
same unreadable-others-print "$out" "$(md5sum abc random)"
same unreadable-messages "$(cat "$work/err")" "quorvane-cli: missing: [cannot read: No such file or directory]
quorvane-cli: dir: [cannot read: Is a directory]
quorvane-cli: fifo: [cannot read: not a regular file]
quorvane-cli: /dev/zero: [cannot read: not a regular file]"

# "--" ends the options and "-" is standard input's bytes, as md5sum takes
# them (a file named "-x" after "--" is a file, not an option).
printf 'dash' >-x
same dash-dash-then-dash-file "$(printf 'ab\0cd' | "$cli" md5 -- -x - abc)" \
  "$(printf 'ab\0cd' | md5sum -- -x - abc)"
same dash-is-stdin-bytes "$(printf '中' | "$cli" md5 --codepage 936 -)" \
  "$(printf '中' | md5sum -)"

finish
