#!/usr/bin/env python3
"""Side-by-side speed of engine builds on `vexil bench`: ratios against the first one.

Usage: tests/bench/compare-bench.py [--runs N] [--cores 2,6,10,14] [--fens FILE --depth D]
                                    BASE[@MB] OTHER[@MB]...

On each listed core one set runs every build in turn, N rounds (default 8), all sets at once.
A build's figure in a set is the median processor time of its runs there; its ratio is the
first build's figure over its own (above 1: faster); the last column compares the fastest run
of each build over all sets. Processor time rather than the clock, because on a shared machine
other work takes the core away at random; alternating the builds spreads what is left evenly.
Every run must print the same "Nodes searched" line.

With --fens, a run searches every position of FILE (one FEN a line) to depth D over UCI from a
new game instead of `vexil bench`, and its signature is the sum of the last node counts; a
build written BUILD@MB gets that "Hash" (the same number of buckets for builds whose entries
differ in size, so that they search the same trees). Builds whose play outside the bench
differs a little may search slightly different trees there: their node totals are printed,
and the ratios are of processor time per node.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading


def run_positions(engine, core, workdir, fens, depth):
    """Processor time and node total of one build searching every position to `depth`."""
    path, _, hash_mb = engine.partition("@")
    child = subprocess.Popen(["taskset", "-c", str(core), path], cwd=workdir, text=True,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
    child.stdin.write("uci\n" + (f"setoption name Hash value {hash_mb}\n" if hash_mb else ""))
    total = 0
    for fen in fens:
        # The input stays open until the answer: an engine stops thinking when it ends.
        child.stdin.write(f"ucinewgame\nposition fen {fen}\ngo depth {depth}\n")
        child.stdin.flush()
        nodes = 0
        for line in child.stdout:
            found = re.search(r" nodes (\d+)", line)
            if found:
                nodes = int(found.group(1))
            if line.startswith("bestmove"):
                break
        total += nodes
    child.stdin.write("quit\n")
    child.stdin.close()
    _, _, usage = os.wait4(child.pid, 0)
    return usage.ru_utime, f"nodes {total}"


def run_once(engine, core, workdir):
    """Processor time of one bench run (that child's own, whatever else runs) and its signature."""
    if POSITIONS:
        return run_positions(engine, core, workdir, *POSITIONS)
    with open(os.path.join(workdir, "bench.out"), "w+") as out:
        child = subprocess.Popen(["taskset", "-c", str(core), engine, "bench"], cwd=workdir,
                                 stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = status
        out.seek(0)
        nodes = re.findall(r"^Nodes searched: \d+$", out.read(), re.MULTILINE)
    return usage.ru_utime, nodes[0] if nodes else None


POSITIONS = []  # with --fens: the positions and the depth
NODES = {}  # each build's signature


def run_set(engines, core, runs, times, signatures):
    with tempfile.TemporaryDirectory() as workdir:
        for _ in range(runs):
            for engine in engines:
                seconds, signature = run_once(engine, core, workdir)
                times[engine].append(seconds)
                signatures.add(signature)
                NODES[engine] = signature


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=8)
    parser.add_argument("--cores", default="2,6,10,14")
    parser.add_argument("--fens")
    parser.add_argument("--depth", type=int, default=10)
    parser.add_argument("engines", nargs="+")
    args = parser.parse_args()
    if args.fens:
        fens = [l.strip() for l in open(args.fens) if l.strip() and not l.startswith("#")]
        POSITIONS.extend([fens, args.depth])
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
    if None in signatures or (len(signatures) != 1 and not POSITIONS):
        sys.exit(f"the builds disagree or failed: {sorted(map(str, signatures))}")
    if POSITIONS:
        for engine in engines:
            print(f"{engine[-40:]:40} {NODES[engine]}")
            per_node = int(NODES[engine].split()[1]) or 1
            for s in sets:
                s[engine] = [t / per_node for t in s[engine]]
    else:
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
