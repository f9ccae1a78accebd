#!/bin/bash
# Plays the engine against independent engines inside Debian's xboard on a virtual display:
# one game in xboard mode against Phalanx, one through Debian's polyglot as a UCI engine
# against Phalanx, and one in xboard mode with the engine installed (cmake --install of its
# build tree into a temporary prefix) and started from an empty directory, as a GUI starts an
# installed engine. Each game must end with a chess result (mate, resignation or a draw rule),
# never with a protocol error, a false claim, an illegal move or a lost connection; the
# installed engine must also offer its installed book. Then two analysis sessions, natively
# and through polyglot: 20 seconds of xboard's Analysis Mode, whose thinking lines must keep
# coming and deepen, then Two Machines from the same window (the Mode menu's key, typed with
# xdotool), a game that must end as above.
#
# Usage: tests/peers/run-peers.sh [ENGINE]   (default build/vexil, in its build tree; takes
# about 13 minutes)
# Installs xboard, polyglot, xvfb, xauth, xdotool and phalanx with apt-get when missing.
# The games, xboard's debug logs and polyglot's log stay in the printed work directory.
set -u

engine=$(realpath "${1:-build/vexil}")
[ -x "$engine" ] || { echo "no engine at $engine (build it first: make build)"; exit 2; }
export PATH="$PATH:/usr/games"

missing=()
for tool in xboard:xboard polyglot:polyglot xvfb-run:xvfb xauth:xauth phalanx:phalanx \
    xdotool:xdotool; do
    command -v "${tool%%:*}" >/dev/null || missing+=("${tool##*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing ${missing[*]}"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
        { echo "apt-get failed"; exit 2; }
fi

work=$(mktemp -d /tmp/vexil-peers.XXXXXX)
echo "work directory: $work"
source "$(dirname "$0")/copy-engine.sh"
copy_engine "$engine" "$work/engine"
name=$(basename "$engine")
# The installed engine: its build tree installed into a prefix of its own, started elsewhere.
cmake --install "$(dirname "$engine")" --prefix "$work/prefix" >/dev/null ||
    { echo "cannot install the build tree of $engine"; exit 2; }
mkdir -p "$work/elsewhere"

polyglot_settings "$name" "$work/engine" "$work"

# Arguments common to both games: one game, saved, no pop-ups, no sounds.
common=(-mm -mg 1 -popupExitMessage false -popupMoveErrors false -noGUI -debug)

play() { # label, time-control arguments..., then -- and the first engine's arguments
    local label=$1
    shift
    local controls=()
    while [ "$1" != "--" ]; do controls+=("$1"); shift; done
    shift
    local start=$SECONDS
    (cd "$work" && timeout 900 xvfb-run -a xboard "$@" -scp phalanx "${controls[@]}" \
        "${common[@]}" -sgf "$label.pgn" -nameOfDebugFile "$label.debug" \
        >"$label.stdout" 2>&1)
    echo "$label: $((SECONDS - start)) s"
}

analyse() { # label, then the first engine's arguments
    local label=$1
    shift
    local start=$SECONDS
    (cd "$work" && timeout 900 xvfb-run -a bash -c '
        label=$1
        shift
        xboard "$@" -scp phalanx -tc 0:30 -inc 1 -initialMode Analysis -popupExitMessage false \
            -popupMoveErrors false -debug -nameOfDebugFile "$label.debug" -sgf "$label.pgn" \
            >"$label.stdout" 2>&1 &
        board=$!
        sleep 20
        # Mode menu, Two Machines (Ctrl+T), with the pointer on the board.
        window=$(xdotool search --name "xboard: " | head -1)
        xdotool mousemove --window "$window" 200 250 sleep 0.5 key ctrl+t 2>/dev/null
        for _ in $(seq 600); do
            grep -q "^\[Result \"[-/012]*\"\]" "$label.pgn" 2>/dev/null && break
            sleep 1
        done
        kill $board' _ "$label" "$@")
    echo "$label: $((SECONDS - start)) s"
}

analysis_check() { # label: thinking lines all through the analysis, deeper at its end
    local label=$1 debug="$work/$1.debug"
    # "<first : DEPTH SCORE TIME NODES PV" lines between "analyze" and "exit", with the
    # debug file's millisecond stamps.
    awk '/>first : analyze/ { on = 1; from = $1 } />first : exit/ { if (on) print "end", $1 - from; on = 0 }
         on && $2 == "<first" && $4 ~ /^[0-9]+$/ { print $1 - from, $4 }' "$debug" >"$work/$label.lines"
    local count first last latest span
    count=$(grep -vc '^end' "$work/$label.lines")
    first=$(grep -v '^end' "$work/$label.lines" | head -1 | cut -d' ' -f2)
    last=$(grep -v '^end' "$work/$label.lines" | tail -1 | cut -d' ' -f2)
    latest=$(grep -v '^end' "$work/$label.lines" | tail -1 | cut -d' ' -f1)
    span=$(grep '^end' "$work/$label.lines" | head -1 | cut -d' ' -f2)
    echo "$label: $count thinking lines in ${span:-?} ms, depth ${first:-?} to ${last:-?}, last at ${latest:-?} ms"
    if [ -z "$span" ] || [ "${count:-0}" -lt 10 ] || [ "${last:-0}" -le "${first:-0}" ] ||
        [ "${latest:-0}" -lt $((span / 2)) ]; then
        echo "$label: FAILED, the analysis did not keep thinking and deepening"
        return 1
    fi
}

check() { # label: the game ended by the rules and the engine never disagreed with xboard
    local label=$1 pgn="$work/$1.pgn" debug="$work/$1.debug" failed=0
    local result ending
    result=$(grep -o '^\[Result "[^"]*"\]' "$pgn" 2>/dev/null | head -1)
    ending=$(grep -o '{[^}]*} *\(1-0\|0-1\|1/2-1/2\|\*\)' "$pgn" 2>/dev/null | tail -1)
    echo "$label: $result $ending"
    case "$result" in
    *'"1-0"'* | *'"0-1"'* | *'"1/2-1/2"'*) ;;
    *) echo "$label: FAILED, no result"; failed=1 ;;
    esac
    if grep -qiE 'error|illegal|forfeit|false|crash|disconnect|time' <<<"$ending"; then
        echo "$label: FAILED, the game did not end by the rules"
        failed=1
    fi
    if grep -E '<first : (Illegal move|Error)' "$debug" >/dev/null; then
        echo "$label: FAILED, the engine refused something xboard sent:"
        grep -E '<first : (Illegal move|Error)' "$debug" | head -5
        failed=1
    fi
    grep -o '<first : Error (unknown command): .*' "$debug" | sort | uniq -c | sed "s/^/$label: ignored: /"
    return $failed
}

