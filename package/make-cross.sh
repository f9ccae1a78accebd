#!/usr/bin/env bash
# Cross-builds the engine, vexil-book and egtbgen for 64-bit Windows (MinGW-w64) or 64-bit ARM
# Linux, statically linked at the Debian package's portable instruction level, in a tree of
# their own with the book and tables of a native build, and packs them into an archive: a zip
# for Windows, a tar.gz for ARM. With "check", the tree's tests then run under wine or
# qemu-user and the archive is unpacked and played from another directory. The compilers and
# emulators are installed with apt-get when missing; "install" installs them and does no more.
#
# Usage: package/make-cross.sh windows|aarch64 [check|install] [DATA_BUILD]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/soak/need-packages.sh
target=${1:-}
mode=
case "${2:-}" in check | install) mode=$2; shift ;; esac
data=$(realpath "${2:-build}")
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

case "$target" in
windows)
    need_packages make-cross g++-mingw-w64-x86-64-posix:x86_64-w64-mingw32-g++-posix \
        wine:wine wine64:wine zip:zip unzip:unzip
    toolchain=package/cross/windows-x86-64.cmake suffix=.exe name=windows-x86-64
    strip=x86_64-w64-mingw32-strip ;;
aarch64)
    need_packages make-cross g++-aarch64-linux-gnu:aarch64-linux-gnu-g++ \
        qemu-user:qemu-aarch64
    toolchain=package/cross/linux-aarch64.cmake suffix= name=linux-aarch64
    strip=aarch64-linux-gnu-strip ;;
*)
    echo "usage: package/make-cross.sh windows|aarch64 [check|install] [DATA_BUILD]" >&2
    exit 2 ;;
esac
# GoogleTest is built for the target from Debian's sources.
[ -f /usr/src/googletest/CMakeLists.txt ] || need_packages make-cross googletest:/nonexistent
[ "$mode" = install ] && exit 0
version=$(sed -n 's/.*EngineName = "Vexil \([0-9.]*\)".*/\1/p' frontend/frontend.h)
[ -n "$version" ] || { echo "make-cross: no version found in frontend/frontend.h" >&2; exit 1; }
for file in book.bk kqk.ftw KQKQ.bbw KQKQ.dtw; do
    [ -e "$data/$file" ] || { echo "make-cross: no $file in $data (make build first)" >&2; exit 1; }
done

out=$PWD/build-$target
if [ "$target" = windows ]; then
    # A prefix of its own, made once, without the .NET and HTML add-ons it would offer to fetch.
    export WINEPREFIX=$out/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    mkdir -p "$out"
    [ -d "$WINEPREFIX" ] || wineboot --init >"$out/wineboot.log" 2>&1 ||
        { cat "$out/wineboot.log" >&2; exit 1; }
fi
cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE="$PWD/$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DVEXIL_NATIVE=OFF -DVEXIL_PORTABLE=ON -DVEXIL_STATIC=ON -DVEXIL_DATA_FROM="$data" \
    -DVEXIL_GTEST_SOURCE=/usr/src/googletest -Wno-dev >/dev/null
cmake --build "$out" -j "$jobs" >/dev/null

# The archive: one folder with the programs, the data beside them and the readme.
folder=vexil-$version-$name
stage=$out/stage
rm -rf "$stage"
mkdir -p "$stage/$folder"
cp "$out/vexil$suffix" "$out/vexil-book$suffix" "$out/egtb/egtbgen$suffix" "$stage/$folder/"
"$strip" "$stage/$folder"/*"$suffix"
tables=$(cd "$out" && ls book.bk ./*.ft[wb] ./*.FT[WB] ./*.bb[wb] ./*.dt[wb])
if [ "$target" = windows ]; then
    # The three spellings of a three-man file (KQK.FTW, KQK.ftw, kqk.ftw) hold the same bytes
    # and are one name to Windows: one of each is enough, and unpacking asks no questions.
    tables=$(printf '%s\n' $tables | sort -f -u)
fi
(cd "$out" && cp $tables "$stage/$folder/")
if [ "$target" = windows ]; then
    # Windows' own editors want CR LF.
    sed 's/$/\r/' package/cross/README-windows.txt >"$stage/$folder/README.txt"
    archive=$out/$folder.zip
    rm -f "$archive"
    (cd "$stage" && zip -qr9X "$archive" "$folder")
else
    cp package/cross/README-aarch64.txt "$stage/$folder/README.txt"
    archive=$out/$folder.tar.gz
    tar -C "$stage" --owner=0 --group=0 -czf "$archive" "$folder"
fi

if [ "$mode" = check ]; then
    (cd "$out" && ctest --output-on-failure -j "$jobs" >"$out/ctest.log" 2>&1) ||
        { cat "$out/ctest.log"; exit 1; }
    grep -E 'tests passed|Skipped' "$out/ctest.log" >&2
    python3 tests/install/check_install.py "$target" "$archive" >&2
fi
echo "$archive"
