#!/usr/bin/env bash
# The soak: 1,000 fast games (500 at 40 moves in 10 s, 500 at 10 s + 0.1 s) of the engine
# against itself and against Debian's fairymax and phalanx, in both protocols, then a short
# look at 2 s + 0.02 s and 1 s + 0.01 s, and the engine's resident memory with the default
# tables and with the endgame tables loaded. Takes about an hour on 12 free cores.
# Usage: tests/soak/run-soak.sh [ENGINE] [GAMES_PER_CONTROL] [FAST_GAMES_PER_CONTROL]
#   ENGINE defaults to build/vexil; PARALLEL (default: cores - 3) games run at once;
#   SERIES (default 24) games are played by one pair of engine processes before new ones
#   start; OUT (default soak-YYYYmmdd-HHMMSS) receives every game, log and summary.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
engine=${1:-$here/../../build/vexil}
games=${2:-500}
fast_games=${3:-42}
out=${OUT:-soak-$(date +%Y%m%d-%H%M%S)}
parallel=${PARALLEL:-$(($(nproc) > 4 ? $(nproc) - 3 : 1))}
series=${SERIES:-24}
export PATH=$PATH:/usr/games

[ -x "$engine" ] || { echo "run-soak: no engine at $engine (build it first)" >&2; exit 2; }
. "$here/need-packages.sh"
need_packages run-soak fairymax:fairymax phalanx:phalanx || exit 2
mkdir -p "$out"

status=0
echo "== $games games at 40/10 and $games at 10+0.1, $parallel at a time"
python3 "$here/soak.py" --engine "$engine" --games "$games" --tc 40/10 --tc 10+0.1 \
    --parallel "$parallel" --series "$series" --out "$out/main" || status=1

echo "== fast controls: $fast_games games each at 2+0.02 and 1+0.01 (findings, not a gate)"
python3 "$here/soak.py" --engine "$engine" --games "$fast_games" --tc 2+0.02 --tc 1+0.01 \
    --parallel "$parallel" --series 6 --out "$out/fast" || status=1

echo "== resident memory"
python3 "$here/memory.py" --engine "$engine" --out "$out/memory" || status=1
echo "results in $out"
exit $status
