#!/usr/bin/env bash
# Static checks of the QML tree: qmllint on every file; every "qrc:/..." reference names a file of
# the resources; imports no newer than the device's Qt 5.11; no animations.
set -uo pipefail
src="$1"
qml="$src/qml"
status=0

while IFS= read -r file; do
  if ! qmllint "$file"; then
    echo "qmllint failed: ${file#$src/}"
    status=1
  fi
done < <(find "$qml" -name '*.qml' -o -name '*.js' | sort)

# Files the resources offer, as qrc:/ paths.
offered=$(sed -n 's|.*<file>\(.*\)</file>.*|qrc:/\1|p' "$qml/qml.qrc"
          sed -n 's|.*<file alias="\([^"]*\)">.*|qrc:/\1|p' "$src/shell/shell.qrc.in")
while IFS= read -r ref; do
  if ! grep -qxF "$ref" <<<"$offered"; then
    echo "unresolved resource reference: $ref"
    status=1
  fi
done < <(grep -rhoE '"qrc:/[^"]+"' "$qml" --include='*.qml' --include='*.js' | tr -d '"' | sort -u)

# Imports of the device's Qt: QtQuick 2.11, Controls 2.4, Layouts 1.11, Window 2.11 at most.
while IFS= read -r line; do
  file="${line%%:*}"
  module=$(awk '{print $2}' <<<"${line#*:}")
  version=$(awk '{print $3}' <<<"${line#*:}")
  limit=""
  case "$module" in
    QtQuick) limit=2.11 ;;
    QtQuick.Controls) limit=2.4 ;;
    QtQuick.Layouts) limit=1.11 ;;
    QtQuick.Window) limit=2.11 ;;
    QtQml) limit=2.11 ;;
  esac
  if [[ -n "$limit" ]]; then
    newer=$(printf '%s\n%s\n' "$limit" "$version" | sort -V | tail -1)
    if [[ "$newer" != "$limit" ]]; then
      echo "import newer than the device's Qt: ${file#$src/}: $module $version"
      status=1
    fi
  fi
done < <(grep -rHE '^import [A-Za-z.]+ [0-9.]+' "$qml" --include='*.qml')

if grep -rnE '\b(Behavior|[A-Za-z]*Animation|Transition|SmoothedAnimation|SpringAnimation)\s*(on\s+\w+\s*)?\{' "$qml" --include='*.qml'; then
  echo "animations are not used on the e-paper panel"
  status=1
fi

[[ $status -eq 0 ]] && echo "QML tree: 0 failed"
exit $status
