#!/usr/bin/env python3
"""Perft benchmark: leaves per second of Vexil against Debian's stockfish on the same positions.

Usage: tests/bench/perft-bench.py [ENGINE] [RUNS]   (default build/vexil, 5 runs)

Both count their last ply without playing it: Vexil from the squares its men reach, less what
pins and the king's destinations rule out, stockfish by listing its legal moves. Each figure is the
median over the runs of leaves / (wall time of the run - wall time of a bare start-up).
"""
import statistics
import subprocess
import sys
import time

from stockfish import find_stockfish

POSITIONS = [
    ("start position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 6, 119060324),
    ("kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 5, 193690690),
]


def timed(command, script, done):
    """Wall time from the start to the first line with `done` in it (or the end of output);
    only then is the engine told to quit, since a quit stops a count still running."""
    start = time.perf_counter()
    engine = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    engine.stdin.write(script)
    engine.stdin.flush()
    out = []
    for line in engine.stdout:
        out.append(line)
        if done in line:
            break
    seconds = time.perf_counter() - start
    engine.stdin.write("quit\n")
    engine.stdin.close()
    engine.wait()
    return seconds, "".join(out)


def median_rate(command, script, ready, leaves, expected):
    idle = min(timed(command, ready[0], ready[1])[0] for _ in range(3))
    rates = []
    for _ in range(RUNS):
        seconds, out = timed(command, script, expected)
        if expected not in out:
            sys.exit(f"wrong count from {command[0]}:\n{out}")
        rates.append(leaves / max(seconds - idle, 1e-9))
    return statistics.median(rates)


engine = sys.argv[1] if len(sys.argv) > 1 else "build/vexil"
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
stockfish = find_stockfish()
print(f"{'position':16} {'depth':>5} {'vexil leaves/s':>16} {'stockfish leaves/s':>19} {'ratio':>6}")
for name, fen, depth, leaves in POSITIONS:
    ours = median_rate([engine], f"setboard {fen}\nperft {depth}\n", ("uci\n", "uciok"), leaves,
                       f"Depth-{depth}  {leaves} nodes")
    theirs = None
    if stockfish:
        theirs = median_rate([stockfish], f"position fen {fen}\ngo perft {depth}\n",
                             ("uci\n", "uciok"), leaves, f"Nodes searched: {leaves}")
    ratio = f"{ours / theirs:6.2f}" if theirs else "   n/a"
    theirs_text = f"{theirs:19,.0f}" if theirs else f"{'not installed':>19}"
    print(f"{name:16} {depth:5} {ours:16,.0f} {theirs_text} {ratio}")
