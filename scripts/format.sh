#!/usr/bin/env bash
# Lays out every C++ source and header of the repository with clang-format and
# the rules in .clang-format.
#
# Usage: scripts/format.sh          rewrites the files in place
#        scripts/format.sh --check  changes nothing; lists each file whose
#                                   layout differs and exits non-zero
# Settings (environment):
#   CLANG_FORMAT  the clang-format program (clang-format-14, else clang-format)
set -euo pipefail
cd "$(dirname "$0")/.."

tool="${CLANG_FORMAT:-}"
if [ -z "$tool" ]; then
  if command -v clang-format-14 >/dev/null; then tool=clang-format-14; else tool=clang-format; fi
fi
command -v "$tool" >/dev/null || { echo "format: $tool is not installed" >&2; exit 2; }

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  if ! printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$tool" --dry-run --Werror 2>/tmp/format-check.$$; then
    grep -oE '^[^:]+:[0-9]+:[0-9]+: error' /tmp/format-check.$$ | cut -d: -f1 | sort -u | sed 's/^/format: not laid out: /' >&2
    echo "format: run scripts/format.sh to lay these files out" >&2
    rm -f /tmp/format-check.$$
    exit 1
  fi
  rm -f /tmp/format-check.$$
  echo "format: ${#files[@]} files laid out as .clang-format says"
else
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$tool" -i
fi
