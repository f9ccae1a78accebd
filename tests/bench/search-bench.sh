#!/usr/bin/env bash
# Search speed side by side: Vexil's own "bench" (fixed depth, node signature) and, on the same
# positions at a fixed time per position through UCI "go movetime", the nodes per second of
# Vexil and of Debian's glaurung, toga2 and ethereal-chess, each on one thread.
#
# Usage: tests/bench/search-bench.sh [ENGINE]   (default: build/vexil)
# Environment: MOVETIME milliseconds per position (default 1000), INSTALL=0 to skip installing
# missing peers.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
engine="$(realpath "${1:-$root/build/vexil}")"
movetime="${MOVETIME:-1000}"
positions="$root/search/bench_positions.cpp"

if [ ! -x "$engine" ]; then
    echo "no engine binary at $engine (build it first)" >&2
    exit 1
fi

# Peers: Debian package name and the binary it installs.
declare -A peer_binary=([glaurung]=glaurung [toga2]=toga2 [ethereal-chess]=ethereal-chess)
peers=()
for package in glaurung toga2 ethereal-chess; do
    binary="${peer_binary[$package]}"
    if ! command -v "$binary" >/dev/null 2>&1 && [ ! -x "/usr/games/$binary" ]; then
        if [ "${INSTALL:-1}" = 1 ] && apt-cache policy "$package" 2>/dev/null | grep -q 'Candidate: [0-9]'; then
            echo "installing $package" >&2
            DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$package" >/dev/null 2>&1 || true
        fi
    fi
    if command -v "$binary" >/dev/null 2>&1; then peers+=("$(command -v "$binary")")
    elif [ -x "/usr/games/$binary" ]; then peers+=("/usr/games/$binary")
    else echo "$package is not available here; left out" >&2
    fi
done

# Vexil's own benchmark, in a scratch directory (the engine writes its configuration file).
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && "$engine" bench) > "$work/bench.txt"
echo "== vexil bench (fixed depth)"
grep -E '^(Nodes searched|Nodes/second)' "$work/bench.txt"

# The same positions at a fixed time each.
python3 - "$positions" "$movetime" "$work" "$engine" "${peers[@]}" <<'PY'
import re, subprocess, sys, time

positions_file, movetime, work, *engines = sys.argv[1:]
fens = re.findall(r'\{"([^"]+)",\s*\d+\}', open(positions_file).read())
movetime = int(movetime)

def measure(path):
    proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True, cwd=work, bufsize=1)
    def send(line):
        proc.stdin.write(line + "\n")
        proc.stdin.flush()
    def wait_for(prefix):
        last = None
        while True:
            line = proc.stdout.readline()
            if not line:
                raise RuntimeError(f"{path} ended early")
            if line.startswith("info") and " nodes " in line and " time " in line:
                last = line
            if line.startswith(prefix):
                return line, last
    send("uci")
    wait_for("uciok")
    send("isready"); wait_for("readyok")
    for option in ("Threads value 1", "Number of Threads value 1", "Hash value 32"):
        send("setoption name " + option)
    total_nodes = total_ms = 0
    for fen in fens:
        send("ucinewgame")
        send("position fen " + fen + " 0 1")
        send("isready"); wait_for("readyok")
        send(f"go movetime {movetime}")
        _, info = wait_for("bestmove")
        if info:
            nodes = int(re.search(r" nodes (\d+)", info).group(1))
            ms = int(re.search(r" time (\d+)", info).group(1))
            total_nodes += nodes
            total_ms += ms
    send("quit")
    proc.wait(timeout=10)
    return total_nodes, total_ms

print(f"== {len(fens)} positions, go movetime {movetime}, one thread")
results = {}
for path in engines:
    nodes, ms = measure(path)
    nps = nodes * 1000 // ms if ms else 0
    name = path.rsplit("/", 1)[-1]
    results[name] = nps
    print(f"{name:16s} nodes {nodes:12d}  time {ms:8d} ms  nps {nps:10d}")
vexil = results.pop(engines[0].rsplit("/", 1)[-1])
if results:
    best = max(results, key=results.get)
    print(f"ratio vexil / fastest peer ({best}): {vexil / results[best]:.2f}")
PY
