#!/usr/bin/env bash
# Renders every page and popup of the tablet application at 1404 x 1872 into a folder for
# review: the first argument, or <build>/screenshots/pages. The pages run over the application's
# own facade with the demo facility (store, care home, users, 120 residents, paper forms, order
# pages) served in process by the demo care server; see tests/qml/pages/realfacade_all.
# It renders under Xvfb (xvfb-run, installed by scripts/setup.sh); without xvfb-run it falls
# back to Qt's offscreen platform and says so. Like every page test, it fails on a QML warning.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VARDEON_BUILD_DIR:-$here/build}"
target=tst_qmlrealfacadeallpages

bash "$here/scripts/build.sh" "$target"
out="${1:-$build/screenshots/pages}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
exe="$(find "$build/tests" -type f -name "$target" -perm -u+x | head -n 1)"
if [[ -z "$exe" ]]; then
  echo "screenshots: $target was not built in $build" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work" VARDEON_SCREENSHOT_DIR="$out" QT_QUICK_BACKEND=software VARDEON_TEST_SOURCE_DIR="$here"

if command -v xvfb-run >/dev/null 2>&1; then
  echo "screenshots: rendering under Xvfb"
  # -a: the first free display number, so runs side by side do not collide; -noreset: the server
  # stays up as it is between clients instead of resetting itself when the last one goes.
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-noreset -screen 0 1404x1872x24" "$exe"
else
  echo "screenshots: xvfb-run not found (scripts/setup.sh installs xvfb); rendering on the offscreen platform"
  QT_QPA_PLATFORM=offscreen "$exe"
fi
count=$(find "$out" -maxdepth 1 -name '*.png' | wc -l)
echo "screenshots: $count images in $out"
