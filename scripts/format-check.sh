#!/usr/bin/env bash
# Fails when a C or C++ file of the repository differs from what clang-format makes of it with
# the project's .clang-format, and names every such file. `scripts/format-check.sh --fix`
# formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
  echo "format-check: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

# The files git knows, so build folders and generated sources are never looked at; a copy of
# the tree without git falls back to every source below the repository's own folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.c' '*.cc' '*.h')
else
  mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.c' -o -name '*.cc' -o \
    -name '*.h' \) -type f -print | sed 's|^\./||' | sort)
fi

if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi

differing=()
for file in "${files[@]}"; do
  if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
    differing+=("$file")
  fi
done

if [ ${#differing[@]} -ne 0 ]; then
  printf 'format-check: not formatted as .clang-format says: %s\n' "${differing[@]}" >&2
  echo "format-check: run scripts/format-check.sh --fix" >&2
  exit 1
fi
echo "format-check: ${#files[@]} files formatted as .clang-format says"
