#!/usr/bin/env python3
"""Nodes per second and time to depth of `vexil bench` at 1, 2, 4 and 8 search threads.

Usage: tests/bench/threads-bench.py [--runs N] [--threads 1,2,4,8] [ENGINE]   (default build/vexil)

Each thread count runs the whole bench N times (default 3), the counts taking turns; the
figures are the medians. "time to depth" is the search time the bench itself measures for
all its positions at their fixed depths, so that start-up is left out; the speed-up is the one
thread's time over this one's. Several threads search more nodes for the same depths, and a
machine busy with other work gives them less than a core each: run it on an idle machine.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys


def run(engine, threads):
    out = subprocess.run([engine, "bench", str(threads)], capture_output=True, text=True,
                         check=True, cwd=os.path.dirname(engine)).stdout
    nodes = int(re.search(r"^Nodes searched: (\d+)", out, re.M).group(1))
    nps = int(re.search(r"^Nodes/second: (\d+)", out, re.M).group(1))
    return nodes, nps, nodes / nps if nps else float("inf")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--threads", default="1,2,4,8")
    parser.add_argument("engine", nargs="?", default="build/vexil")
    args = parser.parse_args()
    engine = os.path.realpath(args.engine)
    counts = [int(t) for t in args.threads.split(",")]
    results = {t: [] for t in counts}
    for _ in range(args.runs):
        for t in counts:
            results[t].append(run(engine, t))
    print(f"{'threads':>7} {'nodes':>12} {'nodes/s':>12} {'time to depth':>14} {'speed-up':>9}")
    base = None
    for t in counts:
        nodes = statistics.median(r[0] for r in results[t])
        nps = statistics.median(r[1] for r in results[t])
        seconds = statistics.median(r[2] for r in results[t])
        base = base or seconds
        print(f"{t:>7} {nodes:>12.0f} {nps:>12.0f} {seconds:>13.2f}s {base / seconds:>9.2f}")


if __name__ == "__main__":
    sys.exit(main())
