#!/usr/bin/env python3
"""Calibration of the playing levels: games of the engine's levels against Stockfish's levels,
against Phalanx's easy levels and Fairymax, and against each other, with a table of scores.

Usage: calibrate.py --engine build/vexil [--tc 10+0.1] [--parallel 6] [--games 40]
                    [--minutes 25] [--pairings vexil@1000:stockfish@1350,...] [--out DIR]

A player is "vexil" (full strength) or "vexil@E" (UCI_LimitStrength on, UCI_Elo E), both in
UCI; "stockfish@E" (Debian's Stockfish, one thread, UCI_LimitStrength on, UCI_Elo E);
"phalanx", "phalanx-eN" or "phalanx-nN" (Phalanx in xboard with no learning file, at easy
level N of 0..100 or at most N nodes a second);
"fairymax". Every pairing gets --games games, colours alternating, played as series of a few
games by long-lived processes, the pairings interleaved so that a deadline (--minutes: no game
starts later) cuts them all alike. The clock is soak.py's own (no grace), the rules are
chessrules.py's; the table gives each pairing's score for the first-named player, the rating
difference it implies with a 95 % interval, and the difference the levels' names promise.
"""
import argparse
import collections
import math
import pathlib
import shutil
import sys
import time
from concurrent.futures import ProcessPoolExecutor

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import soak  # noqa: E402

SERIES = 4  # games one pair of engine processes plays before the next pair starts
# The pairings of the calibration at 10 s + 0.1 s: each level against Stockfish's at the same
# rating (1350, its lowest, for the low end, where Phalanx held to 3,000 nodes a second stands
# beside it, placed on the scale by its own games against Stockfish's 1350; Phalanx's easy
# levels lose most games on time at this control), the engine at full strength for the top of
# the scale, and two levels 500 apart.
DEFAULT_PAIRINGS = ("vexil@1000:stockfish@1350,vexil@1000:phalanx-n3000,phalanx-n3000:stockfish@1350,"
                    "vexil@1400:stockfish@1400,vexil@1700:stockfish@1700,"
                    "vexil@2000:stockfish@2000,vexil@1500:vexil@2000,vexil:stockfish@2150")


def player(name, vexil, series):
    """(label, command, protocol, is_vexil, options, nominal rating or None)."""
    kind, _, elo = name.partition("@")
    rating = int(elo) if elo else None
    if kind == "vexil":
        options = [("Hash", 16)]
        if rating:
            # A seed per series: the same openings meet other choices.
            options += [("UCI_LimitStrength", "true"), ("UCI_Elo", rating), ("Seed", series)]
        return name, [vexil], "uci", True, options, rating
    if kind == "stockfish":
        options = [("Threads", 1), ("Hash", 16), ("Ponder", "false")]
        if rating:
            options += [("UCI_LimitStrength", "true"), ("UCI_Elo", rating)]
        return name, [shutil.which("stockfish") or "/usr/games/stockfish"], "uci", False, \
            options, rating
    if kind.startswith("phalanx"):
        command = [shutil.which("phalanx") or "/usr/games/phalanx", "-l-"]
        # Its easy levels ("-e") and its node-rate limit ("-n", nodes a second).
        for flag in ("e", "n"):
            if kind.startswith(f"phalanx-{flag}"):
                command += [f"-{flag}", kind[len(f"phalanx-{flag}"):]]
        return name, command, "xboard", False, [], rating
    if kind == "fairymax":
        return name, [shutil.which("fairymax") or "/usr/games/fairymax"], "xboard", False, [], \
            rating
    raise ValueError(f"unknown player {name}")


def run_series(args, series_id, pairing, games, deadline):
    """Plays up to `games` games of one pairing, none started after `deadline`."""
    base = pathlib.Path(args.out) / f"series-{series_id:03d}"
    engines = []
    for n, name in enumerate(pairing):
        label, command, protocol, is_vexil, options, _ = player(name, args.engine, series_id)
        workdir = base / f"{n}-{name.replace('@', '-')}"
        if is_vexil:
            soak.prepare_workdir(workdir, args.engine)
        engines.append(soak.Engine(f"{label}#{n}", command, protocol, workdir, is_vexil,
                                   options))
    tc = soak.TimeControl(args.tc)
    records = []
    try:
        for g in range(games):
            if time.time() > deadline:
                break
            white, black = (engines[0], engines[1]) if g % 2 == 0 else (engines[1], engines[0])
            record = {"series": series_id, "tc": tc.text, "white": white.label,
                      "black": black.label, "protocol_errors": [], "claims_in_play": [],
                      "final_claims": [], "thinks": [], "pairing": ":".join(pairing)}
            try:
                soak.play_game(white, black, tc, record)
            except (soak.EngineDied, TimeoutError) as fault:
                record.update(result="*", reason="crash between moves", crash=str(fault))
                for e in engines:
                    if not e.alive():
                        e.restart()
            records.append(record)
            with open(base / "games.jsonl", "a") as out:
                out.write(soak.json.dumps(record) + "\n")
    finally:
        for e in engines:
            e.stop()
    return records


