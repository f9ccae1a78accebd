#!/usr/bin/env bash
# Makes book-lines.txt, the text source of the shipped opening book, from the Polyglot book of
# master games in Debian's gnuchess-book package (public domain), converted by the builder.
# Usage: book/make-book-source.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

# The walk: 50000 lines shared out by weight, up to 20 plies, moves played in fewer than 3
# games left out.
options=(--depth 20 --lines 50000 --min-weight 3)

if ! dpkg -s gnuchess-book >/dev/null 2>&1; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get install -y gnuchess-book
fi
polyglot=$(dpkg -L gnuchess-book | grep '/book\.bin$' | head -n 1)
[ -f "$polyglot" ] || { echo "no book.bin in gnuchess-book" >&2; exit 1; }

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target vexil-book -j "$(nproc 2>/dev/null || echo 2)"

version=$(dpkg-query -W -f '${Version}' gnuchess-book)
lines=$(mktemp)
trap 'rm -f "$lines"' EXIT
"$build/vexil-book" "${options[@]}" -o "$lines" "$polyglot"
{
    echo "# Vexil's opening book: one book line per text line, \"N:\" repeats a line N times."
    echo "# Made by book/make-book-source.sh from Debian's gnuchess-book $version"
    echo "# (Polyglot book of master games, public domain) with: vexil-book ${options[*]}"
    cat "$lines"
} >book/book-lines.txt
echo "wrote book/book-lines.txt"
