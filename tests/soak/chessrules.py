"""The rules of chess, written for the soak driver and independent of the engine's code.

A position knows its legal moves in coordinate notation (e2e4, e7e8q, e1g1 for castling),
plays them, and tells when the game is over: checkmate, stalemate, the fifty-move rule,
threefold repetition and insufficient material. In Chess960 (chess960=True) the castling field
is read as Shredder-FEN or X-FEN, the rights are the squares of the rooks that may castle, and
castling is written as the king taking its own rook (f1g1), as UCI engines write it then.
"""

START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
KNIGHT_PAIRS = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)]


def chess960_start(n):
    """Chess960 start position number n (0..959, 518 the usual one) in Shredder-FEN."""
    rank = [None] * 8
    n, light = divmod(n, 4)
    rank[2 * light + 1] = "B"
    n, dark = divmod(n, 4)
    rank[2 * dark] = "B"
    n, queen = divmod(n, 6)
    rank[[i for i in range(8) if rank[i] is None][queen]] = "Q"
    free = [i for i in range(8) if rank[i] is None]
    for k in KNIGHT_PAIRS[n]:
        rank[free[k]] = "N"
    for i, piece in zip([i for i in range(8) if rank[i] is None], "RKR"):
        rank[i] = piece
    back = "".join(rank)
    rooks = [chr(ord("A") + i) for i, p in enumerate(back) if p == "R"]
    rights = rooks[1] + rooks[0] + rooks[1].lower() + rooks[0].lower()
    return f"{back.lower()}/pppppppp/8/8/8/8/PPPPPPPP/{back} w {rights} - 0 1"

KNIGHT_STEPS = [(1, 2), (2, 1), (2, -1), (1, -2), (-1, -2), (-2, -1), (-2, 1), (-1, 2)]
KING_STEPS = [(1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1)]
ROOK_LINES = [(1, 0), (-1, 0), (0, 1), (0, -1)]
BISHOP_LINES = [(1, 1), (1, -1), (-1, 1), (-1, -1)]


