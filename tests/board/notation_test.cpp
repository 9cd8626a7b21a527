/*
 * Checks that moves are written as text and read back correctly, in coordinate form and in SAN,
 * and that the board prints as expected. A test loads a FEN into the position inside the global
 * engine's search block, since the helpers read that one position and a new set-up replaces the
 * last. Writing goes through one helper that collects four spellings of a move, reading through
 * another that returns the parsed move with whatever was printed. Many tests join the two,
 * expecting the text written for a move to parse back to it.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "board/movegen.h"
#include "shell/display.h"
#include "board/notation.h"
#include "board/position.h"
#include "search/records.h"
#include "services/output.h"
#include "shell/output_rules.h"
#include "shell/shell_state.h"
#include "test_support.h"
#include "shell/engine.h"

namespace {

// Notation reads the game block; each test sets its position there.
class Notation : public GameBlockTest {
 protected:
  // A failed ASSERT here leaves only this helper, so the calling test carries on with whatever
  // position is then in the block.
  void setup(const char* fen) { ASSERT_EQ(0, set_from_fen(&engine.search.game_td->pos, fen)) << fen; }

  // The two origin spellings are filled in even when the short one is enough: g1 to f3 gives Nf3,
  // but also Ngf3 and N1f3.
  struct Texts {
    std::string coord, san, san_file, san_rank;
  };
  Texts texts(Move m) {
    char a[MOVE_TEXT_SIZE], b[MOVE_TEXT_SIZE], c[MOVE_TEXT_SIZE], d[MOVE_TEXT_SIZE];
    move_to_san(&engine.search.game_td->pos, m, a, b, c, d);
    return {a, b, c, d};
  }
  // Parsed move (0 when none) and whatever the parser printed.
  std::pair<Move, std::string> parse(const std::string& text) {
    // Starting from a non-zero value shows whether the parser clears the move on failure. If it
    // returned 0 and left m untouched, m would still be 0xABCD and the comparison with ok below
    // would fail.
    Move m = 0xABCD;
    // Only one stdout capture can be open at a time, so it is closed right after the call, before
    // another parse can begin.
    testing::internal::CaptureStdout();
    int ok = parse_move(&engine.search.game_td->pos, text.c_str(), &m);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ok == 1, m != 0) << text;
    return {m, out};
  }
  Move parsed(const std::string& text) { return parse(text).first; }
};

TEST_F(Notation, CoordinateText) {
  char buf[MOVE_TEXT_SIZE];
  // The all-zero move has a1 as both origin and destination. The plain writer turns it into a
  // word, while the raw one spells out its squares.
  move_to_text(0, buf, MOVE_TEXT_CONSOLE);
  EXPECT_STREQ("null", buf);
  move_to_text_raw(0, buf, MOVE_TEXT_CONSOLE);
  EXPECT_STREQ("a1a1", buf);
  move_to_text(mv("g1", "f3"), buf, MOVE_TEXT_UCI);
  EXPECT_STREQ("g1f3", buf);
  move_to_text(mv("e7", "e8", PROMO_KNIGHT), buf, MOVE_TEXT_CONSOLE);
  EXPECT_STREQ("e7e8=N", buf);
  move_to_text(mv("e7", "e8", PROMO_KNIGHT), buf, MOVE_TEXT_UCI);
  EXPECT_STREQ("e7e8n", buf);
  move_to_text(mv("b2", "b1", PROMO_ROOK), buf, MOVE_TEXT_UCI);
  EXPECT_STREQ("b2b1r", buf);
  // The shell's style follows the protocol.
  engine.shell_state.protocol = PROTOCOL_CONSOLE;
  EXPECT_EQ(MOVE_TEXT_CONSOLE, move_text_style());
  engine.shell_state.protocol = PROTOCOL_UCI;
  EXPECT_EQ(MOVE_TEXT_UCI, move_text_style());
}

TEST_F(Notation, StartPositionSpellings) {
  setup(START_FEN);
  Texts t = texts(mv("g1", "f3"));
  EXPECT_EQ("g1f3", t.coord);
  EXPECT_EQ("Nf3", t.san);
  EXPECT_EQ("Ngf3", t.san_file);
  EXPECT_EQ("N1f3", t.san_rank);
  // The check sign and the annotation are accepted as suffixes without being verified: Nf3 gives
  // no check here, yet Nf3+ reads as the same move.
  for (const char* in : {"Nf3", "Ngf3", "N1f3", "g1f3", "Nf3+", "Nf3!?"}) EXPECT_EQ(mv("g1", "f3"), parsed(in)) << in;
  EXPECT_EQ(mv("e2", "e4"), parsed("e4"));
  EXPECT_EQ(mv("e2", "e4"), parsed("e2e4"));
  // Case matters: lower-case piece letters and upper-case squares are not moves.
  for (const char* in : {"nf3", "NF3", "E4", "Nf4", "e5", "", "+", "xyz"}) EXPECT_EQ(0, parsed(in)) << in;
}

TEST_F(Notation, Disambiguation) {
  struct Case {
    const char* fen;
    const char* from;
    const char* to;
    const char* san;
  };
  // In the three-queen position, the queen on h4 shares its rank with e4 and its file with h1, so
  // neither h nor 4 alone singles it out and both are written. The queen on e4 shares only its
  // rank with a rival, so the file is enough: Qee1.
  const Case cases[] = {
      // rivals on the same rank: origin file
      {"4k3/8/8/8/8/8/8/1N1NK3 w - -", "b1", "c3", "Nbc3"},
      {"4k3/8/8/8/8/8/8/1N1NK3 w - -", "d1", "c3", "Ndc3"},
      // rivals on the same file: origin rank
      {"4k3/8/8/1N6/8/8/8/1N2K3 w - -", "b1", "c3", "N1c3"},
      {"4k3/8/8/1N6/8/8/8/1N2K3 w - -", "b5", "c3", "N5c3"},
      // rivals sharing neither: the file is enough
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - -", "b1", "d2", "Nbd2"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - -", "f3", "d2", "Nfd2"},
      // one rival on the file and one on the rank: both
      {"8/8/k7/8/4Q2Q/K7/8/7Q w - -", "h4", "e1", "Qh4e1"},
      {"8/8/k7/8/4Q2Q/K7/8/7Q w - -", "e4", "e1", "Qee1"},
      // a pinned rival cannot go there, so no origin is needed
      {"4k3/4r3/8/8/8/8/4N3/1N2K3 w - -", "b1", "c3", "Nc3"},
      {"4k3/8/8/8/8/8/4N3/1N2K3 w - -", "b1", "c3", "Nbc3"},
      // captures
      {"4k3/8/8/8/8/2p5/8/1N1NK3 w - -", "b1", "c3", "Nbxc3"},
      {"4k3/8/8/8/8/2p5/8/1N2K3 w - -", "b1", "c3", "Nxc3"},
  };
  for (const Case& c : cases) {
    setup(c.fen);
    EXPECT_EQ(c.san, texts(mv(c.from, c.to)).san) << c.fen << " " << c.from << c.to;
    EXPECT_EQ(mv(c.from, c.to), parsed(c.san)) << c.fen << " " << c.san;
  }
}

TEST_F(Notation, AmbiguousInput) {
  // The short form that two pieces share says so instead of doing nothing.
  for (const char* fen : {"4k3/8/8/8/8/8/8/1N1NK3 w - -", "4k3/8/8/8/8/5N2/8/1N2K3 w - -"}) {
    setup(fen);
    // The digit 5 occurs only in the second FEN, whose knights on b1 and f3 meet on d2. In the
    // first, b1 and d1 meet on c3.
    auto [m, out] = parse(std::strchr(fen, '5') ? "Nd2" : "Nc3");
    EXPECT_EQ(0, m) << fen;
    EXPECT_EQ("ambiguous move\n", out) << fen;
  }
  setup("4k3/8/8/8/8/2p5/8/1N1NK3 w - -");
  EXPECT_EQ("ambiguous move\n", parse("Nxc3").second);
  setup("4k3/8/8/8/8/8/8/1N1NK3 w - -");
  auto [m, out] = parse("Nc4");
  EXPECT_EQ(0, m);
  EXPECT_EQ("", out) << "a plain miss prints nothing";
  // Both knights stand on the first rank, so the rank spelling fits both.
  auto [m1, out1] = parse("N1c3");
  EXPECT_EQ(0, m1);
  EXPECT_EQ("ambiguous move\n", out1);

  // Two pawns that can both take towards the d-file.
  setup("4k3/3r4/4P3/3p4/4P3/8/8/4K3 w - -");
  auto [m2, out2] = parse("ed");
  EXPECT_EQ(0, m2);
  EXPECT_EQ("ambiguous move\n", out2);
  // Naming the destination rank settles it: d5 can be taken only from e4, and d7 only from e6.
  EXPECT_EQ(mv("e4", "d5"), parsed("exd5"));
  EXPECT_EQ(mv("e6", "d7"), parsed("exd7"));
}

TEST_F(Notation, PawnCapturesAndEnPassant) {
  setup("4k3/8/8/3p4/4P3/8/8/4K3 w - -");
  Texts t = texts(mv("e4", "d5"));
  EXPECT_EQ("exd5", t.san);
  // For a pawn capture the file spelling shrinks to the two file letters, and the rank spelling
  // stays empty.
  EXPECT_EQ("ed", t.san_file);
  EXPECT_EQ("", t.san_rank);
  for (const char* in : {"exd5", "ed", "e4d5"}) EXPECT_EQ(mv("e4", "d5"), parsed(in)) << in;

  setup("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
  // The destination d6 is empty, so the capture sign has to come from the en-passant rule and not
  // from a piece on that square.
  EXPECT_EQ("exd6", texts(mv("e5", "d6")).san);
  EXPECT_EQ(mv("e5", "d6"), parsed("exd6"));
  EXPECT_EQ(mv("e5", "d6"), parsed("ed"));

  // Taking en passant opens the rank to the king.
  setup("8/8/8/R2pP2k/8/8/8/4K3 w - d6");
  // Both pawns leave the fifth rank in one move, so the rook on a5 sees the king on h5. A check
  // test that lifted only the moving pawn would still find d5 blocked and drop the plus sign.
  EXPECT_EQ("exd6+", texts(mv("e5", "d6")).san);

  // A short capture ending in the b-file is not read as a bishop promotion.
  setup("4k3/8/8/1p6/P7/8/8/4K3 w - -");
  // The risk is real because a lower-case promotion letter is accepted without an equals sign, as
  // in e8n.
  EXPECT_EQ(mv("a4", "b5"), parsed("ab"));
}

TEST_F(Notation, Promotions) {
  setup("3r4/4P3/8/8/8/8/k7/4K3 w - -");
  Texts t = texts(mv("e7", "e8", PROMO_KNIGHT));
  EXPECT_EQ("e7e8=N", t.coord);
  EXPECT_EQ("e8=N", t.san);
  EXPECT_EQ("exd8=Q", texts(mv("e7", "d8", PROMO_QUEEN)).san);
  EXPECT_EQ("ed=R", texts(mv("e7", "d8", PROMO_ROOK)).san_file);
  // The protocol stays UCI for the rest of this test, so the parses below, with and without the
  // equals sign, run under it too.
  engine.shell_state.protocol = PROTOCOL_UCI;
  EXPECT_EQ("e7e8=N", texts(mv("e7", "e8", PROMO_KNIGHT)).coord) << "SAN coord text has one form";
  for (const char* in : {"e8=Q", "e8q", "e8Q", "e8=q", "e7e8q", "e7e8=Q"})
    EXPECT_EQ(mv("e7", "e8", PROMO_QUEEN), parsed(in)) << in;
  EXPECT_EQ(mv("e7", "e8", PROMO_KNIGHT), parsed("e8n"));
  EXPECT_EQ(mv("e7", "d8", PROMO_BISHOP), parsed("exd8=B"));
  EXPECT_EQ(mv("e7", "d8", PROMO_ROOK), parsed("ed=R"));
  EXPECT_EQ(0, parsed("e8")) << "a promotion needs its piece";
  EXPECT_EQ(0, parsed("e8=K"));

  // Promoting to a knight that checks.
  setup("8/4P3/3k4/8/8/8/8/4K3 w - -");
  // The king on d6 is a knight's jump from e8 and not on any line of a queen there, so the check
  // sign depends on the promoted piece.
  EXPECT_EQ("e8=N+", texts(mv("e7", "e8", PROMO_KNIGHT)).san);
  EXPECT_EQ("e8=Q", texts(mv("e7", "e8", PROMO_QUEEN)).san);
}

TEST_F(Notation, Castling) {
  setup("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  Texts t = texts(mv("e1", "g1"));
  EXPECT_EQ("e1g1", t.coord);
  EXPECT_EQ("O-O", t.san);
  EXPECT_EQ("O-O-O", texts(mv("e1", "c1")).san);
  for (const char* in : {"O-O", "0-0", "o-o", "e1g1", "O-O+"}) EXPECT_EQ(mv("e1", "g1"), parsed(in)) << in;
  for (const char* in : {"O-O-O", "0-0-0", "o-o-o", "e1c1"}) EXPECT_EQ(mv("e1", "c1"), parsed(in)) << in;

  // Castling through an attacked square reads as nothing.
  setup("4k3/8/8/8/8/8/5r2/4K2R w K -");
  EXPECT_EQ(0, parsed("O-O"));
  // The rook gives check after castling.
  setup("5k2/8/8/8/8/8/8/4K2R w K -");
  // The rook lands on f1, facing the king on f8 along an open file, so the check comes from the
  // rook's move and not the king's.
  EXPECT_EQ("O-O+", texts(mv("e1", "g1")).san);
}

TEST_F(Notation, Checks) {
  setup("4k3/8/8/8/8/8/8/R3K3 w - -");
  Texts t = texts(mv("a1", "a8"));
  EXPECT_EQ("Ra8+", t.san);
  EXPECT_EQ("a1a8+", t.coord);
  EXPECT_EQ("Raa8+", t.san_file);
  EXPECT_EQ(mv("a1", "a8"), parsed("Ra8"));
  EXPECT_EQ(mv("a1", "a8"), parsed("Ra8+"));
  // The mate sign is accepted although the king can still step to the seventh rank; like the plus
  // sign, it is not held against the position.
  EXPECT_EQ(mv("a1", "a8"), parsed("Ra8#"));
  // A bishop stepping off the line uncovers the rook.
  setup("4k3/8/8/8/4B3/8/8/4RK2 w - -");
  // The check comes from the rook on e1, not from the piece that moved, so looking only at the
  // bishop's new attacks would miss it.
  EXPECT_EQ("Bd5+", texts(mv("e4", "d5")).san);
  EXPECT_EQ("Ra1", texts(mv("e1", "a1")).san);
}

// Every legal move reads back from its SAN and its coordinate text.
TEST_F(Notation, RoundTripAllLegalMoves) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
      "8/8/k7/8/4Q2Q/K7/8/7Q w - -",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 b kq -",
  };
  for (const char* fen : fens) {
    setup(fen);
    gen_all_moves(&engine.search.game_td->pos);
    // The moves are copied out before any text is made, so nothing the writer or parser does to
    // the ply's move list can disturb the loop below.
    std::vector<Move> moves;
    // The generated list ends at MOVE_END and can hold moves that leave the king in check, hence
    // the legality filter.
    for (MoveEntry* e = engine.search.game_td->plies[engine.search.game_td->ply].list_begin; e->move != MOVE_END; ++e)
      if (is_legal(&engine.search.game_td->pos, engine.search.game_td->pos.side, e->move)) moves.push_back(e->move);
    // Without this, an empty list would let the position pass with nothing compared.
    ASSERT_FALSE(moves.empty());
    for (Move m : moves) {
      Texts t = texts(m);
      EXPECT_EQ(m, parsed(t.san)) << fen << " " << t.san;
      EXPECT_EQ(m, parsed(t.coord)) << fen << " " << t.coord;
    }
  }
}

TEST_F(Notation, HostileInput) {
  setup(START_FEN);
  std::string longest(5000, 'N');
  EXPECT_EQ(0, parsed(longest));
  EXPECT_EQ(0, parsed(std::string(40, 'q')));
  // Nf3 is legal here, but the run of trailing spaces makes the whole text fail instead of being
  // trimmed away.
  EXPECT_EQ(0, parsed("Nf3" + std::string(30, ' ')));
  EXPECT_EQ(0, parsed("=====Q"));
  // A writable array lets the test notice a change made in place. The text ends in a promotion
  // letter, the part a parser might be tempted to rewrite; the move itself is not looked at.
  char text[] = "e8q";
  Move m;
  parse_move(&engine.search.game_td->pos, text, &m);
  EXPECT_STREQ("e8q", text) << "the caller's text is left alone";
}

TEST_F(Notation, BoardDisplay) {
  setup(START_FEN);
  testing::internal::CaptureStdout();
  print_board(&engine.search.game_td->pos);
  std::string out = testing::internal::GetCapturedStdout();
  // Black pawns print as o, and empty squares show their colour: a minus for light, a plus for
  // dark, so a6 is a minus and a5 a plus.
  std::string expected =
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0\n"
      "  r n b q k b n r\n"
      "  o o o o o o o o\n"
      "  - + - + - + - +\n"
      "  + - + - + - + -\n"
      "  - + - + - + - +\n"
      "  + - + - + - + -\n"
      "  P P P P P P P P\n"
      "  R N B Q K B N R\n"
      "white\n";
  EXPECT_EQ(expected, out);
  setup("4k3/8/8/8/8/8/8/4K3 b - -");
  testing::internal::CaptureStdout();
  print_board(&engine.search.game_td->pos);
  out = testing::internal::GetCapturedStdout();
  // The newlines on both sides require the side to move to stand on a line of its own.
  EXPECT_NE(std::string::npos, out.find("\nblack\n")) << out;
}

}  // namespace
