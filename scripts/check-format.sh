#!/usr/bin/env bash
# Fails when a tracked C++ file of ours differs from what clang-format makes of it with the
# repository's .clang-format. Generated and fetched files are never tracked, so they are not checked.
# With --fix, formats the files in place instead.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

formatter=""
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null 2>&1; then
    formatter="$candidate"
    break
  fi
done
if [[ -z "$formatter" ]]; then
  echo "check-format: clang-format not found (scripts/setup.sh installs it)" >&2
  exit 1
fi
# Versions format differently; the tree is formatted with version 14 (Debian 12).
version=$("$formatter" --version | sed -n 's/.*clang-format version \([0-9]*\).*/\1/p')
if [[ "$version" != 14 ]]; then
  echo "check-format: $formatter is version ${version:-unknown}; the tree is formatted with version 14" >&2
  exit 1
fi

if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git -C "$here" ls-files -- '*.cpp' '*.h' '*.h.in')
else
  mapfile -t files < <(find . -path ./assets -prune -o -path './build*' -prune -o -path ./run -prune -o \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.h.in' \) -type f -print | sed 's|^\./||' | sort)
fi

if [[ "${1:-}" == --fix ]]; then
  "$formatter" -i --style=file "${files[@]}"
  exit 0
fi

bad=()
for f in "${files[@]}"; do
  if ! "$formatter" --style=file --dry-run --Werror "$f" >/dev/null 2>&1; then
    bad+=("$f")
  fi
done
if ((${#bad[@]})); then
  echo "check-format: not formatted with .clang-format (run scripts/check-format.sh --fix):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
