#!/usr/bin/env bash
# The engine's clock under fast controls: games against itself and Debian's glaurung and toga2,
# in both protocols, kept by soak.py's own clock (a move counts from the line that asks for it
# to the line that brings it, no grace). Prints, for each control and protocol, the time
# losses, the least time left after a move and the score against each opponent.
#   1 s + 0.01 s, 2 s + 0.02 s and movetime 100 ms: FAST_PARALLEL games at once (default: the
#   cores), every pairing; 10 s + 0.1 s: against glaurung and toga2 only, PARALLEL at once
#   (default 8). Under movetime "losses" counts the moves over their time; a move over by
#   more than its time again loses the game.
# A benchmark, not a test: about a quarter of an hour on a free 15-core machine (PARALLEL=12).
# Usage: tests/soak/clock-games.sh [ENGINE] [FAST_GAMES] [GAMES_PER_PEER]
#   ENGINE defaults to build/vexil; FAST_GAMES (default 200) games at 1+0.01 and half as many
#   at 2+0.02 and movetime 100; GAMES_PER_PEER (default 100) at 10+0.1 against each peer;
#   OUT (default clock-YYYYmmdd-HHMMSS) receives every game and summary; PHASES (default
#   "1 2 mt 10") picks the controls; OPTION (NAME=VALUE) sets one of the engine's options.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
engine=${1:-$here/../../build/vexil}
fast_games=${2:-200}
peer_games=${3:-100}
out=${OUT:-clock-$(date +%Y%m%d-%H%M%S)}
fast_parallel=${FAST_PARALLEL:-$(nproc)}
parallel=${PARALLEL:-8}
export PATH=$PATH:/usr/games

[ -x "$engine" ] || { echo "clock-games: no engine at $engine (build it first)" >&2; exit 2; }
. "$here/need-packages.sh"
need_packages clock-games glaurung:glaurung toga2:toga2 || exit 2
mkdir -p "$out"

all=vexil-uci:vexil-xboard,vexil-uci:vexil-uci,vexil-xboard:vexil-xboard
all=$all,vexil-uci:glaurung,vexil-xboard:glaurung,vexil-uci:toga2,vexil-xboard:toga2
peers=vexil-uci:glaurung,vexil-xboard:glaurung,vexil-uci:toga2,vexil-xboard:toga2

play() { # name games parallel pairings controls...
    local name=$1 games=$2 at_once=$3 pairings=$4
    shift 4
    local tcs=()
    for tc in "$@"; do tcs+=(--tc "$tc"); done
    echo "== $name: $games games per control, $at_once at a time; load: $(uptime | sed 's/.*load/load/')"
    python3 "$here/soak.py" --engine "$engine" --games "$games" "${tcs[@]}" \
        --parallel "$at_once" --pairings "$pairings" --series 6 --out "$out/$name" \
        ${OPTION:+--option "$OPTION"} >"$out/$name.log"
    sed -n '/least left ms/,$p' "$out/$name/summary.txt"
}

phases=${PHASES:-1 2 mt 10}
for phase in $phases; do
    case $phase in
    1) play 1+0.01 "$fast_games" "$fast_parallel" "$all" 1+0.01 ;;
    2) play 2+0.02 "$((fast_games / 2))" "$fast_parallel" "$all" 2+0.02 ;;
    mt) play mt100 "$((fast_games / 2))" "$fast_parallel" "$all" mt100 ;;
    10) play 10+0.1 "$((peer_games * 2))" "$parallel" "$peers" 10+0.1 ;;
    esac
done
echo "results in $out"
