#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every C++ source of the
# given folders that the build folder's compile database compiles, and prints
# each finding and the number of files checked. Exits non-zero on any finding
# (every check is an error) or when a file cannot be checked.
#
# Usage: scripts/tidy.sh BUILD_DIR FOLDER...
#   scripts/tidy.sh build-san OvenquillCore OvenquillImport tests/OvenquillCore
# Folders and the build folder are taken relative to the repository's root.
# The build folder must be configured with CMake (it writes
# compile_commands.json); a clang build folder gives the closest match to what
# clang-tidy parses.
#
# Settings (environment):
#   CLANG_TIDY   the clang-tidy program (clang-tidy-14, else clang-tidy)
#   JOBS         files checked side by side (3); a file takes 5 to 15 s of CPU
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

if [ "$#" -lt 2 ]; then
  echo "usage: $0 BUILD_DIR FOLDER..." >&2
  exit 2
fi
build="$(realpath -e "$1")"
shift
database="$build/compile_commands.json"
if [ ! -f "$database" ]; then
  echo "tidy: no $database; configure that build folder with CMake first" >&2
  exit 2
fi

if [ -z "${CLANG_TIDY:-}" ]; then
  if command -v clang-tidy-14 >/dev/null 2>&1; then CLANG_TIDY=clang-tidy-14; else CLANG_TIDY=clang-tidy; fi
fi
JOBS="${JOBS:-3}"

folders=()
for folder in "$@"; do
  folders+=("$(realpath -e "$folder")/")
done

# CMake writes one "file" entry per line; a source built into two targets is
# listed twice and checked once.
files=()
while IFS= read -r file; do
  for folder in "${folders[@]}"; do
    if [[ "$file" == "$folder"* ]]; then
      files+=("$file")
      break
    fi
  done
done < <(grep -o '"file": *"[^"]*"' "$database" | sed 's/^"file": *"//; s/"$//' | sort -u)

if [ "${#files[@]}" -eq 0 ]; then
  echo "tidy: the compile database of $build builds no source in: $*" >&2
  exit 2
fi

logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

# Each file's output goes to its own log, named by its place in the list, and
# a file clang-tidy fails on leaves a mark beside it.
for i in "${!files[@]}"; do printf '%s\0%s\0' "$i" "${files[$i]}"; done |
  xargs -0 -n 2 -P "$JOBS" sh -c '
    "$0" -p "$1" --quiet "$4" >"$2/$3.log" 2>&1 || touch "$2/$3.failed"
  ' "$CLANG_TIDY" "$build" "$logs"

status=0
for i in "${!files[@]}"; do
  log="$logs/$i.log"
  # clang-tidy reports how many warnings it generated and suppressed even
  # with --quiet; those counts are not findings.
  if [ -e "$logs/$i.failed" ] || grep -Eq ': (warning|error): ' "$log"; then
    status=1
    echo "== ${files[$i]#"$root"/}"
    grep -Ev '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$log" || true
  fi
done

# A finding in a header shows once for every file that includes it.
findings="$(cat "$logs"/*.log | { grep -E '^/.*: (warning|error): .*\[[^]]*\]$' || true; } | sort -u | wc -l)"
echo "tidy: ${#files[@]} files checked, $findings distinct findings"
exit "$status"
