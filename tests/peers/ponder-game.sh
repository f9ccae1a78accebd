#!/bin/bash
# One game with pondering on through Debian's polyglot (the engine as a UCI engine) against
# Phalanx in xboard on a virtual display, at 1 minute + 1 second a side. Prints how many
# "go ponder" lines polyglot sent and how many of them the opponent's move hit, from
# polyglot's log; fails when the game has no result or the engine never pondered.
#
# Usage: tests/peers/ponder-game.sh [ENGINE]   (default build/vexil; takes about 3 minutes)
# Installs xboard, polyglot, xvfb, xauth and phalanx with apt-get when missing.
set -u

engine=$(realpath "${1:-build/vexil}")
[ -x "$engine" ] || { echo "no engine at $engine (build it first: make build)"; exit 2; }
export PATH="$PATH:/usr/games"
source "$(dirname "$0")/../soak/need-packages.sh"
need_packages ponder-game xboard:xboard polyglot:polyglot xvfb:xvfb-run xauth:xauth \
    phalanx:phalanx || exit 2

work=$(mktemp -d /tmp/vexil-ponder.XXXXXX)
echo "work directory: $work"
source "$(dirname "$0")/copy-engine.sh"
copy_engine "$engine" "$work/engine"
polyglot_settings "$(basename "$engine")" "$work/engine" "$work"

(cd "$work" && timeout 900 xvfb-run -a xboard -fcp "polyglot $work/vexil-uci.ini" -fd "$work" \
    -scp phalanx -tc 1 -inc 1 -ponderNextMove true -mm -mg 1 -popupExitMessage false \
    -popupMoveErrors false -noGUI -debug -nameOfDebugFile ponder.debug -sgf ponder.pgn \
    >ponder.stdout 2>&1)

result=$(grep -o '^\[Result "[^"]*"\]' "$work/ponder.pgn" 2>/dev/null | head -1)
gos=$(grep -c 'Adapter->Engine: go ' "$work/polyglot.log")
ponders=$(grep -c 'Adapter->Engine: go .*ponder' "$work/polyglot.log")
hits=$(grep -c 'Adapter->Engine: ponderhit' "$work/polyglot.log")
echo "game: ${result:-no result}"
echo "polyglot sent $gos go lines, $ponders of them go ponder, and $hits ponderhit"
case "$result" in *'"1-0"'* | *'"0-1"'* | *'"1/2-1/2"'*) ;; *) echo "FAILED: no result"; exit 1 ;; esac
[ "$ponders" -gt 0 ] || { echo "FAILED: the engine never pondered"; exit 1; }
echo "the game ended with pondering on"
