#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine (as root):
#   scripts/dev.sh run    install what is missing, build, start Quorvane
#   scripts/dev.sh test   install what is missing, check the formatting,
#                         build, run every test, then all again under
#                         ASan+UBSan with short fuzz runs, the Md5 worker's
#                         tests under TSan, build and install the product as
#                         a distribution would (no tests), then install the
#                         .deb, try it and remove it
#   scripts/dev.sh build  install what is missing and build
# The builds are CMakePresets.json's: dev (build/), asan, tsan, release.
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache when the machine has it; nothing needs it.
if [[ -z ${CMAKE_CXX_COMPILER_LAUNCHER:-} ]] && command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libicu-dev libgtest-dev
  fonts-wqy-microhei fonts-arphic-uming
  fonts-dejavu-core   # the wide fallback the text-fit test measures with
  qt6-wayland weston  # native Wayland, and the compositor its test runs in
  xvfb xauth xdotool x11-utils libx11-dev xclip appstream
  libxcb1-dev  # the window serves its X11 selections itself (x11selection)
  clang libclang-rt-14-dev llvm libssl-dev
  clang-format  # the formatting gate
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
  cmake --preset dev
  cmake --build --preset dev -j"$(nproc)"
}

# The product's code as .clang-format lays it out, and no line over its
# 80 columns (counted in characters), which clang-format cannot always mend.
format_check() {
  local files
  mapfile -t files < <(git ls-files 'codec/*.cpp' 'codec/*.h' 'app/*.cpp' 'app/*.h')
  clang-format --dry-run --Werror "${files[@]}"
  if LC_ALL=C.UTF-8 grep -nE '^.{81,}$' "${files[@]}"; then
    echo "format: the lines above are over 80 columns" >&2
    return 1
  fi
  echo "format: ${#files[@]} files checked"
}

# sanitizer_test PRESET: builds and runs a sanitizer preset's tests (asan:
# the whole suite, clang, ASan+UBSan, plus a short run of every fuzz target
# over its seed corpus; tsan: the Md5 worker's tests and
# the streams' second thread). The preset sends
# reports to files in build-PRESET/sanitizer-reports, so that one from a
# process whose exit status a test ignores still fails the run.
sanitizer_test() {
  local preset=$1 reports=$PWD/build-$1/sanitizer-reports status=0
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j"$(nproc)"
  rm -rf "$reports"
  mkdir -p "$reports"
  ctest --preset "$preset" -j"$(nproc)" || status=$?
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
    format_check
    build
    ctest --preset dev -j"$(nproc)"
    sanitizer_test asan
    # Only the Md5 worker's tests: the thread of our own, which may detach.
    sanitizer_test tsan
    # Configure, build and install as a distribution would, without tests.
    bash tests/install/release_test.sh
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
