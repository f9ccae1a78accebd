#!/usr/bin/env bash
# Layers point one way: board <- movegen <- eval <- search <- frontend, with book and egtb beside
# search. Each rule names a folder and the folders its files may not include; a quoted include
# without a folder is the file's own folder. Prints every include that breaks a rule and exits
# non-zero if there is one.
#
# Usage: tests/check-layers.sh [SOURCE_ROOT]   (default: the checkout this script is in)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"

rules=(
    "board:   movegen eval search frontend book egtb"
    "movegen: eval search frontend book egtb"
    "eval:    search frontend book"
    "search:  frontend"
    "book:    search frontend"
    "egtb:    search frontend book"
)

broken=0
for rule in "${rules[@]}"; do
    folder="${rule%%:*}"
    read -r -a forbidden <<<"${rule#*:}"
    while IFS= read -r -d '' file; do
        while IFS= read -r included; do
            target="${included%%/*}"
            [ "$target" = "$included" ] && continue # same folder
            for f in "${forbidden[@]}"; do
                if [ "$target" = "$f" ]; then
                    echo "${file#"$root"/} includes $included ($folder may not include $f)"
                    broken=1
                fi
            done
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    done < <(find "$root/$folder" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
done
if [ "$broken" = 0 ]; then echo "layers: every include points down"; fi
exit "$broken"
