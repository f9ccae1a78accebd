#!/usr/bin/env python3
"""Soak driver: plays many fast games between the engine and itself or Debian engines.

It speaks UCI and xboard to the engines, keeps both clocks itself, checks every move with its
own rules (chessrules.py), ends games by those rules, and reports games, results, crashes,
hangs, illegal moves, time losses, result claims it disagrees with, and the engine's resident
memory after every game (the engine processes live for a whole series of games).

Usage: soak.py --engine build/vexil --games 100 --tc 40/10 [--tc 10+0.1] [--tc mt100]
               [--parallel 12] [--pairings vexil-uci:vexil-xboard,vexil-uci:glaurung,...]
               [--out DIR] [--chess960 [--seed N]] [--stockfish-elo N]
Opponents: vexil-uci, vexil-xboard, fairymax, phalanx (xboard), glaurung, toga2, stockfish (UCI).
One side may carry options of its own: "vexil-uci@Threads=4:vexil-uci" plays four threads
against one, "vexil-uci@Threads=4:toga2@Number of Threads=4" four against four.

With --chess960 every pair of games starts from a random Chess960 position (each engine has
White once): UCI engines get UCI_Chess960 and "position fen", xboard engines "variant
fischerandom" and "setboard", castling goes as the king taking its rook in UCI and as O-O /
O-O-O in xboard. Stockfish plays at the strength --stockfish-elo gives (UCI_LimitStrength).
"""
import argparse
import collections
import random
import json
import os
import pathlib
import queue
import re
import shutil
import subprocess
import sys
import threading
import time
from concurrent.futures import ProcessPoolExecutor

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from chessrules import START, Position, chess960_start  # noqa: E402

DATA_SUFFIXES = (".bk", ".ftw", ".ftb", ".bbw", ".bbb", ".dtw", ".dtb")
HANG_GRACE = 10.0  # seconds past an engine's remaining clock before it counts as hung
MAX_PLIES = 300  # longer games are adjudicated drawn
RESULT_LINE = re.compile(r"^(1-0|0-1|1/2-1/2) \{(.*)\}")
MOVE_TEXT = re.compile(r"^[a-h][1-8][a-h][1-8][qrbnQRBN]?$")
CLAIM_REASONS = {"White Mates": "checkmate", "Black Mates": "checkmate",
                 "50 Moves Rule": "fifty moves", "Repetition": "repetition",
                 "Insufficient Material": "insufficient material", "StaleMate": "stalemate"}
CASTLING_TEXT = {"O-O": "g", "0-0": "g", "O-O-O": "c", "0-0-0": "c"}
# UCI opponents and their settings: one thread each (Glaurung would take seven), no pondering,
# a table of the engine's own size.
UCI_PEERS = {"glaurung": (("Threads", 1), ("Ponder", "false"), ("Hash", 32)),
             "toga2": (("Number of Threads", 1), ("Ponder", "false"), ("Hash", 32)),
             "stockfish": (("Threads", 1), ("Ponder", "false"), ("Hash", 32))}



class EngineDied(Exception):
    pass


