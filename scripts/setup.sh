#!/usr/bin/env bash
# Installs what the build needs, only when it is missing: a second run touches no network.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages, one per line.
packages=(
  cmake
  ninja-build
  g++
  ccache
  mold
  clang-format
  pkg-config
  qtbase5-dev
  qtbase5-dev-tools
  qtdeclarative5-dev
  qtdeclarative5-dev-tools
  qtquickcontrols2-5-dev
  libqt5svg5
  qml-module-qtquick2
  qml-module-qtquick-window2
  qml-module-qtquick-controls2
  qml-module-qtquick-layouts
  qml-module-qtqml-models2
  qml-module-qtgraphicaleffects
  qml-module-qttest
  libssl-dev
  openssl
  curl
  iproute2
  libpng-dev
  libxcb1-dev
  libcpp-httplib-dev
  dbus-daemon
  dbus-bin
  strace
  e2fsprogs
  mount
  xvfb
  xauth
  x11-utils
  nodejs
  npm
)

# One look at the package database for all of them: a look each took over half a second on a busy
# machine, and every build, run and test starts here.
declare -A installed=()
while read -r name status; do
  [[ "$status" == "install ok installed" ]] && installed["$name"]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  if [[ -z "${installed[$p]:-}" ]]; then
    # npm may come with nodejs from another source; only ask for it when no npm is on PATH.
    if [[ "$p" == npm ]] && command -v npm >/dev/null 2>&1; then continue; fi
    if [[ "$p" == nodejs ]] && command -v node >/dev/null 2>&1; then continue; fi
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  if [[ $(id -u) -ne 0 ]]; then
    echo "setup: run as root (or install: ${missing[*]})" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Third-party web assets and the Rubik font, pinned in assets/package-lock.json.
assets="$here/assets"
stamp="$assets/node_modules/.vardeon-lock"
if [[ ! -f "$stamp" ]] || ! cmp -s "$assets/package-lock.json" "$stamp"; then
  echo "setup: fetching assets"
  (cd "$assets" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  cp "$assets/package-lock.json" "$stamp"
fi
