#!/usr/bin/env bash
# The window over AT-SPI, as a screen reader reads it (run under
# with_xvfb.sh): a session of its own with its own accessibility bus and
# registry, then atspi_test.py's CHECKs.
# Usage: atspi_test.sh QUORVANE QUORVANE_CLI LOCALE_DIR CHECK...
set -euo pipefail
quorvane=$1 cli=$2 locale_dir=$3
shift 3

here=$(dirname "$0")
source "$here/x11_window.sh"
source "$here/desktop_session.sh"
private_session
use_zh_locale "$locale_dir"
start_atspi
export QT_IM_MODULE=none
/usr/bin/python3 "$here/atspi_test.py" "$quorvane" "$cli" "$@"
