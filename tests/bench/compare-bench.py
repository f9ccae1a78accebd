#!/usr/bin/env python3
"""Side-by-side speed of engine builds on `vexil bench`: ratios against the first one.

Usage: tests/bench/compare-bench.py [--runs N] [--cores 2,6,10,14] BASE OTHER...

On each listed core one set runs every build in turn, N rounds (default 8), all sets at once.
A build's figure in a set is the median processor time of its runs there; its ratio is the
first build's figure over its own (above 1: faster); the last column compares the fastest run
of each build over all sets. Processor time rather than the clock, because on a shared machine
other work takes the core away at random; alternating the builds spreads what is left evenly.
Every run must print the same "Nodes searched" line.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading


def run_once(engine, core, workdir):
    """Processor time of one bench run (that child's own, whatever else runs) and its signature."""
    with open(os.path.join(workdir, "bench.out"), "w+") as out:
        child = subprocess.Popen(["taskset", "-c", str(core), engine, "bench"], cwd=workdir,
                                 stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = status
        out.seek(0)
        nodes = re.findall(r"^Nodes searched: \d+$", out.read(), re.MULTILINE)
    return usage.ru_utime, nodes[0] if nodes else None


def run_set(engines, core, runs, times, signatures):
    with tempfile.TemporaryDirectory() as workdir:
        for _ in range(runs):
            for engine in engines:
                seconds, signature = run_once(engine, core, workdir)
                times[engine].append(seconds)
                signatures.add(signature)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=8)
    parser.add_argument("--cores", default="2,6,10,14")
    parser.add_argument("engines", nargs="+")
    args = parser.parse_args()
    engines = [os.path.abspath(e) for e in args.engines]
    cores = [int(c) for c in args.cores.split(",")]
    sets = [{e: [] for e in engines} for _ in cores]
    signatures = set()
    # Each set is its own process tree, so one thread per core is enough.
    threads = [threading.Thread(target=run_set, args=(engines, c, args.runs, s, signatures))
               for c, s in zip(cores, sets)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if len(signatures) != 1 or None in signatures:
        sys.exit(f"the builds disagree or failed: {sorted(map(str, signatures))}")
    print(signatures.pop())
    print(f"{'build':40} " + " ".join(f"core {c:>3}" for c in cores) + "  median  fastest")
    base = engines[0]
    # Other work only ever slows a run down, so each build's fastest run over all sets is its
    # least disturbed figure; on a machine shared with other virtual machines it is the steadier.
    fastest = {e: min(t for s in sets for t in s[e]) for e in engines}
    for engine in engines:
        ratios = [statistics.median(s[base]) / statistics.median(s[engine]) for s in sets]
        print(f"{engine[-40:]:40} " + " ".join(f"{r:8.3f}" for r in ratios) +
              f"  {statistics.median(ratios):6.3f}  {fastest[base] / fastest[engine]:7.3f}")


main()
