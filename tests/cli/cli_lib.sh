# Shared by the quorvane-cli test scripts: source it after setting `cli`.
# Gives a scratch directory $work (removed on exit), pass/fail counting,
# the checks below, and `finish` as each script's last line.
set -u
# The code page comes from each check, never from the caller's shell.
unset QUORVANE_CODEPAGE
work=$(mktemp -d /tmp/quorvane-cli-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL $*"; }

# same NAME GOT WANT
same() {
  if [[ $2 == "$3" ]]; then pass; else fail "$1: got '$2', want '$3'"; fi
}

# require TOOL...: a tool a check uses as its oracle must be there; a
# missing one is a failure, never a skipped check (scripts/dev.sh installs
# them all).
require() {
  local tool
  for tool; do
    command -v "$tool" >/dev/null || fail "$tool is missing: install it (scripts/dev.sh)"
  done
}

# Runs "$cli" ARGS... with STDIN; sets out, err and status. Output is kept
# exactly, trailing line breaks included.
invoke() {
  local input=$1
  shift
  out=$(printf '%s' "$input" | "$cli" "$@" 2>"$work/err"; echo "|$?")
  status=${out##*|}
  out=${out%|*}
  err=$(<"$work/err")
}

# check NAME WANT_STATUS WANT_STDOUT STDIN ARGS... (stderr left in $work/err)
check() {
  local name=$1 want_status=$2 want_out=$3 input=$4
  shift 4
  invoke "$input" "$@"
  if [[ $status == "$want_status" && $out == "$want_out" ]]; then
    pass
  else
    fail "$name: quorvane-cli $* <<< '$input' = '$out' (status $status), want '$want_out' (status $want_status)"
  fi
}

# run NAME WANT_STATUS WANT_STDOUT WANT_STDERR STDIN ARGS...
run() {
  local name=$1 want_status=$2 want_out=$3 want_err=$4 input=$5
  shift 5
  invoke "$input" "$@"
  if [[ $status == "$want_status" && $out == "$want_out" && $err == "$want_err" ]]; then
    pass
  else
    fail "$name: quorvane-cli $* <<< '$input' gave '$out', stderr '$err', status $status;" \
      "want '$want_out', stderr '$want_err', status $want_status"
  fi
}

finish() {
  echo "$passed passed, $failed failed"
  ((failed == 0))
}
