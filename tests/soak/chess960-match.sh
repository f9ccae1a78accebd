#!/usr/bin/env bash
# A Chess960 match against Debian's stockfish at a limited strength, half the games in UCI and
# half in xboard (fischerandom), every pair of games from a random start position with the
# colours exchanged; soak.py keeps the clocks and checks every move with its own rules.
# Prints the summary; exits 1 when the engine crashed, hung or played an illegal move.
# Usage: tests/soak/chess960-match.sh [ENGINE] [GAMES]
#   ENGINE defaults to build/vexil, GAMES to 100 at 10 s + 0.1 s; PARALLEL (default 4) games
#   at once; ELO (default 2000) is stockfish's UCI_Elo; SEED picks the start positions; LIMIT
#   (default 40m, as timeout(1) reads it) bounds the whole run; OUT receives every game.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
engine=${1:-$here/../../build/vexil}
games=${2:-100}
out=${OUT:-chess960-$(date +%Y%m%d-%H%M%S)}
export PATH=$PATH:/usr/games

[ -x "$engine" ] || { echo "chess960-match: no engine at $engine (build it first)" >&2; exit 2; }
. "$here/need-packages.sh"
need_packages chess960-match stockfish:stockfish || exit 2
series=$(( (games + 2 * ${PARALLEL:-4} - 1) / (2 * ${PARALLEL:-4}) ))
series=$(( series + series % 2 )) # whole pairs of games in every series
timeout "${LIMIT:-40m}" python3 "$here/soak.py" --engine "$engine" --games "$games" \
    --tc 10+0.1 --pairings vexil-uci:stockfish,vexil-xboard:stockfish \
    --parallel "${PARALLEL:-4}" --series "$series" --chess960 --seed "${SEED:-960}" \
    --stockfish-elo "${ELO:-2000}" --out "$out"
