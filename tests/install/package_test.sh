#!/usr/bin/env bash
# Builds the .deb, installs it with apt-get as a user would, runs the
# installed quorvane-cli and the installed window (under Xvfb), checks the
# desktop files it put in place, then removes the package again.
# Usage: package_test.sh BUILD_DIR   (as root)
set -euo pipefail
build=$(cd "${1:?usage: package_test.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# CMake's project version, the one place it is written: the package, both
# programs, the caption, the man pages and the metainfo must all say it.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || { echo "FAIL no project version in $build/CMakeCache.txt"; exit 1; }
export PROJECT_VERSION=$version

rm -f "$build"/quorvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/quorvane_*.deb)
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "$deb" >/dev/null
trap 'apt-get remove -y -qq quorvane >/dev/null' EXIT

passed=0 failed=0
check() {  # name command...
  local name=$1; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL $name"; fi
}

check version bash -c '[[ $(/usr/bin/quorvane-cli --version) == "quorvane-cli $PROJECT_VERSION" ]]'
check version-window bash -c '[[ $(/usr/bin/quorvane --version) == "quorvane $PROJECT_VERSION" ]]'
check version-package bash -c '[[ $(dpkg-query -W -f="\${Version}" quorvane) == "$PROJECT_VERSION" ]]'
check version-man-pages bash -c 'for page in quorvane quorvane-cli; do
  zcat -f /usr/share/man/man1/$page.1* | head -n1 | grep -qF "\"Quorvane $PROJECT_VERSION\"" || exit 1
done'
check version-metainfo grep -qF "<release version=\"$version\"" /usr/share/metainfo/org.example.Quorvane.metainfo.xml
check converts bash -c '[[ $(printf "a b" | /usr/bin/quorvane-cli url-encode) == "a+b" ]]'
check man-page test -f /usr/share/man/man1/quorvane-cli.1.gz -o -f /usr/share/man/man1/quorvane-cli.1
check man-page-window test -f /usr/share/man/man1/quorvane.1.gz -o -f /usr/share/man/man1/quorvane.1
check help-without-display bash -c '[[ $(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/quorvane --help) == usage:* ]]'
check depends-on-fonts bash -c "dpkg-query -W -f='\${Depends}' quorvane | grep -q 'fonts-wqy-microhei | fonts-arphic-uming'"
check recommends-wayland bash -c "dpkg-query -W -f='\${Recommends}' quorvane | grep -q qt6-wayland"
check startup-wm-class grep -qx 'StartupWMClass=Quorvane' /usr/share/applications/org.example.Quorvane.desktop
check desktop-file test -f /usr/share/applications/org.example.Quorvane.desktop
check metainfo test -f /usr/share/metainfo/org.example.Quorvane.metainfo.xml
for size in 16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256; do
  check "icon-$size" test -f "/usr/share/icons/hicolor/$size/apps/org.example.Quorvane.png"
done
check icon-svg test -f /usr/share/icons/hicolor/scalable/apps/org.example.Quorvane.svg
# appstream is installed by scripts/dev.sh; without it this check fails.
check appstream appstreamcli validate --no-net \
  /usr/share/metainfo/org.example.Quorvane.metainfo.xml
check window bash "$here/../gui/with_xvfb.sh" bash "$here/../gui/real_window_test.sh" \
  /usr/bin/quorvane "$build/tests/gui/wm_delete"

echo "package: $passed passed, $failed failed"
((failed == 0))
