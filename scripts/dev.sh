#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine (as root):
#   scripts/dev.sh run    install what is missing, build, start Quorvane
#   scripts/dev.sh test   install what is missing, build, run every test, then
#                         all again under ASan+UBSan with short fuzz runs, then
#                         install the .deb, try it and remove it
#   scripts/dev.sh build  install what is missing and build
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libicu-dev libgtest-dev
  fonts-wqy-microhei fonts-arphic-uming
  fonts-dejavu-core   # the wide fallback the text-fit test measures with
  qt6-wayland weston  # native Wayland, and the compositor its test runs in
  xvfb xauth xdotool x11-utils libx11-dev xclip appstream
  clang libclang-rt-14-dev llvm libssl-dev
  nodejs  # the CLI tests' and benches' second opinion on percent-encoding
  time linux-perf  # the benches' peak memory, and profiles of what limits them
  # A real input method and a real screen reader bus for the window tests,
  # in a private session and a zh_CN.UTF-8 locale built by the tests.
  ibus ibus-libpinyin dbus-x11 dbus-daemon libglib2.0-bin locales
  at-spi2-core python3-pyatspi
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' \
      || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
  fi
}

build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j"$(nproc)"
}

# The whole suite again, built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, plus a short run of every fuzz target over its
# seed corpus (ctest label "fuzz"). Reports go to files so that one from a
# process whose exit status a test ignores still fails the run.
sanitizer_test() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DQUORVANE_SANITIZE=ON -DQUORVANE_FUZZ=ON
  cmake --build build-asan -j"$(nproc)"
  local reports=$PWD/build-asan/sanitizer-reports status=0
  rm -rf "$reports"
  mkdir -p "$reports"
  ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1:log_path=$reports/asan" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan" \
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
  QT_QPA_PLATFORM=offscreen \
    ctest --test-dir build-asan --output-on-failure -j"$(nproc)" || status=$?
  if compgen -G "$reports/*" > /dev/null; then
    echo "sanitizer reports:" >&2
    cat "$reports"/* >&2
    return 1
  fi
  return "$status"
}

case "${1:-}" in
  run)
    install_missing
    build
    exec build/app/gui/quorvane
    ;;
  test)
    install_missing
    build
    QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$(nproc)"
    sanitizer_test
    # Installs the .deb as a user would, then removes it again.
    bash tests/install/package_test.sh build
    ;;
  build)
    install_missing
    build
    ;;
  *)
    echo "usage: $0 run|test|build" >&2
    exit 2
    ;;
esac