def rating_difference(score):
    score = min(max(score, 0.001), 0.999)
    return -400 * math.log10(1 / score - 1)


def table(records, pairings):
    """One line per pairing: games, wins, draws, losses and faults of the first-named player,
    its score, the rating difference it implies (with a 95 % interval) and the nominal one."""
    lines = [f"{'pairing':34} {'games':>5} {'+':>3} {'=':>3} {'-':>3} {'score':>7}"
             f" {'diff':>5} {'95 % interval':>14} {'nominal':>7} {'faults v/o':>10}"]
    # faults: crashes, hangs, illegal moves and time losses of the engine / of its opponents
    for pairing in pairings:
        key = ":".join(pairing)
        rs = [r for r in records if r["pairing"] == key and r["result"] != "*"]
        c = collections.Counter()
        points = []
        for r in rs:
            first_white = r["white"].endswith("#0")
            value = {"1-0": 1.0, "0-1": 0.0}.get(r["result"], 0.5)
            value = value if first_white else 1 - value
            points.append(value)
            c["+" if value == 1 else "-" if value == 0 else "="] += 1
            for k in ("crash", "hang", "illegal", "time_loss"):
                if r.get(k):
                    c["faults v" if r[k].startswith("vexil") else "faults o"] += 1
        nominal = [player(p, "", 0)[5] for p in pairing]
        expected = f"{nominal[0] - nominal[1]:+d}" if None not in nominal else "-"
        if not points:
            lines.append(f"{key:34} {0:5}{'':>50}{expected:>7}")
            continue
        n = len(points)
        mean = sum(points) / n
        spread = math.sqrt(sum((p - mean) ** 2 for p in points) / max(1, n - 1) / n)
        low, high = (rating_difference(mean - 1.96 * spread), rating_difference(mean + 1.96 * spread))
        interval = f"{low:+.0f}..{high:+.0f}"
        lines.append(f"{key:34} {n:5} {c['+']:3} {c['=']:3} {c['-']:3} {100 * mean:6.1f}%"
                     f" {rating_difference(mean):+5.0f} {interval:>14} {expected:>7}"
                     f" {c['faults v']:6} / {c['faults o']}")
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True)
    parser.add_argument("--tc", default="10+0.1")
    parser.add_argument("--games", type=int, default=40, help="games per pairing")
    parser.add_argument("--parallel", type=int, default=6)
    parser.add_argument("--minutes", type=float, default=25, help="no game starts after this")
    parser.add_argument("--pairings", default=DEFAULT_PAIRINGS)
    parser.add_argument("--out", default="calibration-results")
    args = parser.parse_args()
    args.engine = str(pathlib.Path(args.engine).resolve())
    pairings = [tuple(p.split(":")) for p in args.pairings.split(",")]
    pathlib.Path(args.out).mkdir(parents=True, exist_ok=True)
    deadline = time.time() + 60 * args.minutes

    # The pairings' series interleaved, so that whatever the deadline cuts is cut evenly.
    jobs = []
    left = {p: args.games for p in pairings}
    while any(left.values()):
        for p in pairings:
            if left[p] > 0:
                jobs.append((p, min(SERIES, left[p])))
                left[p] -= min(SERIES, left[p])
    started = time.time()
    records = []
    with ProcessPoolExecutor(max_workers=args.parallel) as pool:
        futures = [pool.submit(run_series, args, i, p, n, deadline)
                   for i, (p, n) in enumerate(jobs)]
        for future in futures:
            records += future.result()
    lines = [f"control {args.tc}, {len(records)} games, {time.time() - started:.0f} s"]
    lines += table(records, pairings)
    endings = collections.Counter(r["reason"] for r in records)
    lines.append("endings: " + ", ".join(f"{k} {v}" for k, v in endings.most_common()))
    text = "\n".join(lines)
    (pathlib.Path(args.out) / "table.txt").write_text(text + "\n")
    print(text)


if __name__ == "__main__":
    main()