def square_name(square):
    return "abcdefgh"[square % 8] + str(square // 8 + 1)


def square_of(name):
    if len(name) != 2 or name[0] not in "abcdefgh" or name[1] not in "12345678":
        return None
    return "abcdefgh".index(name[0]) + 8 * (int(name[1]) - 1)


def on_board(file, rank):
    return 0 <= file < 8 and 0 <= rank < 8


class Position:
    """Board as 64 characters ('.' empty, FEN letters), side 'w' or 'b', rights, ep square."""

    def __init__(self, fen=START, chess960=False):
        fields = fen.split()
        self.board = ["."] * 64
        rank, file = 7, 0
        for c in fields[0]:
            if c == "/":
                rank, file = rank - 1, 0
            elif c.isdigit():
                file += int(c)
            else:
                self.board[8 * rank + file] = c
                file += 1
        self.side = fields[1] if len(fields) > 1 else "w"
        self.castling = fields[2] if len(fields) > 2 and fields[2] != "-" else ""
        self.chess960 = chess960
        if chess960:
            self.castling = self._castling_rooks(self.castling)
        self.ep = square_of(fields[3]) if len(fields) > 3 and fields[3] != "-" else None
        self.halfmoves = int(fields[4]) if len(fields) > 4 else 0
        self.history = [self.key()]

    def _castling_rooks(self, field):
        """The squares of the rooks the field gives rights to: K/Q the outermost rook on that
        side of the king, a file letter the rook on that file."""
        rooks = set()
        for c in field:
            white = c.isupper()
            rank, rook = (0, "R") if white else (7, "r")
            king = self.board.index("K" if white else "k")
            if king // 8 != rank:
                continue
            letter = c.upper()
            if letter == "K":
                files = range(7, king % 8, -1)
            elif letter == "Q":
                files = range(0, king % 8)
            else:
                files = [ord(letter) - ord("A")]
            for f in files:
                if 0 <= f < 8 and self.board[8 * rank + f] == rook:
                    rooks.add(8 * rank + f)
                    break
        return frozenset(rooks)

    def castling_text(self, move):
        """xboard's O-O / O-O-O for a Chess960 castling move, else the move itself."""
        s, t = square_of(move[:2]), square_of(move[2:4])
        if self.chess960 and self.board[s].upper() == "K" and \
                self.colour(self.board[t]) == self.colour(self.board[s]):
            return "O-O" if t > s else "O-O-O"
        return move

    def castling_move(self, text):
        """The move written O-O or O-O-O by the side to move (0-0 too), or None."""
        king_side = text in ("O-O", "0-0")
        for move in self.legal_moves():
            s, t = square_of(move[:2]), square_of(move[2:4])
            if self.board[s].upper() != "K":
                continue
            if self.chess960:
                if self.colour(self.board[t]) == self.side and (t > s) == king_side:
                    return move
            elif abs(t - s) == 2 and (t > s) == king_side:
                return move
        return None

    def key(self):
        # The en-passant square counts only when a capture there is possible, as the rules say.
        ep = self.ep if self.ep is not None and self._ep_capture_possible() else None
        return ("".join(self.board), self.side, self.castling, ep)

    def _ep_capture_possible(self):
        pawn = "P" if self.side == "w" else "p"
        rank_step = -1 if self.side == "w" else 1
        f, r = self.ep % 8, self.ep // 8
        for df in (-1, 1):
            if on_board(f + df, r + rank_step) and self.board[8 * (r + rank_step) + f + df] == pawn:
                return True
        return False

    @staticmethod
    def colour(piece):
        return None if piece == "." else ("w" if piece.isupper() else "b")

    def attacked(self, square, by):
        """Whether side `by` attacks `square`."""
        f, r = square % 8, square // 8
        b = self.board
        pawn_rank = r - 1 if by == "w" else r + 1
        pawn = "P" if by == "w" else "p"
        for df in (-1, 1):
            if on_board(f + df, pawn_rank) and b[8 * pawn_rank + f + df] == pawn:
                return True
        knight, king = ("N", "K") if by == "w" else ("n", "k")
        for df, dr in KNIGHT_STEPS:
            if on_board(f + df, r + dr) and b[8 * (r + dr) + f + df] == knight:
                return True
        for df, dr in KING_STEPS:
            if on_board(f + df, r + dr) and b[8 * (r + dr) + f + df] == king:
                return True
        for lines, sliders in ((ROOK_LINES, "RQ"), (BISHOP_LINES, "BQ")):
            if by == "b":
                sliders = sliders.lower()
            for df, dr in lines:
                x, y = f + df, r + dr
                while on_board(x, y):
                    piece = b[8 * y + x]
                    if piece != ".":
                        if piece in sliders:
                            return True
                        break
                    x, y = x + df, y + dr
        return False

    def king_square(self, side):
        return self.board.index("K" if side == "w" else "k")

    def in_check(self):
        return self.attacked(self.king_square(self.side), "b" if self.side == "w" else "w")

    def _pseudo_moves(self):
        b, side = self.board, self.side
        enemy = "b" if side == "w" else "w"
        for s in range(64):
            piece = b[s]
            if self.colour(piece) != side:
                continue
            f, r = s % 8, s // 8
            kind = piece.upper()
            if kind == "P":
                step = 1 if side == "w" else -1
                last = 7 if side == "w" else 0
                start = 1 if side == "w" else 6
                targets = []
                if on_board(f, r + step) and b[8 * (r + step) + f] == ".":
                    targets.append(8 * (r + step) + f)
                    if r == start and b[8 * (r + 2 * step) + f] == ".":
                        targets.append(8 * (r + 2 * step) + f)
                for df in (-1, 1):
                    if on_board(f + df, r + step):
                        t = 8 * (r + step) + f + df
                        if self.colour(b[t]) == enemy or t == self.ep:
                            targets.append(t)
                for t in targets:
                    if t // 8 == last:
                        for promo in "qrbn":
                            yield square_name(s) + square_name(t) + promo
                    else:
                        yield square_name(s) + square_name(t)
            elif kind in "NK":
                for df, dr in KNIGHT_STEPS if kind == "N" else KING_STEPS:
                    if on_board(f + df, r + dr):
                        t = 8 * (r + dr) + f + df
                        if self.colour(b[t]) != side:
                            yield square_name(s) + square_name(t)
            else:
                lines = {"R": ROOK_LINES, "B": BISHOP_LINES, "Q": ROOK_LINES + BISHOP_LINES}[kind]
                for df, dr in lines:
                    x, y = f + df, r + dr
                    while on_board(x, y):
                        t = 8 * y + x
                        if self.colour(b[t]) == side:
                            break
                        yield square_name(s) + square_name(t)
                        if b[t] != ".":
                            break
                        x, y = x + df, y + dr
        yield from self._castling_moves()

    def _castling_moves(self):
        if self.chess960:
            yield from self._castling_moves_960()
            return
        b, enemy = self.board, "b" if self.side == "w" else "w"
        rank, king, rook = (0, "K", "R") if self.side == "w" else (7, "k", "r")
        rights = ("K", "Q") if self.side == "w" else ("k", "q")
        e = 8 * rank + 4
        if b[e] != king or self.attacked(e, enemy):
            return
        if rights[0] in self.castling and b[e + 3] == rook and b[e + 1] == b[e + 2] == ".":
            if not self.attacked(e + 1, enemy) and not self.attacked(e + 2, enemy):
                yield square_name(e) + square_name(e + 2)
        if rights[1] in self.castling and b[e - 4] == rook and b[e - 1] == b[e - 2] == b[e - 3] == ".":
            if not self.attacked(e - 1, enemy) and not self.attacked(e - 2, enemy):
                yield square_name(e) + square_name(e - 2)

    def _castling_moves_960(self):
        """King and rook to g/f or c/d: every square either crosses or reaches empty but for
        the two of them, the king's squares from its start to its target not attacked (the
        target is tested again once the rook has gone, by legal_moves)."""
        b, enemy = self.board, "b" if self.side == "w" else "w"
        rook = "R" if self.side == "w" else "r"
        king = self.king_square(self.side)
        rank = king // 8
        for rook_square in sorted(self.castling):
            if rook_square // 8 != rank or b[rook_square] != rook:
                continue
            king_side = rook_square > king
            king_to = 8 * rank + (6 if king_side else 2)
            rook_to = 8 * rank + (5 if king_side else 3)
            span = (min(king, king_to, rook_square, rook_to), max(king, king_to, rook_square, rook_to))
            crossed = [sq for sq in range(span[0], span[1] + 1)
                       if min(king, king_to) <= sq <= max(king, king_to)
                       or min(rook_square, rook_to) <= sq <= max(rook_square, rook_to)]
            if any(b[sq] != "." for sq in crossed if sq not in (king, rook_square)):
                continue
            walk = range(min(king, king_to), max(king, king_to) + 1)
            if any(self.attacked(sq, enemy) for sq in walk):
                continue
            yield square_name(king) + square_name(rook_square)

    def legal_moves(self):
        moves = []
        for move in self._pseudo_moves():
            undo = self._apply(move)
            mover = "b" if self.side == "w" else "w"
            if not self.attacked(self.king_square(mover), self.side):
                moves.append(move)
            self._restore(undo)
        return moves

    def _apply(self, move):
        undo = (list(self.board), self.side, self.castling, self.ep, self.halfmoves)
        b = self.board
        s, t = square_of(move[:2]), square_of(move[2:4])
        piece = b[s]
        if self.chess960 and piece.upper() == "K" and self.colour(b[t]) == self.side:
            rank, rook = s // 8, b[t]
            b[s] = b[t] = "."
            b[8 * rank + (6 if t > s else 2)], b[8 * rank + (5 if t > s else 3)] = piece, rook
            self.castling = frozenset(r for r in self.castling if r // 8 != rank)
            self.ep = None
            self.halfmoves += 1
            self.side = "b" if self.side == "w" else "w"
            return undo
        capture = b[t] != "."
        if piece.upper() == "P" and t == self.ep and not capture:
            b[t - 8 if piece == "P" else t + 8] = "."
            capture = True
        if piece.upper() == "K" and abs(t - s) == 2 and not self.chess960:
            rook_from, rook_to = (s + 3, s + 1) if t > s else (s - 4, s - 1)
            b[rook_to], b[rook_from] = b[rook_from], "."
        b[t], b[s] = piece, "."
        if len(move) == 5:
            b[t] = move[4].upper() if piece == "P" else move[4].lower()
        self.ep = (s + t) // 2 if piece.upper() == "P" and abs(t - s) == 16 else None
        if self.chess960:
            home = 0 if piece.isupper() else 7
            self.castling = frozenset(r for r in self.castling if r not in (s, t) and
                                      not (piece.upper() == "K" and r // 8 == home))
        for square, right in ((4, "KQ"), (0, "Q"), (7, "K"), (60, "kq"), (56, "q"), (63, "k")):
            if self.chess960:
                break
            if s == square or t == square:
                self.castling = "".join(c for c in self.castling if c not in right)
        self.halfmoves = 0 if capture or piece.upper() == "P" else self.halfmoves + 1
        self.side = "b" if self.side == "w" else "w"
        return undo

    def _restore(self, undo):
        board, self.side, self.castling, self.ep, self.halfmoves = undo
        self.board[:] = board

    def normalise(self, move):
        """The legal move `move` names (a four-character promotion means a queen), or None."""
        move = move.strip().lower()
        legal = self.legal_moves()
        if len(move) == 4 and move + "q" in legal:
            return move + "q"
        return move if move in legal else None

    def play(self, move):
        self._apply(move)
        if self.halfmoves == 0:
            self.history = []
        self.history.append(self.key())

    def insufficient_material(self):
        pieces = [p for p in self.board if p not in ".Kk"]
        if not pieces:
            return True
        if len(pieces) == 1 and pieces[0] in "NnBb":
            return True
        # Bishops only, all on squares of one colour.
        if all(p in "Bb" for p in pieces):
            colours = {(s % 8 + s // 8) % 2 for s in range(64) if self.board[s] in "Bb"}
            return len(colours) == 1
        return False

    def outcome(self):
        """(result, reason) when the game is over, else None."""
        if not self.legal_moves():
            if self.in_check():
                return ("0-1" if self.side == "w" else "1-0", "checkmate")
            return ("1/2-1/2", "stalemate")
        if self.insufficient_material():
            return ("1/2-1/2", "insufficient material")
        if self.halfmoves >= 100:
            return ("1/2-1/2", "fifty moves")
        if self.history.count(self.history[-1]) >= 3:
            return ("1/2-1/2", "repetition")
        return None
