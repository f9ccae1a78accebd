#!/usr/bin/env python3
"""Perft benchmark: leaves per second of Vexil against Debian's stockfish on the same positions.

Usage: tests/bench/perft-bench.py [ENGINE] [RUNS]   (default build/vexil, 5 runs)

Both count their last ply without playing it: Vexil tests each move's legality there (pins
and the king's destinations), stockfish counts its legal moves in bulk. Each figure is the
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


def timed(command, script):
    start = time.perf_counter()
    out = subprocess.run(command, input=script, capture_output=True, text=True, check=True).stdout
    return time.perf_counter() - start, out


def median_rate(command, script, empty_script, leaves, check):
    idle = min(timed(command, empty_script)[0] for _ in range(3))
    rates = []
    for _ in range(RUNS):
        seconds, out = timed(command, script)
        if not check(out):
            sys.exit(f"wrong count from {command[0]}:\n{out}")
        rates.append(leaves / max(seconds - idle, 1e-9))
    return statistics.median(rates)


engine = sys.argv[1] if len(sys.argv) > 1 else "build/vexil"
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
stockfish = find_stockfish()
print(f"{'position':16} {'depth':>5} {'vexil leaves/s':>16} {'stockfish leaves/s':>19} {'ratio':>6}")
for name, fen, depth, leaves in POSITIONS:
    ours = median_rate([engine], f"setboard {fen}\nperft {depth}\nquit\n", "quit\n", leaves,
                       lambda out: f"Depth-{depth}  {leaves} nodes" in out)
    theirs = None
    if stockfish:
        theirs = median_rate([stockfish], f"position fen {fen}\ngo perft {depth}\nquit\n",
                             "quit\n", leaves, lambda out: f"Nodes searched: {leaves}" in out)
    ratio = f"{ours / theirs:6.2f}" if theirs else "   n/a"
    theirs_text = f"{theirs:19,.0f}" if theirs else f"{'not installed':>19}"
    print(f"{name:16} {depth:5} {ours:16,.0f} {theirs_text} {ratio}")
