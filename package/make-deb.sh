#!/usr/bin/env bash
# Builds the Debian package vexil_VERSION_amd64.deb with dpkg-deb: the programs built again for
# any x86-64-v2 processor (popcount included) in a tree of their own, the book and tables taken
# from an ordinary build, everything in Debian's games layout (/usr/games, /usr/share/games/vexil).
#
# Usage: package/make-deb.sh [DATA_BUILD [OUT_DIR]]   (defaults: build, build-deb)
set -euo pipefail
cd "$(dirname "$0")/.."
data=$(realpath "${1:-build}")
out=$(realpath -m "${2:-build-deb}")
jobs=$(nproc 2>/dev/null || echo 2)

version=$(sed -n 's/.*EngineName = "Vexil \([0-9.]*\)".*/\1/p' frontend/frontend.h)
[ -n "$version" ] || { echo "make-deb: no version found in frontend/frontend.h"; exit 1; }
for file in book.bk kqk.ftw KQKQ.bbw; do
    [ -e "$data/$file" ] || { echo "make-deb: no $file in $data (make build first)"; exit 1; }
done

cmake -S . -B "$out/portable" -DCMAKE_BUILD_TYPE=Release -DVEXIL_PORTABLE=ON \
    -DCMAKE_INSTALL_PREFIX=/usr -DVEXIL_BIN_DIR=games -DVEXIL_SHARE_DIR=share/games/vexil \
    -DVEXIL_DATA_FROM="$data" >/dev/null
cmake --build "$out/portable" -j "$jobs" --target vexil vexil-book egtbgen >/dev/null

root="$out/root"
rm -rf "$root"
DESTDIR="$root" cmake --install "$out/portable" --strip >/dev/null
gzip -9n "$root/usr/share/man/man6/vexil.6"

# dpkg-shlibdeps reads the package's name from a control file of its own.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/debian"
printf 'Source: vexil\n\nPackage: vexil\nArchitecture: amd64\n' >"$scratch/debian/control"
depends=$(cd "$scratch" && dpkg-shlibdeps -O "$root"/usr/games/* 2>/dev/null |
    sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "make-deb: dpkg-shlibdeps found no dependencies"; exit 1; }

mkdir -p "$root/DEBIAN"
cat >"$root/DEBIAN/control" <<CONTROL
Package: vexil
Version: $version
Architecture: amd64
Maintainer: Vexil developers <dev@vexil.invalid>
Installed-Size: $(du -sk "$root/usr" | cut -f1)
Depends: $depends
Suggests: xboard | pychess | polyglot
Section: games
Priority: optional
Description: chess engine for xboard and UCI interfaces
 Vexil plays chess in the xboard (CECP) or the UCI protocol, so any chess
 interface can run it. It plays its first moves from its own opening book
 and uses its own endgame tables for positions of up to four men.
CONTROL

deb="$out/vexil_${version}_amd64.deb"
dpkg-deb --root-owner-group --build "$root" "$deb" >/dev/null
echo "$deb"
