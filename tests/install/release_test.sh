#!/usr/bin/env bash
# The product as a distribution builds it: the "release" preset
# (BUILD_TESTING=OFF) configured with GoogleTest and Qt Test out of reach, so
# asking for either fails the configure; then built, installed into a
# scratch DESTDIR with `cmake --install`, and the installed files checked
# and run.
# Usage: release_test.sh   (from anywhere; builds in build-release/)
set -euo pipefail
cd "$(dirname "$0")/../.."
dest=$(mktemp -d /tmp/quorvane-release.XXXXXX)
trap 'rm -rf "$dest"' EXIT

cmake --preset release -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON >/dev/null
cmake --build --preset release -j"$(nproc)"
DESTDIR=$dest cmake --install build-release >/dev/null

passed=0 failed=0
check() {  # name command...
  local name=$1; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL release $name"; fi
}

usr=$dest/usr
want=(
  bin/quorvane bin/quorvane-cli
  share/man/man1/quorvane.1 share/man/man1/quorvane-cli.1
  share/applications/org.example.Quorvane.desktop
  share/metainfo/org.example.Quorvane.metainfo.xml
  share/icons/hicolor/scalable/apps/org.example.Quorvane.svg
)
for size in 16 22 24 32 48 64 128 256; do
  want+=("share/icons/hicolor/${size}x$size/apps/org.example.Quorvane.png")
done
for f in "${want[@]}"; do check "installs $f" test -s "$usr/$f"; done
# Exactly those files: no test binary, library or header slips in.
got=$(cd "$usr" && find . -type f | sed 's|^\./||' | sort)
check only-the-product [ "$got" == "$(printf '%s\n' "${want[@]}" | sort)" ]
[[ $got == "$(printf '%s\n' "${want[@]}" | sort)" ]] || echo "installed: $got"
# Nothing was built for the tests.
check no-test-targets bash -c '! compgen -G "build-release/tests/*" >/dev/null'

# The installed programs run.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-release/CMakeCache.txt)
check cli-version [ "$("$usr/bin/quorvane-cli" --version)" == "quorvane-cli $version" ]
check cli-converts [ "$(printf '中' | "$usr/bin/quorvane-cli" url-encode --ansi --codepage=936)" == "%D6%D0" ]
check window-help bash -c '[[ $(env -u DISPLAY -u WAYLAND_DISPLAY "$1" --help) == usage:* ]]' _ "$usr/bin/quorvane"

echo "release: $passed passed, $failed failed"
((failed == 0))