class Engine:
    """One engine process, its output read by a thread into a queue of (time, line)."""

    def __init__(self, label, command, protocol, workdir, is_vexil, options=()):
        self.label, self.command, self.protocol = label, command, protocol
        self.options = options  # set once after start-up ("setoption" or xboard "option")
        self.workdir, self.is_vexil = workdir, is_vexil
        self.notes = []  # protocol oddities seen (unknown commands, errors, claims)
        self.pings = 0
        self.start()

    def start(self):
        self.workdir.mkdir(parents=True, exist_ok=True)
        self.stderr = open(self.workdir / "stderr.txt", "ab")
        # Buffered: an engine writes thousands of lines a move in fast endgames, and a reader
        # taking them a byte at a time would fill the pipe and stall the engine on its clock.
        self.process = subprocess.Popen(self.command, cwd=self.workdir, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=self.stderr)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        if self.protocol == "uci":
            self.send("uci")
            self.wait_for(lambda l: l == "uciok", 10)
            for name, value in self.options:
                self.send(f"setoption name {name} value {value}")
            self.send("isready")
            self.wait_for(lambda l: l == "readyok", 10)
        else:
            self.send("xboard")
            self.send("protover 2")
            # Engines that know protover end their features with done=1; others stay silent.
            try:
                self.wait_for(lambda l: "done=1" in l, 5)
            except TimeoutError:
                pass
            for name, value in self.options:
                self.send(f"option {name}={value}")

    def _read(self):
        for raw in self.process.stdout:
            self.lines.put((time.monotonic(), raw.decode(errors="replace").rstrip("\r\n")))
        self.lines.put((time.monotonic(), None))

    def send(self, line):
        try:
            self.process.stdin.write((line + "\n").encode())
            self.process.stdin.flush()
        except (BrokenPipeError, OSError):
            raise EngineDied(self.label)

    def next_line(self, deadline):
        try:
            stamp, line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
        except queue.Empty:
            raise TimeoutError(self.label)
        if line is None:
            self.lines.put((stamp, None))
            raise EngineDied(self.label)
        return stamp, line

    def wait_for(self, predicate, seconds):
        deadline = time.monotonic() + seconds
        while True:
            stamp, line = self.next_line(deadline)
            if predicate(line):
                return stamp, line
            self.note(line)

    def note(self, line):
        if not self.is_vexil:
            return
        if line.startswith(("Unknown command,", "Error (unknown command): ")):
            if not line.endswith("ucinewgame"):
                self.notes.append(line)
        elif line.startswith(("Error", "Illegal", "info string")) or RESULT_LINE.match(line):
            self.notes.append(line)

    def drain(self):
        while True:
            try:
                stamp, line = self.lines.get_nowait()
            except queue.Empty:
                return
            if line is None:
                self.lines.put((stamp, None))
                return
            self.note(line)

    def rss_kb(self):
        try:
            for line in open(f"/proc/{self.process.pid}/status"):
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        except OSError:
            pass
        return None

    def alive(self):
        return self.process.poll() is None

    def stop(self):
        try:
            self.send("quit")
            self.process.wait(timeout=5)
        except (EngineDied, subprocess.TimeoutExpired):
            pass
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.stderr.close()

    def restart(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.stderr.close()
        self.start()


class TimeControl:
    """"40/10" (moves in seconds, repeating), "10+0.1" (base seconds + increment) or "mt100"
    (a fixed 100 ms for every move, nothing carried over)."""

    def __init__(self, text):
        self.text = text
        self.movetime = None
        if text.startswith("mt"):
            self.movetime = float(text[2:]) / 1000
            self.moves, self.base, self.increment = 0, self.movetime, 0.0
        elif "/" in text:
            moves, seconds = text.split("/")
            self.moves, self.base, self.increment = int(moves), float(seconds), 0.0
        else:
            base, increment = text.split("+")
            self.moves, self.base, self.increment = 0, float(base), float(increment)

    def xboard_level(self):
        if self.movetime is not None:
            return f"st {self.movetime:g}"
        whole = int(self.base)
        base = f"{whole // 60}:{whole % 60:02d}" if whole % 60 else str(whole // 60)
        increment = f"{self.increment:g}"
        return f"level {self.moves} {base} {increment}"


def split_kind(text):
    """'toga2@Number of Threads=4@Hash=64' -> ('toga2', (('Number of Threads', '4'), ...)):
    options of one side of a pairing, over that engine's usual ones."""
    kind, *options = text.split("@")
    return kind, tuple(tuple(o.split("=", 1)) for o in options)


def merged_options(usual, overrides):
    names = {name for name, _ in overrides}
    return tuple(o for o in usual if o[0] not in names) + tuple(overrides)


def engine_command(kind, vexil):
    if kind.startswith("vexil"):
        return [vexil], kind.split("-")[1], True
    if kind == "fairymax":
        return [shutil.which("fairymax") or "/usr/games/fairymax"], "xboard", False
    if kind == "phalanx":
        return [shutil.which("phalanx") or "/usr/games/phalanx"], "xboard", False
    if kind in UCI_PEERS:
        return [shutil.which(kind) or f"/usr/games/{kind}"], "uci", False
    raise ValueError(kind)


def prepare_workdir(path, vexil):
    path.mkdir(parents=True, exist_ok=True)
    for data in pathlib.Path(vexil).resolve().parent.iterdir():
        if data.suffix.lower() in DATA_SUFFIXES and data.suffix and not (path / data.name).exists():
            (path / data.name).symlink_to(data)


def play_game(white, black, tc, record, start=None):
    """Plays one game, from the Chess960 position `start` when given; fills `record` with the
    result and what went wrong."""
    chess960 = start is not None
    position = Position(start or START, chess960=chess960)
    record["start"] = start
    moves = []
    xboard_moves = []  # the same moves as xboard engines are sent them (O-O in Chess960)
    clocks = {"w": tc.base, "b": tc.base}
    engines = {"w": white, "b": black}
    for side, engine in engines.items():
        engine.drain()
        if engine.protocol == "uci":
            engine.send("ucinewgame")
            engine.send("isready")
            engine.wait_for(lambda l: l == "readyok", 10)
        else:
            engine.send("new")
            if chess960:
                engine.send("variant fischerandom")
                engine.send(f"setboard {start}")
            engine.send("random")
            engine.send(tc.xboard_level())
            engine.send("post" if engine.is_vexil else "nopost")
            engine.send("easy")
            # A move still on its way from the game before (after a resignation) is skipped.
            engine.pings += 1
            engine.send(f"ping {engine.pings}")
            engine.wait_for(lambda l, n=engine.pings: l == f"pong {n}", 30)
    started = {"w": False, "b": False}
    margins = {"w": [], "b": []}
    while True:
        outcome = position.outcome()
        if outcome:
            record["result"], record["reason"] = outcome
            break
        if len(moves) >= MAX_PLIES:
            record["result"], record["reason"] = "1/2-1/2", "adjudicated (length)"
            break
        side = position.side
        other = "b" if side == "w" else "w"
        engine = engines[side]
        moves_made = sum(1 for i in range(len(moves)) if (i % 2 == 0) == (side == "w"))
        # Ask for the move.
        if tc.movetime is not None:
            clocks[side] = tc.movetime
        if engine.protocol == "uci":
            command = (f"position fen {start}" if chess960 else "position startpos") + \
                (" moves " + " ".join(moves) if moves else "")
            go = f"go wtime {int(clocks['w'] * 1000)} btime {int(clocks['b'] * 1000)}"
            if tc.movetime is not None:
                go = f"go movetime {int(tc.movetime * 1000)}"
            elif tc.increment:
                go += f" winc {int(tc.increment * 1000)} binc {int(tc.increment * 1000)}"
            if tc.moves:
                go += f" movestogo {tc.moves - moves_made % tc.moves}"
            engine.send(command)
            sent = time.monotonic()
            engine.send(go)
        else:
            engine.send(f"time {max(0, int(clocks[side] * 100))}")
            engine.send(f"otim {max(0, int(clocks[other] * 100))}")
            sent = time.monotonic()
            if not started[side]:
                # Everything so far (nothing, or White's first move) in force mode, then go.
                if moves:
                    engine.send("force")
                    for m in xboard_moves:
                        engine.send(m)
                engine.send("go")
                started[side] = True
            else:
                engine.send(xboard_moves[-1])
        deadline = sent + clocks[side] + HANG_GRACE
        try:
            if engine.protocol == "uci":
                stamp, line = engine.wait_for(lambda l: l.startswith("bestmove"), deadline - sent)
                text = line.split()[1] if len(line.split()) > 1 else ""
            else:
                stamp, line = engine.wait_for(
                    lambda l: l.startswith("move ") or l == "resign" or l.startswith("Illegal move"),
                    deadline - sent)
                if line == "resign":
                    record["result"] = "0-1" if side == "w" else "1-0"
                    record["reason"] = "resignation"
                    break
                if not line.startswith("move "):
                    record["protocol_errors"].append(f"{engine.label}: {line}")
                    record["result"], record["reason"] = "*", "protocol error"
                    break
                text = line.split()[1]
        except TimeoutError:
            record["hang"] = engine.label
            record["result"] = "0-1" if side == "w" else "1-0"
            record["reason"] = "hang"
            engine.restart()
            break
        except EngineDied:
            record["crash"] = engine.label
            record["result"] = "0-1" if side == "w" else "1-0"
            record["reason"] = "crash"
            record["crash_status"] = engine.process.poll()
            engine.restart()
            break
        elapsed = stamp - sent
        if engine.is_vexil:
            record["thinks"].append((round(clocks[side] * 1000), round(elapsed * 1000)))
        clocks[side] -= elapsed
        margins[side].append(clocks[side])
        # Under a fixed move time a move over it is counted, and the game goes on unless the
        # move took twice its time: a few milliseconds over would cut most games short.
        if clocks[side] < 0 and tc.movetime is not None and -clocks[side] < tc.movetime:
            record.setdefault("moves_over", collections.Counter())[engine.label] += 1
        elif clocks[side] < 0:
            record["time_loss"] = engine.label
            record["overshoot_ms"] = round(-clocks[side] * 1000, 1)
            record["result"] = "0-1" if side == "w" else "1-0"
            record["reason"] = "time"
            break
        clocks[side] += tc.increment
        if tc.moves and (moves_made + 1) % tc.moves == 0:
            clocks[side] += tc.base
        if text in CASTLING_TEXT and chess960:
            text = position.castling_move(text) or text
        elif text in CASTLING_TEXT:
            # xboard engines may write castling as O-O / O-O-O (Phalanx does).
            rank = "1" if side == "w" else "8"
            text = "e" + rank + CASTLING_TEXT[text] + rank
        move = position.normalise(text) if MOVE_TEXT.match(text) else None
        if move is None:
            record["illegal"] = f"{engine.label}: {text} after {' '.join(moves)}"
            record["result"] = "0-1" if side == "w" else "1-0"
            record["reason"] = "illegal move"
            break
        xboard_moves.append(position.castling_text(move))
        position.play(move)
        moves.append(move)
    # A claim the engine makes with its last move arrives just after it; claims seen before
    # were made in positions where these rules saw no end.
    time.sleep(0.05)
    for engine in engines.values():
        record["claims_in_play"] += [f"{engine.label}: {n}" for n in engine.notes
                                     if RESULT_LINE.match(n)]
        engine.notes = [n for n in engine.notes if not RESULT_LINE.match(n)]
        engine.drain()
        for claim in [n for n in engine.notes if RESULT_LINE.match(n)]:
            agrees = CLAIM_REASONS.get(RESULT_LINE.match(claim).group(2)) == record.get("reason")
            record["final_claims"].append((engine.label, claim, agrees))
        engine.notes = [n for n in engine.notes if not RESULT_LINE.match(n)]
        if engine.protocol == "xboard" and engine.alive():
            try:
                engine.send(f"result {record['result']} {{{record['reason']}}}")
                engine.send("force")
            except EngineDied:
                pass
    record["moves"] = moves
    record["plies"] = len(moves)
    record["min_clock"] = {s: round(min(v), 3) if v else None for s, v in margins.items()}


def run_series(args, series_id, first_kind, second_kind, tc, games):
    """Plays `games` games between two long-lived engine processes, alternating colours."""
    base = pathlib.Path(args.out) / f"series-{series_id:03d}"
    engines = []
    for n, text in enumerate((first_kind, second_kind)):
        kind, overrides = split_kind(text)
        command, protocol, is_vexil = engine_command(kind, args.engine)
        workdir = base / f"{n}-{kind}"
        if is_vexil:
            prepare_workdir(workdir, args.engine)
        usual = args.engine_options if is_vexil else UCI_PEERS.get(kind, ())
        options = merged_options(usual, overrides)
        if kind == "stockfish" and args.stockfish_elo:
            options = options + (("UCI_LimitStrength", "true"), ("UCI_Elo", args.stockfish_elo))
        if args.chess960 and protocol == "uci":
            options = tuple(options) + (("UCI_Chess960", "true"),)
        engines.append(Engine(f"{text}#{n}", command, protocol, workdir, is_vexil, options))
    records = []
    memory = {e.label: [] for e in engines if e.is_vexil}
    for e in engines:
        if e.is_vexil:
            memory[e.label].append(e.rss_kb())
    starts = random.Random(f"{args.seed}-{series_id}")
    start = None
    try:
        for g in range(games):
            white, black = (engines[0], engines[1]) if g % 2 == 0 else (engines[1], engines[0])
            if args.chess960 and g % 2 == 0:
                start = chess960_start(starts.randrange(960))
            record = {"series": series_id, "tc": tc.text, "white": white.label,
                      "black": black.label, "protocol_errors": [],
                      "claims_in_play": [], "final_claims": [], "thinks": []}
            try:
                play_game(white, black, tc, record, start)
            except (EngineDied, TimeoutError) as fault:
                # Between moves (new game set-up): count it as a crash of that engine.
                record.update(result="*", reason="crash between moves", crash=str(fault))
                for e in engines:
                    if not e.alive():
                        e.restart()
            for e in engines:
                record.setdefault("notes", []).extend(e.notes)
                e.notes = []
                if e.is_vexil:
                    memory[e.label].append(e.rss_kb())
            records.append(record)
            with open(base / "games.jsonl", "a") as out:
                out.write(json.dumps(record) + "\n")
    finally:
        for e in engines:
            e.stop()
    return records, memory


def clock_summary(records):
    """Per control and engine protocol: time losses (under a fixed move time: moves over it),
    the least clock left after a move (negative: the time over its clock), and the score
    against each other engine."""
    sides = collections.defaultdict(list)  # (control, protocol) -> (record, colour)
    for r in records:
        for colour, label in (("w", r["white"]), ("b", r["black"])):
            if label.startswith("vexil"):
                sides[(r["tc"], label.split("#")[0])].append((r, colour, label))
    lines = [f"{'control':8} {'engine':13} {'moves':>6} {'games':>5} {'losses':>6}"
             f" {'least left ms':>13}   score against opponents"]
    for (tc, engine), entries in sorted(sides.items()):
        losses = sum(1 if r.get("time_loss") == label else r.get("moves_over", {}).get(label, 0)
                     for r, _, label in entries)
        lowest = [r["min_clock"][c] for r, c, _ in entries if r["min_clock"].get(c) is not None]
        moves = sum(len(r["moves"]) // 2 for r, _, _ in entries)
        scores = collections.defaultdict(lambda: [0.0, 0])
        for r, colour, label in entries:
            opponent = (r["black"] if colour == "w" else r["white"]).split("#")[0]
            if opponent.startswith("vexil"):
                continue
            points = {"1-0": 1.0, "0-1": 0.0}.get(r["result"], 0.5)
            scores[opponent][0] += points if colour == "w" else 1 - points
            scores[opponent][1] += 1
        against = ", ".join(f"{o} {p:g}/{n} ({100 * p / n:.0f} %)"
                            for o, (p, n) in sorted(scores.items()))
        least = f"{min(lowest) * 1000:.0f}" if lowest else "-"
        lines.append(f"{tc:8} {engine:13} {moves:6} {len(entries):5} {losses:6} {least:>13}"
                     f"   {against}")
    return lines


def summarise(records, memory, out):
    lines = []
    by_pairing = collections.defaultdict(list)
    for r in records:
        first = r["white"] if r["white"].endswith("#0") else r["black"]
        second = r["black"] if first == r["white"] else r["white"]
        by_pairing[(r["tc"], first.split("#")[0], second.split("#")[0])].append(r)
    header = (f"{'control':8} {'engine':13} {'opponent':13} {'games':>5} {'+':>4} {'=':>4} {'-':>4}"
              f" {'crash':>5} {'hang':>4} {'illegal':>7} {'time(v)':>7} {'time(o)':>7}")
    lines.append(header)
    totals = collections.Counter()
    for (tc, first, second), rs in sorted(by_pairing.items()):
        c = collections.Counter()
        for r in rs:
            first_white = r["white"].endswith("#0")
            score = {"1-0": 1, "0-1": -1}.get(r["result"], 0) * (1 if first_white else -1)
            c["+" if score > 0 else "-" if score < 0 else "="] += 1
            c["crash"] += "crash" in r
            c["hang"] += "hang" in r
            c["illegal"] += "illegal" in r
            loser = r.get("time_loss", "")
            c["time(v)"] += loser.startswith("vexil")
            c["time(o)"] += bool(loser) and not loser.startswith("vexil")
        totals.update(c)
        totals["games"] += len(rs)
        lines.append(f"{tc:8} {first:13} {second:13} {len(rs):5} {c['+']:4} {c['=']:4} {c['-']:4}"
                     f" {c['crash']:5} {c['hang']:4} {c['illegal']:7} {c['time(v)']:7}"
                     f" {c['time(o)']:7}")
    lines.append(f"{'all':8} {'':13} {'':13} {totals['games']:5} {totals['+']:4} {totals['=']:4}"
                 f" {totals['-']:4} {totals['crash']:5} {totals['hang']:4} {totals['illegal']:7}"
                 f" {totals['time(v)']:7} {totals['time(o)']:7}")
    reasons = collections.Counter(r["reason"] for r in records)
    lines.append("endings: " + ", ".join(f"{k} {v}" for k, v in reasons.most_common()))
    vexil_faults = [r for r in records if any(str(r.get(k, "")).startswith("vexil")
                                              for k in ("crash", "hang", "illegal", "time_loss"))]
    for r in vexil_faults[:20]:
        lines.append("engine fault: " + json.dumps({k: r[k] for k in r if k != "moves"}))
    final = [c for r in records for c in r.get("final_claims", [])]
    lines.append(f"engine result claims at the end of a game: {len(final)}, "
                 f"{sum(1 for c in final if c[2])} agreeing with the driver's own ending")
    for c in [c for c in final if not c[2]][:10]:
        lines.append(f"claim not matching the ending: {c[0]} {c[1]}")
    in_play = [(r["series"], c) for r in records for c in r.get("claims_in_play", [])]
    lines.append(f"engine result claims while the game went on: {len(in_play)}")
    for series, c in in_play[:10]:
        lines.append(f"  series {series}: {c}")
    notes = collections.Counter(n for r in records for n in r.get("notes", []))
    for note, count in notes.most_common(15):
        lines.append(f"engine line x{count}: {note}")
    overs = [r["overshoot_ms"] for r in records if str(r.get("time_loss", "")).startswith("vexil")]
    if overs:
        lines.append(f"engine time losses overshoot ms: min {min(overs)} max {max(overs)}")
    margins = [r["min_clock"][s] for r in records for s in "wb"
               if r["min_clock"].get(s) is not None
               and r["white" if s == "w" else "black"].startswith("vexil")]
    if margins:
        lines.append(f"engine's lowest clock left after a move: {min(margins):.3f} s")
    # How long the engine thought with little time left: the clock-check interval bounds how
    # finely it can cut its time.
    thinks = [t for r in records for t in r.get("thinks", [])]
    for low, high in ((0, 500), (500, 1000), (1000, 2000), (2000, 5000), (5000, 10 ** 9)):
        band = sorted(e for c, e in thinks if low <= c < high)
        if band:
            lines.append(f"engine thinks with {low / 1000:g}-{min(high, 99999) / 1000:g} s left: "
                         f"{len(band)} moves, median {band[len(band) // 2]} ms, "
                         f"90% {band[len(band) * 9 // 10]} ms, max {band[-1]} ms")
    # Memory per engine process: after start-up, at most, and whether the last third of its
    # series needed more than the first third (growth would show there).
    for protocol in ("uci", "xboard"):
        series = [[v for v in samples if v] for label, samples in memory.items()
                  if f"vexil-{protocol}" in label]
        series = [s for s in series if len(s) > 3]
        if not series:
            continue
        third = [max(1, (len(s) - 1) // 3) for s in series]
        growth = [max(s[-t:]) - max(s[1:1 + t]) for s, t in zip(series, third)]
        lines.append(f"rss vexil-{protocol}: {len(series)} processes, {sum(len(s) - 1 for s in series)}"
                     f" games; start {min(s[0] for s in series)}-{max(s[0] for s in series)} kB,"
                     f" highest {max(max(s) for s in series)} kB, last {min(s[-1] for s in series)}-"
                     f"{max(s[-1] for s in series)} kB; last third minus first third of a series:"
                     f" {min(growth):+d} to {max(growth):+d} kB")
    lines += clock_summary(records)
    text = "\n".join(lines)
    (pathlib.Path(out) / "summary.txt").write_text(text + "\n")
    return text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True)
    parser.add_argument("--games", type=int, default=100, help="games per time control")
    parser.add_argument("--tc", action="append", default=None)
    parser.add_argument("--pairings", default="vexil-uci:vexil-xboard,vexil-uci:vexil-uci,"
                        "vexil-xboard:vexil-xboard,vexil-uci:fairymax,vexil-xboard:fairymax,"
                        "vexil-uci:phalanx,vexil-xboard:phalanx")
    parser.add_argument("--parallel", type=int, default=max(1, (os.cpu_count() or 2) - 3))
    parser.add_argument("--series", type=int, default=0,
                        help="games per engine process pair (default: the games split evenly)")
    parser.add_argument("--out", default="soak-results")
    parser.add_argument("--chess960", action="store_true",
                        help="every pair of games from a random Chess960 start position")
    parser.add_argument("--seed", default="960", help="of the Chess960 start positions")
    parser.add_argument("--stockfish-elo", type=int, default=0,
                        help="stockfish's strength (UCI_Elo); 0 plays at full strength")
    parser.add_argument("--option", action="append", default=[], metavar="NAME=VALUE",
                        help="an option of the engine, in either protocol ('Move Overhead=100')")
    args = parser.parse_args()
    args.engine_options = [tuple(o.split("=", 1)) for o in args.option]
    args.engine = str(pathlib.Path(args.engine).resolve())
    tcs = [TimeControl(t) for t in (args.tc or ["40/10"])]
    pairings = [tuple(p.split(":")) for p in args.pairings.split(",")]
    pathlib.Path(args.out).mkdir(parents=True, exist_ok=True)

    jobs = []
    for tc in tcs:
        per_pairing = [args.games // len(pairings)] * len(pairings)
        for i in range(args.games % len(pairings)):
            per_pairing[i] += 1
        for pairing, games in zip(pairings, per_pairing):
            size = args.series or max(1, -(-games // max(1, args.parallel // len(pairings) or 1)))
            while games > 0:
                jobs.append((pairing, tc, min(size, games)))
                games -= size
    records, memory = [], {}
    started = time.time()
    # A process per series: game threads of one interpreter would queue for its lock and the
    # arbiter's own delays would be charged to the engines' clocks.
    with ProcessPoolExecutor(max_workers=args.parallel) as pool:
        futures = [pool.submit(run_series, args, i, p[0], p[1], tc, n)
                   for i, (p, tc, n) in enumerate(jobs)]
        for i, future in enumerate(futures):
            rs, mem = future.result()
            records += rs
            memory.update({f"series {i} {k}": v for k, v in mem.items()})
    print(summarise(records, memory, args.out))
    print(f"wall time {time.time() - started:.0f} s, results in {args.out}")
    faults = sum(1 for r in records for k in ("crash", "hang", "illegal")
                 if str(r.get(k, "")).startswith("vexil"))
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
