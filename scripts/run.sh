#!/usr/bin/env bash
# Builds the system and starts what stands.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VARDEON_BUILD_DIR:-$here/build}"
bash "$here/scripts/build.sh"
echo "run: nothing to start yet; the build is in $build"
