#!/usr/bin/env python3
"""Endgame benchmark: does Vexil win the positions its own tables call won?

Usage: tests/bench/endgame-bench.py [--engine build/vexil] [--tables DIR] [--per-material 10]
                                    [--seed 17] [--parallel N] [--movetime 100] [--plies 200]

From the table files themselves (the three-man ".ftw" distances and the four-man ".bbw"
bitbases beside the engine, or in DIR) it draws, with a fixed seed, random legal positions that
the tables call won for the side to move, the same number for every material, the winner
White or Black at random; `8/8/8/8/3Q4/6p1/6k1/1K6 w - - 1 98` is always added. Vexil plays
each as the winning side against Debian's stockfish (installed with apt-get when missing) at
about 100 ms a move each, many games at a time. The arbiter is this script's own
(tests/soak/chessrules.py): legal moves, mate, stalemate, threefold, fifty moves, and a cap of
200 plies. It prints how many games end in mate by the winning side, per material and in all.

Vexil's "go movetime" counts whole seconds, so it gets a clock instead: "wtime 200 movestogo 2"
gives it a budget of 100 ms for the move.
"""
import argparse
import collections
import os
import pathlib
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "soak"))
from chessrules import Position  # noqa: E402

# Winner's men, then loser's men (kings left out); the table named with the winner first.
MATERIALS = ["Q.", "R.", "P.", "Q.Q", "Q.R", "R.Q", "R.R", "R.N", "R.B", "Q.N", "Q.B", "BN.",
             "BB.", "P.N", "P.B", "P.R", "R.P", "P.Q", "Q.P", "P.P"]
FIXED_POSITION = "8/8/8/8/3Q4/6p1/6k1/1K6 w - - 1 98"
DATA_SUFFIXES = (".bk", ".ftw", ".ftb", ".bbw", ".bbb", ".dtw", ".dtb")
LIST_ORDER = "KQRBNP"
PAWN_HALF_ENTRIES = 2774016


# --- The table index, as the engine's tables are laid out ----------------------------------

def transform(square, code):
    f, r = square % 8, square // 8
    return [square, 8 * f + r, 8 * f + 7 - r, 8 * (7 - r) + f, 8 * (7 - r) + 7 - f,
            8 * (7 - f) + 7 - r, 8 * (7 - f) + r, 8 * r + 7 - f][code]


KING_SYMMETRY_DRAWN = [  # rank 8 on top
    2, 3, 3, 3, 4, 4, 4, 4,
    2, 2, 3, 3, 4, 4, 4, 5,
    2, 2, 2, 3, 4, 4, 5, 5,
    2, 2, 2, 2, 4, 5, 5, 5,
    1, 1, 1, 0, 6, 6, 6, 6,
    1, 1, 0, 0, 7, 6, 6, 6,
    1, 0, 0, 0, 7, 7, 6, 6,
    0, 0, 0, 0, 7, 7, 7, 6]
TRIANGLE = [0, 1, 2, 3, 9, 10, 11, 18, 19, 27]  # a1 b1 c1 d1 b2 c2 d2 c3 d3 d4


