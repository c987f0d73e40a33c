# Shared by the tests that need a desktop around the program (sourced after
# x11_window.sh, under with_xvfb.sh): a session of their own, so nothing
# reaches the machine's user or another test. Every process started here is
# ended by its id (or its own process group) when the test ends.
#
#   private_session              temporary HOME and XDG folders, a session bus
#   use_zh_locale DIR            zh_CN.UTF-8, from the system or from DIR
#   build_zh_locale DIR          builds it into DIR if the system has none
#   start_ibus                   ibus with libpinyin as its only engine
#   start_atspi                  the accessibility bus and its registry

private_session() {
  session_dir=$(mktemp -d)
  at_exit 'rm -rf "$session_dir"'
  export HOME=$session_dir/home XDG_CONFIG_HOME=$session_dir/config \
    XDG_CACHE_HOME=$session_dir/cache XDG_DATA_HOME=$session_dir/data \
    XDG_RUNTIME_DIR=$session_dir/run
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" \
    "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # Settings in a file of this session, never the user's dconf.
  export GSETTINGS_BACKEND=keyfile
  local bus
  bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) ||
    fail "dbus-daemon did not start"
  DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
  session_bus_pid=$(sed -n 2p <<<"$bus")
  [[ $session_bus_pid =~ ^[0-9]+$ ]] || fail "dbus-daemon gave no pid: $bus"
  export DBUS_SESSION_BUS_ADDRESS
  at_exit 'kill "$session_bus_pid" 2>/dev/null'
}

zh_locale_name=zh_CN.UTF-8

has_system_zh_locale() { locale -a 2>/dev/null | grep -qix 'zh_CN\.utf-\?8'; }

build_zh_locale() {
  has_system_zh_locale && return 0
  [[ -d $1/$zh_locale_name ]] && return 0
  mkdir -p "$1"
  local part
  part=$(mktemp -d "$1/.building.XXXXXX")
  localedef -i zh_CN -f UTF-8 "$part/$zh_locale_name" ||
    fail "localedef could not build $zh_locale_name"
  mv -T "$part/$zh_locale_name" "$1/$zh_locale_name" 2>/dev/null || true
  rm -rf "$part"
}

use_zh_locale() {
  if ! has_system_zh_locale; then
    [[ -d $1/$zh_locale_name ]] || fail "no $zh_locale_name in $1 (the zh_locale test builds it)"
    export LOCPATH=$1
  fi
  export LANG=$zh_locale_name LC_ALL=$zh_locale_name
  [[ $(LC_ALL=$zh_locale_name locale charmap 2>/dev/null) == UTF-8 ]] ||
    fail "$zh_locale_name is not usable"
}

# ibus in a process group of its own: its panel (which draws the candidate
# window), config and engine are ended with it.
start_ibus() {
  gsettings set org.freedesktop.ibus.general preload-engines "['libpinyin']"
  gsettings set org.freedesktop.ibus.general engines-order "['libpinyin']"
  # Candidates in the same order on every run: nothing learnt from what a
  # step committed before.
  gsettings set com.github.libpinyin.ibus-libpinyin.libpinyin dynamic-adjust false
  # The panel's own accessibility bridge would start a bus of its own.
  NO_AT_BRIDGE=1 setsid ibus-daemon --panel=/usr/libexec/ibus-ui-gtk3 \
    --config=/usr/libexec/ibus-memconf --emoji-extension=disable \
    >"$session_dir/ibus.log" 2>&1 &
  ibus_pid=$!
  at_exit 'end_group "$ibus_pid"'
  wait_for 20 ibus_ready || {
    cat "$session_dir/ibus.log" >&2
    fail "ibus-daemon did not start"
  }
  # The panel picks the first preloaded engine once it is up; "ibus engine
  # NAME" exits 1 even when it worked, so read the engine back.
  if ! wait_for 10 ibus_has_libpinyin; then
    ibus engine libpinyin >/dev/null 2>&1 || true
    wait_for 10 ibus_has_libpinyin ||
      fail "ibus engine is '$(ibus engine 2>&1)', want libpinyin"
  fi
  export QT_IM_MODULE=ibus
}
ibus_ready() { [[ $(ibus address 2>/dev/null) == unix:* ]]; }
ibus_has_libpinyin() { [[ $(ibus engine 2>/dev/null) == libpinyin ]]; }

# The accessibility bus (its own dbus-daemon, found through the session
# bus) and the registry that screen readers ask, in a process group of their
# own; programs started later report to it.
start_atspi() {
  setsid /usr/libexec/at-spi-bus-launcher >"$session_dir/atspi.log" 2>&1 &
  atspi_pid=$!
  at_exit 'end_group "$atspi_pid"'
  wait_for 20 atspi_bus_ready || {
    cat "$session_dir/atspi.log" >&2
    fail "at-spi-bus-launcher did not start"
  }
  local address
  address=$(atspi_bus_address)
  AT_SPI_BUS_ADDRESS=$address setsid /usr/libexec/at-spi2-registryd \
    >>"$session_dir/atspi.log" 2>&1 &
  registry_pid=$!
  at_exit 'end_group "$registry_pid"'
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}
atspi_bus_address() {
  dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' '
}
atspi_bus_ready() { [[ $(atspi_bus_address) == unix:* ]]; }
