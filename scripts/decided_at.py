#!/usr/bin/env python3
"""Where the won and lost games of a match were decided, by material left.

  scripts/decided_at.py build/rilk shard_1.pgn shard_2.pgn ...

For each decisive game, the deciding position is the first one at which the
score of the engine to move (the match harness writes "{+1.23/6 0.02s}"
after each searched move) puts the eventual winner two pawns or more up.
The tables count the first engine's wins and losses (the White player of
the first game) by the non-pawn material left there (knight and bishop 3,
rook 5, queen 9, both sides) and by the most pieces either side has. The
positions come from the engine's own PGN reader ("-scan_pgn3"), so the
script needs no chess library.
"""
import collections
import os
import re
import subprocess
import sys
import tempfile

DECIDED_CP = 200
MATE_CP = 100000
PIECE_VALUE = {"n": 3, "b": 3, "r": 5, "q": 9}
MATERIAL_BUCKETS = [(50, "50 or more"), (30, "30 to 49"), (15, "15 to 29"), (0, "under 15")]

COMMENT = re.compile(r"\{([^}]*)\}")
SCORE = re.compile(r"^([+-]?)(M?)([0-9.]+)/\d+")


def games_of(text):
    """(white, result, scores) per game; scores[i] is the score of the move at
    ply `book + i`, from its mover's view, and `book` counts the book moves."""
    games = []
    for chunk in re.split(r"(?m)^\[Event ", text)[1:]:
        white = re.search(r'\[White "([^"]*)"', chunk)
        result = re.search(r'\[Result "([^"]*)"', chunk)
        if not white or not result:
            continue
        book, scores = 0, []
        for comment in COMMENT.findall(chunk):
            if comment == "book":
                book += 1
                continue
            m = SCORE.match(comment)
            if not m:
                continue
            value = MATE_CP if m.group(2) else float(m.group(3)) * 100
            scores.append(-value if m.group(1) == "-" else value)
        games.append((white.group(1), result.group(1), book, scores))
    return games


def positions_of(engine, pgn):
    """Per game: the board field of the FEN at each ply, and whether White
    moved first, from the engine's scan."""
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "positions.epd")
        subprocess.run([engine, "-use_hce", "-scan_pgn3", os.path.abspath(pgn), "-o", out], cwd=work,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        games = []
        if not os.path.exists(out):
            return games
        last = -1
        with open(out) as f:
            for line in f:
                fields = line.split()
                if len(fields) < 6 or not fields[5].isdigit():
                    continue
                ply = int(fields[5])
                if ply <= last or not games:
                    # A start position may have Black to move.
                    white_first = (fields[1] == "w") == (ply % 2 == 0)
                    games.append(({}, white_first))
                games[-1][0][ply] = fields[0]
                last = ply
        return games


def material(board):
    white = sum(1 for c in board if c in "NBRQ")
    black = sum(1 for c in board if c in "nbrq")
    return sum(PIECE_VALUE.get(c.lower(), 0) for c in board), max(white, black)


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    engine, pgns = os.path.abspath(argv[1]), argv[2:]
    if not os.access(engine, os.X_OK):
        print(f"{argv[1]}: not an executable engine", file=sys.stderr)
        return 2
    first = None
    by_material = collections.Counter()
    by_pieces = collections.Counter()
    undecided = 0
    for pgn in pgns:
        with open(pgn) as f:
            games = games_of(f.read())
        boards = positions_of(engine, pgn)
        if len(boards) != len(games):
            print(f"{pgn}: {len(games)} games but {len(boards)} scanned; skipped", file=sys.stderr)
            continue
        for (white, result, book, scores), (board, white_first) in zip(games, boards):
            if first is None:
                first = white
            outcome = {"1-0": 1, "0-1": -1}.get(result, 0)
            if outcome == 0:
                continue
            first_white = white == first
            first_result = outcome if first_white else -outcome
            for i, score in enumerate(scores):
                ply = book + i
                white_score = score if (ply % 2 == 0) == white_first else -score
                if white_score * outcome < DECIDED_CP:
                    continue
                while ply > 0 and ply not in board:
                    ply -= 1
                if ply not in board:
                    break
                total, pieces = material(board[ply])
                label = next(name for low, name in MATERIAL_BUCKETS if total >= low)
                by_material[(label, first_result)] += 1
                by_pieces[(min(pieces, 3), first_result)] += 1
                break
            else:
                undecided += 1
    if first is None:
        print("no games found", file=sys.stderr)
        return 1
    print(f"first engine: {first}")
    print("non-pawn material when decided | wins | losses")
    for _, name in MATERIAL_BUCKETS:
        print(f"{name} | {by_material[(name, 1)]} | {by_material[(name, -1)]}")
    print("most pieces a side | wins | losses")
    for pieces in range(4):
        name = "3 or more" if pieces == 3 else str(pieces)
        print(f"{name} | {by_pieces[(pieces, 1)]} | {by_pieces[(pieces, -1)]}")
    if undecided:
        print(f"{undecided} decisive games never showed a {DECIDED_CP} cp score")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