def king_symmetry(square):
    return KING_SYMMETRY_DRAWN[8 * (7 - square // 8) + square % 8]


def distance(a, b):
    return max(abs(a % 8 - b % 8), abs(a // 8 - b // 8))


def lower_half(square):
    return square % 8 >= square // 8


KING_PAIR, SYM_KING_PAIR = {}, {}
for _a in range(64):
    for _b in range(64):
        if _a != _b and distance(_a, _b) > 1:
            KING_PAIR[_a, _b] = len(KING_PAIR) + 1
for _a in TRIANGLE:
    for _b in range(64):
        if _a != _b and distance(_a, _b) > 1 and (_a % 8 != _a // 8 or lower_half(_b)):
            SYM_KING_PAIR[_a, _b] = len(SYM_KING_PAIR) + 1


def pawn_slot(square):
    f, r = square % 8, square // 8
    return 6 * f + r - 1 if f < 4 and 1 <= r <= 6 else None


def piece_index(first, second):
    """Index of a pawnless position; lists of (letter, square), king first."""
    sym = king_symmetry(first[0][1])
    k1, k2 = transform(first[0][1], sym), transform(second[0][1], sym)
    reflect = k1 % 8 == k1 // 8 and not lower_half(k2)

    def place(square):
        s = transform(square, sym)
        return transform(s, 1) if reflect else s

    pair = SYM_KING_PAIR.get((k1, place(second[0][1])))
    if pair is None:
        return None
    p = place(first[1][1])
    if len(second) == 2:
        return (pair - 1) * 4096 + p * 64 + place(second[1][1])
    if len(first) == 3:
        return (pair - 1) * 4096 + p * 64 + place(first[2][1])
    return (pair - 1) * 64 + p


def pawn_index(first, second, flip):
    if first[1][0] == "P":
        pawn, other = first[1][1], second[1][1] if len(second) == 2 else None
    else:
        pawn, other = second[1][1], first[1][1]
    sym = 3 if flip else 0
    if pawn_slot(transform(pawn, sym)) is None and transform(pawn, sym) % 8 >= 4:
        sym = 4 if flip else 7
    slot = pawn_slot(transform(pawn, sym))
    pair = KING_PAIR.get((transform(first[0][1], sym), transform(second[0][1], sym)))
    if slot is None or pair is None:
        return None
    if other is None:
        return slot * 3612 + pair - 1
    return slot * 231168 + (pair - 1) * 64 + transform(other, sym)


class Tables:
    """Whole table files, read once."""

    def __init__(self, directory):
        self.directory, self.files = pathlib.Path(directory), {}

    def data(self, name):
        if name not in self.files:
            self.files[name] = (self.directory / name).read_bytes()
        return self.files[name]

    def winner_to_move_wins(self, winner, loser, winner_is_black):
        """Lists of (letter, square) with the men in list order; whether the side to move wins."""
        name = "".join(letter for letter, _ in winner) + "".join(letter for letter, _ in loser)
        pawns = [s for letter, s in winner[1:] + loser[1:] if letter == "P"]
        index = pawn_index(winner, loser, winner_is_black) if pawns else piece_index(winner, loser)
        if index is None:
            return False
        if len(winner) + len(loser) == 3:
            return 1 <= self.data(name + ".ftw")[index] <= 122
        half = ""
        if pawns and name != "KPKP":
            half = "CD" if 2 <= pawns[0] % 8 <= 5 else "AB"
            index -= PAWN_HALF_ENTRIES if half == "CD" else 0
        return bool(self.data(name + half + ".bbw")[index // 8] >> (index % 8) & 1)


# --- Drawing the positions ------------------------------------------------------------------

def men_list(letters, squares):
    """One side's men as the tables list them: king, queens, rooks, bishops, knights, pawns."""
    return sorted(zip(letters, squares), key=lambda m: (LIST_ORDER.index(m[0]), m[1]))


def fen_of(board, side):
    rows = []
    for rank in range(7, -1, -1):
        row, empty = "", 0
        for file in range(8):
            piece = board.get(8 * rank + file)
            if piece is None:
                empty += 1
                continue
            if empty:
                row, empty = row + str(empty), 0
            row += piece
        rows.append(row + (str(empty) if empty else ""))
    return "/".join(rows) + f" {side} - - 0 1"


def draw_positions(tables, per_material, seed):
    rng = random.Random(seed)
    positions = []
    for material in MATERIALS:
        strong, weak = material.split(".")
        found = 0
        while found < per_material:
            winner = rng.choice("wb")
            letters = ["K"] + list(strong) + ["K"] + list(weak)
            squares = rng.sample(range(64), len(letters))
            board, ok = {}, True
            for i, (letter, square) in enumerate(zip(letters, squares)):
                mine = i <= len(strong)
                colour = winner if mine else ("b" if winner == "w" else "w")
                if letter == "P" and not 8 <= square < 56:
                    ok = False
                board[square] = letter if colour == "w" else letter.lower()
            if not ok:
                continue
            fen = fen_of(board, winner)
            position = Position(fen)
            # The side not to move may not stand in check; kings never touch.
            loser = "b" if winner == "w" else "w"
            if position.attacked(position.king_square(loser), winner):
                continue
            if distance(position.king_square("w"), position.king_square("b")) < 2:
                continue
            n = len(strong) + 1
            first = men_list(letters[:n], squares[:n])
            second = men_list(letters[n:], squares[n:])
            if tables.winner_to_move_wins(first, second, winner == "b"):
                positions.append(("K" + strong + "K" + weak, fen))
                found += 1
    positions.append(("KQKP", FIXED_POSITION))
    return positions


# --- Playing the games ----------------------------------------------------------------------

class Engine:
    def __init__(self, command, workdir):
        self.process = subprocess.Popen(command, cwd=workdir, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        text=True, bufsize=1)
        self.send("uci")
        self.wait("uciok")

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def wait(self, word):
        """The words of the first line starting with `word` (an engine that hangs stalls the run;
        tests/soak finds those)."""
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError("engine ended")
            if line.split()[:1] == [word]:
                return line.split()

    def best_move(self, fen, moves, go):
        self.send(f"position fen {fen}" + (" moves " + " ".join(moves) if moves else ""))
        self.send(go)
        words = self.wait("bestmove")
        return words[1] if len(words) > 1 else "0000"

    def close(self):
        try:
            self.send("quit")
            self.process.wait(timeout=5)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()


def play(vexil, stockfish, fen, movetime, max_plies):
    """Vexil plays the side to move of `fen`; returns (converted, reason, plies)."""
    position = Position(fen)
    winner = position.side
    engines = {winner: vexil, "b" if winner == "w" else "w": stockfish}
    budget = 2 * movetime
    gos = {vexil: f"go wtime {budget} btime {budget} movestogo 2",
           stockfish: f"go movetime {movetime}"}
    for engine in engines.values():
        engine.send("ucinewgame")
    moves = []
    while True:
        outcome = position.outcome()
        if outcome:
            result, reason = outcome
            won = reason == "checkmate" and result == ("1-0" if winner == "w" else "0-1")
            return won, reason, len(moves)
        if len(moves) >= max_plies:
            return False, f"{max_plies} plies", len(moves)
        engine = engines[position.side]
        move = position.normalise(engine.best_move(fen, moves, gos[engine]))
        if move is None:
            side = "winner" if position.side == winner else "defender"
            return False, f"illegal move by the {side}", len(moves)
        position.play(move)
        moves.append(move)


def find_stockfish():
    for path in (shutil.which("stockfish"), "/usr/games/stockfish"):
        if path and os.path.exists(path):
            return path
    if os.geteuid() == 0 and shutil.which("apt-get"):
        for command in (["apt-get", "install", "-y", "-qq", "stockfish"],
                        ["apt-get", "update", "-qq"],
                        ["apt-get", "install", "-y", "-qq", "stockfish"]):
            subprocess.run(command, capture_output=True)
            if os.path.exists("/usr/games/stockfish"):
                return "/usr/games/stockfish"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", default="build/vexil")
    parser.add_argument("--tables", help="table directory (default: beside the engine)")
    parser.add_argument("--per-material", type=int, default=10)
    parser.add_argument("--seed", type=int, default=17)
    parser.add_argument("--parallel", type=int, default=max(1, min(12, (os.cpu_count() or 2) - 1)))
    parser.add_argument("--movetime", type=int, default=100, help="milliseconds a move")
    parser.add_argument("--plies", type=int, default=200)
    parser.add_argument("--list", action="store_true", help="print the positions and stop")
    args = parser.parse_args()

    engine = pathlib.Path(args.engine).resolve()
    table_dir = pathlib.Path(args.tables).resolve() if args.tables else engine.parent
    positions = draw_positions(Tables(table_dir), args.per_material, args.seed)
    if args.list:
        for material, fen in positions:
            print(material, fen)
        return 0
    stockfish = find_stockfish()
    if not stockfish:
        print("stockfish is not installed and apt-get could not install it")
        return 2

    scratch = pathlib.Path(tempfile.mkdtemp(prefix="vexil-endgame-"))
    workers, started = threading.local(), []

    def game(item):
        material, fen = item
        if not hasattr(workers, "engines"):
            # Each worker runs in a directory of its own holding links to the data files.
            workdir = pathlib.Path(tempfile.mkdtemp(dir=scratch))
            for data in table_dir.iterdir():
                if data.suffix.lower() in DATA_SUFFIXES:
                    (workdir / data.name).symlink_to(data)
            workers.engines = (Engine([str(engine)], workdir), Engine([stockfish], workdir))
            started.extend(workers.engines)
        try:
            return (material, fen) + play(*workers.engines, fen, args.movetime, args.plies)
        except RuntimeError as error:
            del workers.engines
            return material, fen, False, f"engine failure: {error}", 0

    start = time.monotonic()
    with ThreadPoolExecutor(args.parallel) as pool:
        results = list(pool.map(game, positions))
    for process in started:
        process.close()
    shutil.rmtree(scratch, ignore_errors=True)

    per_material = collections.defaultdict(lambda: [0, 0])
    for material, fen, won, reason, plies in results:
        per_material[material][0] += won
        per_material[material][1] += 1
        if not won:
            print(f"not converted: {material} {fen}: {reason} after {plies} plies")
    print(" ".join(f"{m} {w}/{n}" for m, (w, n) in per_material.items()))
    converted = sum(won for _, _, won, _, _ in results)
    fixed = next(won for _, fen, won, _, _ in results if fen == FIXED_POSITION)
    print(f"{FIXED_POSITION}: {'converted' if fixed else 'NOT converted'}")
    print(f"Converted to mate within {args.plies} plies: {converted} of {len(results)} "
          f"({100.0 * converted / len(results):.1f} %) in {time.monotonic() - start:.0f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
