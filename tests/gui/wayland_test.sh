#!/usr/bin/env bash
# The built program as a native Wayland client, in a headless Weston of its
# own (its own runtime directory and socket): it connects, its window is a
# toplevel titled "Quorvane V" and the project version (PROJECT_VERSION,
# set by ctest) with the desktop entry's app id, the
# compositor configures it and it draws a first frame. The client's side of
# the protocol (WAYLAND_DEBUG) is the witness. Only our own processes are
# ended, by pid.
# Usage: wayland_test.sh QUORVANE
set -euo pipefail
quorvane=$1
version=${PROJECT_VERSION:?the project version from CMake, set by ctest}
source "$(dirname "$0")/x11_window.sh"
command -v weston >/dev/null || fail "weston is not installed (scripts/dev.sh installs it)"

runtime=$(mktemp -d)
chmod 700 "$runtime"
socket=quorvane-test-$$
weston_pid= client_pid=
cleanup() {
  if [[ -n $client_pid ]]; then kill "$client_pid" 2>/dev/null || true; fi
  if [[ -n $weston_pid ]]; then kill "$weston_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT

XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so \
  --socket="$socket" --idle-time=0 >"$runtime/weston.log" 2>&1 &
weston_pid=$!
weston_listens() {
  kill -0 "$weston_pid" 2>/dev/null || { cat "$runtime/weston.log" >&2; fail "weston ended"; }
  [[ -S $runtime/$socket ]]
}
wait_for 10 weston_listens || fail "weston made no socket in 10 s"

# A Wayland session without XWayland: no DISPLAY, nothing chosen for Qt.
env -u DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" \
  WAYLAND_DISPLAY="$socket" XDG_SESSION_TYPE=wayland WAYLAND_DEBUG=client \
  "$quorvane" >"$runtime/out" 2>"$runtime/protocol" &
client_pid=$!
log=$runtime/protocol
drawn() {
  grep -q 'wl_surface@[0-9]*\.attach(wl_buffer@' "$log" &&
    grep -q 'wl_surface@[0-9]*\.commit()' "$log"
}
drawn_or_ended() { drawn || process_gone "$client_pid"; }
if ! wait_for 15 drawn_or_ended || ! drawn; then
  grep -v '^\[' "$log" >&2 || true
  fail "no frame drawn under Wayland in 15 s"
fi
grep -qF ".set_title(\"Quorvane V$version\")" "$log" \
  || fail "no toplevel titled 'Quorvane V$version'"
grep -q 'xdg_toplevel@[0-9]*\.set_app_id("org.example.Quorvane")' "$log" \
  || fail "app id: $(grep -o 'set_app_id([^)]*)' "$log" || echo none)"
grep -q 'xdg_surface@[0-9]*\.configure(' "$log" || fail "never configured"
kill -0 "$client_pid" 2>/dev/null || fail "quorvane ended by itself"
echo "ok: a native Wayland window, configured and drawn"
