#!/usr/bin/env bash
# Calibration of the playing levels at 10 s + 0.1 s: each level against Debian's Stockfish at
# the same UCI_Elo (1350, its lowest, and Phalanx's easy levels for the low end), the full
# strength against Stockfish at the top of the scale, and 1500 against 2000; prints the table.
# Usage: tests/soak/calibrate.sh [ENGINE] [GAMES_PER_PAIRING] [MINUTES]
#   ENGINE defaults to build/vexil; PARALLEL (default 6) games run at once; no game starts
#   after MINUTES (default 25); PAIRINGS replaces the list of pairings; OUT (default
#   calibration-YYYYmmdd-HHMMSS) receives every game and the table.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
engine=${1:-$here/../../build/vexil}
games=${2:-40}
minutes=${3:-25}
out=${OUT:-calibration-$(date +%Y%m%d-%H%M%S)}
export PATH=$PATH:/usr/games

[ -x "$engine" ] || { echo "calibrate: no engine at $engine (build it first)" >&2; exit 2; }
. "$here/need-packages.sh"
need_packages calibrate stockfish:stockfish phalanx:phalanx fairymax:fairymax || exit 2
python3 "$here/calibrate.py" --engine "$engine" --games "$games" --minutes "$minutes" \
    --parallel "${PARALLEL:-6}" --out "$out" ${PAIRINGS:+--pairings "$PAIRINGS"}
