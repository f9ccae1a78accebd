#!/usr/bin/env python3
"""Resident memory of the engine: at start-up with the default tables (console and xboard
mode, then UCI mode with its own table sizes), and with each endgame table loaded.

Tables are loaded when a search first meets their material and released by the next position
set-up from FEN. Positions placed through xboard's edit mode are no such set-up, so one search
per table in positions placed that way loads every table into the same process.

Usage: memory.py --engine build/vexil [--out DIR]
"""
import argparse
import pathlib
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from soak import prepare_workdir  # noqa: E402

# One position per table unit, whose search loads that unit.
TABLES = [
    ("KQK", "8/8/8/4k3/8/8/8/3QK3 w - -"),
    ("KRK", "8/8/8/4k3/8/8/8/R3K3 w - -"),
    ("KPK", "4k3/8/8/8/8/5n2/4P3/4K3 w - -"),
    ("KQKQ", "3qk3/8/8/8/8/8/8/3QK3 w - -"),
    ("KRKR", "r3k3/8/8/8/8/8/8/R3K3 w - -"),
    ("KRKN", "1n2k3/8/8/8/8/8/8/R3K3 w - -"),
    ("KRKB", "2b1k3/8/8/8/8/8/8/R3K3 w - -"),
    ("KQKN", "1n2k3/8/8/8/8/8/8/3QK3 w - -"),
    ("KQKB", "2b1k3/8/8/8/8/8/8/3QK3 w - -"),
    ("KQKR", "r3k3/8/8/8/8/8/8/3QK3 w - -"),
    ("KBNK", "4k3/8/8/8/8/8/8/1NB1K3 w - -"),
    ("KBBK", "4k3/8/8/8/8/8/8/2B1KB2 w - -"),
    ("KPKNAB", "1n2k3/8/8/8/8/8/1P6/4K3 w - -"),
    ("KPKNCD", "1n2k3/8/8/8/8/8/3P4/4K3 w - -"),
    ("KPKBAB", "2b1k3/8/8/8/8/8/1P6/4K3 w - -"),
    ("KPKBCD", "2b1k3/8/8/8/8/8/3P4/4K3 w - -"),
    ("KPKRAB", "r3k3/8/8/8/8/8/1P6/4K3 w - -"),
    ("KPKRCD", "r3k3/8/8/8/8/8/3P4/4K3 w - -"),
    ("KPKQAB", "3qk3/8/8/8/8/8/1P6/4K3 w - -"),
    ("KPKQCD", "3qk3/8/8/8/8/8/3P4/4K3 w - -"),
    ("KPKP", "4k3/3p4/8/8/8/8/3P4/4K3 w - -"),
]


# Bytes of all table files together: each loaded table is held in arrays of its files' sizes.
TABLE_BYTES = (2 * 2 * 29568 + 2 * 86688 + 20 * 236544 + 24 * 346752 + 2 * 693504)


def edit_commands(fen):
    """The xboard edit-mode lines that place the board of `fen`, White to move."""
    white, black = [], []
    for rank_index, rank in enumerate(fen.split()[0].split("/")):
        file = 0
        for c in rank:
            if c.isdigit():
                file += int(c)
                continue
            square = "abcdefgh"[file] + str(8 - rank_index)
            (white if c.isupper() else black).append(c.upper() + square)
            file += 1
    return ["edit", "#"] + white + ["c"] + black + ["c", "."]


class Engine:
    def __init__(self, command, workdir):
        self.process = subprocess.Popen(command, cwd=workdir, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, bufsize=1)

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def wait_for(self, prefix):
        for line in self.process.stdout:
            if line.startswith(prefix):
                return line.strip()
        raise RuntimeError("engine ended")

    def sync(self):
        # "ping" in xboard mode, "isready" in UCI mode: everything before has been done.
        self.send("ping 1")
        self.wait_for("pong")

    def rss_kb(self):
        for line in open(f"/proc/{self.process.pid}/status"):
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
        return 0

    def stop(self):
        self.send("quit")
        self.process.wait(timeout=10)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True)
    parser.add_argument("--out", default="memory-results")
    args = parser.parse_args()
    engine_path = str(pathlib.Path(args.engine).resolve())
    out = pathlib.Path(args.out)
    workdir = out / "work"
    prepare_workdir(workdir, engine_path)
    lines = []

    engine = Engine([engine_path], workdir)
    engine.send("xboard")
    engine.sync()
    start = engine.rss_kb()
    lines.append(f"start-up, default configuration (xboard)   {start:8d} kB")
    engine.send("new")
    engine.send("sd 8")
    engine.send("go")
    engine.wait_for("move")
    after_search = engine.rss_kb()
    lines.append(f"after one search from the start position   {after_search:8d} kB")
    for name, fen in TABLES:
        before = engine.rss_kb()
        for line in edit_commands(fen):
            engine.send(line)
        engine.send("sd 6")
        engine.send("go")
        engine.wait_for("move")
        loaded = engine.rss_kb()
        lines.append(f"  {name:8} loaded too: {loaded:8d} kB  (+{loaded - before} kB)")
    lines.append(f"every endgame table loaded               {engine.rss_kb():8d} kB"
                 f"  (+{engine.rss_kb() - after_search} kB; the files hold {TABLE_BYTES // 1024} kB)")
    engine.stop()

    uci = Engine([engine_path], workdir)
    uci.send("uci")
    uci.wait_for("uciok")
    uci.send("isready")
    uci.wait_for("readyok")
    lines.append(f"start-up, UCI mode (its table sizes)       {uci.rss_kb():8d} kB")
    uci.stop()

    text = "\n".join(lines)
    out.mkdir(parents=True, exist_ok=True)
    (out / "memory.txt").write_text(text + "\n")
    print(text)


if __name__ == "__main__":
    main()
