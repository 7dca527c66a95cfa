#!/usr/bin/env bash
# Checks that every path and name ARCHITECTURE.md gives in backticks still
# exists, so that the map cannot go stale unseen. A text in backticks passes
# when it is
#   - a path of the repository (from its root or from OvenquillApp/), or the
#     name of a file somewhere in it;
#   - a C++ name whose every part (A::b) is a word of our sources;
#   - a text our sources hold as it stands (a package's file name, say).
# Texts with a placeholder in angle brackets (`Views/<Area>`) and the code
# block are passed over. Prints each text that fails and exits non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."

map="${1:-ARCHITECTURE.md}"
mapfile -t files < <(git ls-files)
mapfile -t sources < <(git ls-files -- 'Ovenquill*/*.h' 'Ovenquill*/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.cpp' 'fuzz/*.cpp' 'scripts/*.sh' CMakeLists.txt)

exists() {
  local path="${1%/}"
  [ -e "$path" ] || [ -e "OvenquillApp/$path" ] && return 0
  printf '%s\n' "${files[@]}" | grep -qE "(^|/)$(printf '%s' "$path" | sed 's/[.[\*^$]/\\&/g')$"
}

word_in_sources() { grep -qw -- "$1" "${sources[@]}"; }
text_in_sources() { grep -qF -- "$1" "${sources[@]}"; }

failed=0
checked=0
# Backticked texts outside fenced code blocks.
while IFS= read -r token; do
  case "$token" in *'<'*'>'*) continue ;; esac
  checked=$((checked + 1))
  if exists "$token"; then continue; fi
  if [[ "$token" =~ ^[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*$ ]]; then
    ok=1
    IFS=':' read -r -a parts <<<"${token//::/:}"
    for part in "${parts[@]}"; do word_in_sources "$part" || ok=0; done
    [ "$ok" = 1 ] && continue
  elif text_in_sources "$token"; then
    continue
  fi
  echo "ARCHITECTURE.md names \`$token\`, which is neither a path nor a name of the sources"
  failed=1
done < <(awk '/^```/ { fenced = !fenced; next } !fenced' "$map" | grep -oE '`[^`]+`' | tr -d '`' | sort -u)

echo "$checked paths and names checked in $map"
exit "$failed"
