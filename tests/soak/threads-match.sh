#!/usr/bin/env bash
# Matches of the threaded search at 10 s + 0.1 s: four threads against one of its own, then
# four threads against Debian's glaurung and toga2 with four threads each (no pondering, so
# one engine thinks at a time and a game needs about four cores). soak.py keeps the clocks and
# checks every move. Prints each summary; exits 1 when the engine crashed, hung or played an
# illegal move.
# Usage: tests/soak/threads-match.sh [ENGINE] [SELF_GAMES] [PEER_GAMES]
#   ENGINE defaults to build/vexil, SELF_GAMES to 200, PEER_GAMES to 100 per peer; PARALLEL
#   (default 3) games at once; LIMIT (default 60m, as timeout(1) reads it) bounds each match;
#   OUT (default threads-DATE) receives every game, one folder per match.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
engine=${1:-$here/../../build/vexil}
self_games=${2:-200}
peer_games=${3:-100}
parallel=${PARALLEL:-3}
out=${OUT:-threads-$(date +%Y%m%d-%H%M%S)}
export PATH=$PATH:/usr/games

[ -x "$engine" ] || { echo "threads-match: no engine at $engine (build it first)" >&2; exit 2; }
. "$here/need-packages.sh"
need_packages threads-match glaurung:glaurung toga2:toga2 || exit 2

status=0
match() { # NAME GAMES PAIRING
    local series=$(( ($2 + parallel - 1) / parallel ))
    series=$(( series + series % 2 )) # whole pairs of games, colours exchanged
    timeout "${LIMIT:-60m}" python3 "$here/soak.py" --engine "$engine" --games "$2" \
        --tc 10+0.1 --pairings "$3" --parallel "$parallel" --series "$series" \
        --out "$out/$1" || status=1
}
match self "$self_games" "vexil-uci@Threads=4:vexil-uci"
match glaurung "$peer_games" "vexil-uci@Threads=4:glaurung@Threads=4"
match toga2 "$peer_games" "vexil-uci@Threads=4:toga2@Number of Threads=4"
exit $status
