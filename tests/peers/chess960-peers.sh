#!/bin/bash
# Chess960 in real interfaces, on a virtual display: one game in Debian's xboard (-variant
# fischerandom, a random start position) between the engine in xboard mode and the engine in
# UCI through Debian's polyglot, and one "Fischer Random" game in Debian's pychess between the
# engine in xboard mode and in UCI (pychess-chess960.py). Each game must end with a chess
# result, never with an illegal move, a refused position or a protocol error; the castlings
# played are listed (an engine may not castle in a given game).
#
# Usage: tests/peers/chess960-peers.sh [ENGINE]   (default build/vexil; a few minutes)
# Installs xboard, polyglot, pychess, xvfb and xauth with apt-get when missing. The games and
# the interfaces' logs stay in the printed work directory.
set -u

here=$(cd "$(dirname "$0")" && pwd)
engine=$(realpath "${1:-build/vexil}")
[ -x "$engine" ] || { echo "no engine at $engine (build it first: make build)"; exit 2; }
export PATH="$PATH:/usr/games"

. "$here/../soak/need-packages.sh"
need_packages chess960-peers xboard:xboard polyglot:polyglot pychess:pychess xvfb:xvfb-run \
    xauth:xauth || exit 2

work=$(mktemp -d /tmp/vexil-chess960.XXXXXX)
echo "work directory: $work"
mkdir -p "$work/home"
source "$here/copy-engine.sh"
copy_engine "$engine" "$work/engine"
name=$(basename "$engine")
polyglot_settings "$name" "$work/engine" "$work"

castlings() { # the castling moves of a PGN's game, as "24. O-O-O" or "8... O-O"
    python3 - "$1" <<'PY'
import re, sys
text = re.sub(r"\{[^}]*\}|^\[.*$", " ", open(sys.argv[1]).read(), flags=re.M)
number, black, out = 0, False, []
for token in text.split():
    if re.match(r"^\d+\.+$", token):
        number, black = int(token.rstrip(".")), token.endswith("...")
    elif re.match(r"^[A-Za-z0-9]", token):
        if token.startswith("O-O"):
            out.append(f"{number}{'...' if black else '.'} {token}")
        black = not black
print(" ".join(out) or "none")
PY
}

status=0
(cd "$work" && timeout 900 xvfb-run -a xboard -variant fischerandom -fcp "./$name" \
    -fd "$work/engine" -scp "polyglot $work/vexil-uci.ini" -sd "$work" -tc 0:30 -inc 1 -mm \
    -mg 1 -popupExitMessage false -popupMoveErrors false -noGUI -debug -sgf xboard.pgn \
    -nameOfDebugFile xboard.debug >xboard.stdout 2>&1)
result=$(grep -o '^\[Result "[^"]*"\]' "$work/xboard.pgn" 2>/dev/null)
ending=$(grep -o '{[^}]*} *\(1-0\|0-1\|1/2-1/2\|\*\)' "$work/xboard.pgn" 2>/dev/null | tail -1)
echo "xboard: $(grep -o '^\[FEN "[^"]*"\]' "$work/xboard.pgn") $result $ending"
echo "xboard: castlings: $(castlings "$work/xboard.pgn")"
case "$result" in *'"1-0"'* | *'"0-1"'* | *'"1/2-1/2"'*) ;; *) echo "xboard: FAILED, no result"; status=1 ;; esac
if grep -qiE 'error|illegal|forfeit|false|crash|disconnect|time' <<<"$ending" ||
    grep -E '<(first|second): *(Illegal move|Error|tellusererror)' "$work/xboard.debug" >/dev/null ||
    grep -iE 'illegal|error' "$work/polyglot.log" | grep -v option >/dev/null; then
    echo "xboard: FAILED, an engine or xboard refused something:"
    grep -E '<(first|second): *(Illegal move|Error|tellusererror)' "$work/xboard.debug" | head -5
    status=1
fi

(cd "$work" && HOME="$work/home" timeout 900 xvfb-run -a /usr/bin/python3 "$here/pychess-chess960.py" \
    "$work/engine/$name" "$work/engine" "$work/pychess.pgn" >pychess.stdout 2>&1)
echo "$(grep '^pychess:' "$work/pychess.stdout") $(grep -o '^\[FEN "[^"]*"\]' "$work/pychess.pgn")"
echo "pychess: castlings: $(castlings "$work/pychess.pgn")"
log=$(ls "$work"/home/.local/share/pychess/*.log 2>/dev/null | head -1)
if ! grep -qE '^pychess: (1-0|0-1|1/2-1/2) ' "$work/pychess.stdout" ||
    grep -qE 'didn.t validate|InvalidMove|Illegal|Error \(' "${log:-/dev/null}"; then
    echo "pychess: FAILED, the game did not end by the rules:"
    grep -E "didn.t validate|InvalidMove|Illegal|Error \(" "${log:-/dev/null}" | head -5
    status=1
fi
[ $status -eq 0 ] && echo "both games ended correctly" || echo "FAILED"
exit $status