status=0
play xboard -tc 0:30 -inc 1 -- -fcp "./$name" -fd "$work/engine"
check xboard || status=1
play uci -tc 0:30 -mps 20 -- -fcp "polyglot $work/vexil-uci.ini" -fd "$work"
check uci || status=1
# xboard ponders by default, so polyglot asks for "go ponder" after every move with a reply.
echo "uci: polyglot sent $(grep -c 'Adapter->Engine: go .*ponder' "$work/polyglot.log") go ponder," \
    "$(grep -c 'Adapter->Engine: ponderhit' "$work/polyglot.log") ponderhit" \
    "(tests/peers/ponder-game.sh plays a longer game for these counts)"
play installed -tc 0:30 -inc 1 -- -fcp "$work/prefix/bin/vexil" -fd "$work/elsewhere"
check installed || status=1
if ! grep -qF "feature option=\"BookFile -file $work/prefix/share/vexil/book.bk\"" \
    "$work/installed.debug"; then
    echo "installed: FAILED, the engine did not find its installed book"
    status=1
fi
echo "installed: files the engine left in its working directory:" $(ls -A "$work/elsewhere")
if grep -iE 'illegal|error' "$work/polyglot.log" | grep -v 'option' >/dev/null; then
    echo "uci: FAILED, polyglot reports:"
    grep -iE 'illegal|error' "$work/polyglot.log" | grep -v 'option' | head -5
    status=1
fi
analyse analysis-xboard -fcp "./$name" -fd "$work/engine"
analysis_check analysis-xboard || status=1
check analysis-xboard || status=1
analyse analysis-uci -fcp "polyglot $work/vexil-uci.ini" -fd "$work"
analysis_check analysis-uci || status=1
check analysis-uci || status=1
[ $status -eq 0 ] && echo "all games and analyses ended correctly" || echo "FAILED"
exit $status
