#!/usr/bin/env bash
# The built program started from a shell: --help and --version print and
# exit without a display; a bad option or code page exits 2; no display, or
# one that cannot be opened, exits 1 with a plain message, never an abort.
# The code page is read as quorvane-cli reads it: the same forms, order and
# messages.
# Usage: start_test.sh QUORVANE QUORVANE_CLI
# PROJECT_VERSION: CMake's project version, which --version prints (ctest
# sets it).
set -uo pipefail
quorvane=$1 cli=$2
version=${PROJECT_VERSION:?the project version from CMake, set by ctest}
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
passed=0 failed=0

# matches PATTERN FILE: an empty pattern wants an empty file.
matches() {
  if [[ -z $1 ]]; then [[ ! -s $2 ]]; else grep -Eq -- "$1" "$2"; fi
}

# check NAME WANT_STATUS STDOUT_PATTERN STDERR_PATTERN ENV... -- ARGS...
check() {
  local name=$1 want=$2 out_re=$3 err_re=$4; shift 4
  local envs=()
  while [[ $1 != -- ]]; do envs+=("$1"); shift; done
  shift
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u QUORVANE_CODEPAGE \
    "${envs[@]}" timeout 20 "$quorvane" "$@" >"$out" 2>"$err" </dev/null || status=$?
  if [[ $status != "$want" ]] || ! matches "$out_re" "$out" || ! matches "$err_re" "$err"; then
    failed=$((failed + 1))
    echo "FAIL $name: quorvane $* exited $status, want $want"
    echo "  stdout: $(head -c 300 "$out")"
    echo "  stderr: $(head -c 300 "$err")"
  else
    passed=$((passed + 1))
  fi
}

check version 0 "^quorvane ${version//./\\.}\$" '' -- --version
check help 0 '--codepage N.*' '' -- --help
check help-names-variable 0 'QUORVANE_CODEPAGE' '' -- --help
check help-names-utf8 0 '65001' '' -- -h
check bad-codepage 2 '' '"4294968232"' -- --codepage 4294968232
check bad-variable 2 '' 'QUORVANE_CODEPAGE' QUORVANE_CODEPAGE=abc --
check unknown-option 2 '' '"--codpage"' -- --codpage 936
check no-display 1 '' 'needs a graphical desktop.*no display was found' --
check no-display-xcb 1 '' 'no display was found' QT_QPA_PLATFORM=xcb --
check no-display-wayland 1 '' 'no display was found' XDG_SESSION_TYPE=wayland --
# A named display with no server behind it: Qt cannot start its platform.
check unreachable-display 1 '' 'could not be opened \(DISPLAY=:[0-9]+\)' \
  DISPLAY=:$((5000 + RANDOM % 1000)) XAUTHORITY=/dev/null --

# The code page options. With no display, a run that got past the options
# stops at "no display" (status 1); a bad value stops before (status 2).
bad='--codepage: not a code page Quorvane knows'
check codepage-equals 1 '' 'no display was found' -- --codepage=936
check codepage-variable 1 '' 'no display was found' QUORVANE_CODEPAGE=936 --
check option-beats-bad-variable 1 '' 'no display was found' \
  QUORVANE_CODEPAGE=abc -- --codepage=936
check empty-variable-is-unset 1 '' 'no display was found' QUORVANE_CODEPAGE= --
check bad-equals 2 '' "$bad: \"65000\"" -- --codepage=65000
check empty-equals 2 '' "$bad: \"\"" -- --codepage=
check earlier-bad-option 2 '' "$bad: \"x\"" -- --codepage x --codepage 936
check needs-number 2 '' '--codepage needs a number' -- --codepage

# Every usage error about the code page reads as quorvane-cli's does, but
# for the program's name (and the window's hint to try --help).
while IFS='|' read -r name envs args; do
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY -u QUORVANE_CODEPAGE $envs \
    timeout 20 "$quorvane" $args >/dev/null 2>"$err" </dev/null
  window=$(head -n 1 "$err")
  # shellcheck disable=SC2086
  env -u QUORVANE_CODEPAGE $envs "$cli" url-encode $args </dev/null \
    >/dev/null 2>"$err"
  cli_said=$(<"$err")
  if [[ -n $window && ${window#quorvane: } == "${cli_said#quorvane-cli: }" ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL same-message-$name: quorvane $args said '$window'," \
      "quorvane-cli url-encode $args said '$cli_said'"
  fi
done <<'EOF'
option||--codepage 65000
equals||--codepage=abc
empty-equals||--codepage=
sign||--codepage +936
needs-number||--codepage
variable|QUORVANE_CODEPAGE=936x|
negative-variable|QUORVANE_CODEPAGE=-1|
EOF

echo "start: $passed passed, $failed failed"
((failed == 0))
