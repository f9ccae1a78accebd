#!/usr/bin/env bash
# Layers point one way: board <- movegen <- eval <- search <- frontend; egtb stands on board
# alone and eval uses it; book stands beside search. Each rule names a folder and the folders
# its files may include besides their own; tests may include everything. Every include of every
# source file counts, quoted or in angle brackets, by folder or relative ("../x/y.h"): it is
# resolved as the compiler would (the including file's folder first, then the tree's root), and
# an angle-bracket include that names no file of the tree is the system's. A quoted include
# that names no file of the tree, an include through a macro, and a folder of sources without a
# rule break the check too. Prints every include that breaks a rule and exits non-zero if there
# is one.
#
# Usage: tests/check-layers.sh [SOURCE_ROOT]   (default: the checkout this script is in)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
root="${root%/}"

declare -A allowed=(
    [board]=""
    [movegen]="board"
    [egtb]="board"
    [eval]="board movegen egtb"
    [search]="board movegen eval egtb"
    [book]="board movegen eval egtb"
    [frontend]="board movegen eval egtb search book"
    [tests]="*"
)
# Folders of the tree that hold no engine source: build trees and the packaging.
skipped='^(build.*|package)$'
extensions=(c cc cpp cxx c++ h hh hpp hxx h++ inc inl ipp tcc tpp ixx cppm)

# Collapses "." and ".." in a path relative to the root; a path that climbs out of the root
# comes back starting with "../".
normalise() {
    local -a parts out=()
    IFS=/ read -r -a parts <<<"$1"
    local p
    for p in "${parts[@]}"; do
        case "$p" in
        "" | .) ;;
        ..) if [ ${#out[@]} -gt 0 ] && [ "${out[-1]}" != .. ]; then unset 'out[-1]'; else out+=(..); fi ;;
        *) out+=("$p") ;;
        esac
    done
    local IFS=/
    echo "${out[*]}"
}

name_args=()
for e in "${extensions[@]}"; do name_args+=(-o -iname "*.$e"); done
name_args=("${name_args[@]:1}")

broken=0
report() {
    echo "$1"
    broken=1
}

while IFS= read -r -d '' dir; do
    folder="${dir##*/}"
    [[ "$folder" =~ $skipped || "$folder" == .* ]] && continue
    has_sources=$(find "$dir" -type f \( "${name_args[@]}" \) -print -quit)
    [ -z "$has_sources" ] && continue
    if [ -z "${allowed[$folder]+set}" ]; then
        report "$folder/ holds sources but the layer check has no rule for it"
        continue
    fi
    rule="${allowed[$folder]}"
    while IFS= read -r -d '' file; do
        relative="${file#"$root"/}"
        here="${relative%/*}"
        lineno=0
        while IFS= read -r line || [ -n "$line" ]; do
            lineno=$((lineno + 1))
            [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include(.*)$ ]] || continue
            rest="${BASH_REMATCH[1]}"
            where="$relative:$lineno"
            if [[ "$rest" =~ ^[[:space:]]*\"([^\"]+)\" ]]; then
                quoted=1
            elif [[ "$rest" =~ ^[[:space:]]*\<([^\>]+)\> ]]; then
                quoted=0
            else
                report "$where: an include the check cannot read:$rest"
                continue
            fi
            included="${BASH_REMATCH[1]}"
            target=""
            if [ "$quoted" = 1 ] && [ -f "$root/$here/$included" ]; then
                target=$(normalise "$here/$included")
            elif [ -f "$root/$included" ]; then
                target=$(normalise "$included")
            elif [ "$quoted" = 1 ]; then
                report "$where: includes \"$included\", which is no file of the tree"
                continue
            else
                # A system header, unless it names a folder of the tree.
                first=$(normalise "$included")
                first="${first%%/*}"
                [ -n "${allowed[$first]+set}" ] || continue
                target=$(normalise "$included")
            fi
            if [[ "$target" == ../* ]]; then
                report "$where: includes $included, outside the tree"
                continue
            fi
            to="${target%%/*}"
            [ "$to" = "$target" ] && to="" # a file at the root
            [ "$to" = "$folder" ] && continue
            [ "$rule" = "*" ] && continue
            ok=0
            for a in $rule; do [ "$a" = "$to" ] && ok=1; done
            if [ "$ok" = 0 ]; then
                report "$where: includes $included ($folder may include only ${rule:-its own files})"
            fi
        done <"$file"
    done < <(find "$dir" -type f \( "${name_args[@]}" \) -print0 | sort -z)
done < <(find "$root" -mindepth 1 -maxdepth 1 -type d -print0 | sort -z)
if [ "$broken" = 0 ]; then echo "layers: every include points down"; fi
exit "$broken"
