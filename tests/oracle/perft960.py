#!/usr/bin/env python3
"""Chess960 perft against Debian's stockfish (UCI_Chess960 on, `go perft`).

Usage: tests/oracle/perft960.py [ENGINE] [WALKS] [SEED]   (default build/vexil, 400, 960)

Counts all 960 start positions at depth 4, then WALKS positions reached by random legal moves
from random start positions that still have castling rights (castling is played whenever the
walk comes across it, so that both sides castle in many shapes), at depth 4. Stockfish writes
the positions in Shredder-FEN; every other one is given to the engine in X-FEN (KQkq for the
outermost rook), so that both readings are checked. Prints each mismatch with the moves whose
counts differ and a summary line "N positions, N nodes, N mismatches"; exits 1 on a mismatch.
Installs stockfish with apt-get when it is missing (as root).
"""
import random
import re
import subprocess
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "soak"))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "bench"))
from chessrules import chess960_start  # noqa: E402
from stockfish import find_stockfish  # noqa: E402

DEPTH = 4


def to_xfen(fen):
    """Shredder-FEN to X-FEN: a right of the outermost rook on its side becomes K or Q."""
    fields = fen.split()
    if fields[2] == "-":
        return fen
    ranks = fields[0].split("/")

    def expand(rank):
        return "".join("." * int(c) if c.isdigit() else c for c in rank)

    out = ""
    for letter in fields[2]:
        white = letter.isupper()
        row = expand(ranks[7 if white else 0])
        king = row.index("K" if white else "k")
        rook = "R" if white else "r"
        file = ord(letter.lower()) - ord("a")
        side = range(file + 1, 8) if file > king else range(0, file)
        outermost = all(row[i] != rook for i in side)
        if outermost:
            letter = ("K" if file > king else "Q") if white else ("k" if file > king else "q")
        out += letter
    fields[2] = out
    return " ".join(fields)


class Process:
    def __init__(self, command):
        self.p = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  text=True, bufsize=1)

    def send(self, line):
        self.p.stdin.write(line + "\n")

    def until(self, pattern):
        """Lines up to the first one matching `pattern`, and the match."""
        lines = []
        for line in self.p.stdout:
            line = line.rstrip("\n")
            lines.append(line)
            m = re.match(pattern, line)
            if m:
                return lines, m
        sys.exit("perft960: a program ended early")

    def close(self):
        self.send("quit")
        self.p.stdin.close()
        self.p.wait()


class Stockfish(Process):
    def __init__(self, path):
        super().__init__([path])
        self.send("uci")
        self.send("setoption name UCI_Chess960 value true")
        self.send("isready")
        self.until("readyok")

    def divide(self, fen, depth, moves=()):
        self.send(f"position fen {fen}" + (" moves " + " ".join(moves) if moves else ""))
        self.send(f"go perft {depth}")
        lines, m = self.until(r"Nodes searched: (\d+)")
        counts = dict(re.match(r"(\S+): (\d+)", l).groups() for l in lines if re.match(r"\S+: \d+$", l))
        return int(m.group(1)), {k: int(v) for k, v in counts.items()}

    def fen(self, fen, moves):
        self.send(f"position fen {fen} moves " + " ".join(moves))
        self.send("d")
        fen = self.until(r"Fen: (.*)")[1].group(1)
        self.until(r"Checkers:")  # the last line of the picture
        return fen


class Engine(Process):
    """The engine's console: setboard, perft and divide."""

    def total(self, fen, depth):
        self.send(f"setboard {fen}")
        self.send(f"perft {depth}")
        return int(self.until(rf"Depth-{depth}\s+(\d+) nodes")[1].group(1))

    def divide(self, fen, depth):
        self.send(f"setboard {fen}")
        self.send(f"divide {depth}")
        lines, m = self.until(r"Total (\d+)")
        return {l.split()[0]: int(l.split()[1]) for l in lines[:-1] if re.match(r"\S+ \d+$", l)}


def walk(stockfish, rng):
    """A position with castling rights after random moves from a random start, or None."""
    fen = chess960_start(rng.randrange(960))
    moves = []
    for _ in range(rng.randrange(2, 40)):
        _, counts = stockfish.divide(fen, 1, moves)
        if not counts:
            break
        choices = sorted(counts)
        current = stockfish.fen(fen, moves)
        castles = [m for m in choices if is_castling(current, m)]
        moves.append(rng.choice(castles) if castles and rng.random() < 0.5 else rng.choice(choices))
    position = stockfish.fen(fen, moves)
    return position if position.split()[2] != "-" else None


def is_castling(current, move):
    """King takes own rook: the destination holds a rook of the mover in the FEN `current`."""
    board, side = current.split()[0], current.split()[1]
    rows = ["".join("." * int(c) if c.isdigit() else c for c in r) for r in board.split("/")]

    def at(square):
        return rows[8 - int(square[1])][ord(square[0]) - ord("a")]

    own_king, own_rook = ("K", "R") if side == "w" else ("k", "r")
    return at(move[:2]) == own_king and at(move[2:4]) == own_rook


def main():
    engine_path = sys.argv[1] if len(sys.argv) > 1 else "build/vexil"
    walks = int(sys.argv[2]) if len(sys.argv) > 2 else 400
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 960)
    path = find_stockfish()
    if not path:
        sys.exit("perft960: stockfish is not installed")
    stockfish = Stockfish(path)
    engine = Engine([engine_path])
    positions = [chess960_start(n) for n in range(960)]
    while len(positions) < 960 + walks:
        position = walk(stockfish, rng)
        if position:
            positions.append(position)
    nodes = mismatches = 0
    for i, fen in enumerate(positions):
        given = to_xfen(fen) if i % 2 else fen
        expected, _ = stockfish.divide(fen, DEPTH)
        got = engine.total(given, DEPTH)
        nodes += expected
        if got != expected:
            mismatches += 1
            _, theirs = stockfish.divide(fen, DEPTH - 1 if DEPTH > 1 else 1)
            ours = engine.divide(given, DEPTH - 1 if DEPTH > 1 else 1)
            diff = sorted(set(theirs.items()) ^ set(ours.items()))
            print(f"MISMATCH {given}: {got} against {expected}; divide differences {diff}")
    print(f"{len(positions)} positions, {nodes} nodes, {mismatches} mismatches")
    stockfish.close()
    engine.close()
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
