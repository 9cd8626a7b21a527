// Polyglot keys and move encodings against the published format.
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include "board/makemove.h"
#include "board/position.h"
#include "book/polyglot.h"
#include "book/polyglot_random.h"
#include "test_support.h"

namespace {

// One position described twice, by the moves that lead to it and by its FEN, so that both ways of
// setting it up can be held to the same key.
struct KeyCase {
  const char* moves;  // from the start position, coordinate notation
  const char* fen;
  uint64_t key;
};

// The test positions of the format page.
const KeyCase PUBLISHED_KEYS[] = {
    {"", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0x463b96181691fc9cull},
    {"e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x823c9b50fd114196ull},
    {"e2e4 d7d5", "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 0x0756b94461c50fb0ull},
    {"e2e4 d7d5 e4e5", "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2", 0x662fafb965db29d4ull},
    {"e2e4 d7d5 e4e5 f7f5", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 0x22a48b5a8e47ff78ull},
    {"e2e4 d7d5 e4e5 f7f5 e1e2", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq - 0 3", 0x652a607ca3f242c1ull},
    {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", "rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - - 0 4",
     0x00fdd303c946bdd9ull},
    {"a2a4 b7b5 h2h4 b5b4 c2c4", "rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3",
     0x3c8123ea7b067637ull},
    {"a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3", "rnbqkbnr/p1pppppp/8/8/P6P/R1p5/1P1PPPP1/1NBQKBNR b Kkq - 0 4",
     0x5c3f9b829b279560ull},
};

// The first FEN after e2e4 names e3 although no black pawn stands beside e4, so this path also
// needs the key to ignore an en-passant square that cannot be used.
TEST(PolyglotKey, PublishedPositionsFromTheirFen) {
  TestBlock b;
  for (const KeyCase& c : PUBLISHED_KEYS) {
    ASSERT_EQ(set_from_fen(b.pos(), c.fen), 0) << c.fen;
    EXPECT_EQ(polyglot_key(b.pos()), c.key) << c.fen;
  }
}

// Reached by playing the moves, the en-passant square is set after every
// double step; the key must still leave it out when no pawn can take.
TEST(PolyglotKey, PublishedPositionsReachedByPlaying) {
  TestBlock b;
  for (const KeyCase& c : PUBLISHED_KEYS) {
    set_from_fen(b.pos(), START_FEN);
    // The block is shared by all cases, so each game starts again with an empty history before its
    // moves are played.
    b.td->hist_len = 0;
    std::string moves = c.moves;
    // Each move takes four characters and a space, hence the step of 5. "e2e4 d7d5" has 9
    // characters: i = 0 and 5 play a move, and i = 10 stops. The empty string plays nothing, which
    // leaves the start position.
    for (size_t i = 0; i + 4 <= moves.size(); i += 5) {
      std::string m = moves.substr(i, 4);
      make_move(b.pos(), mv(m.substr(0, 2).c_str(), m.substr(2, 2).c_str()));
    }
    EXPECT_EQ(polyglot_key(b.pos()), c.key) << c.moves;
  }
}

TEST(PolyglotKey, TableIsThePublishedFile) {
  std::ifstream in(std::string(RILK_SHARED_DIR) + "/polyglot/random64.txt");
  ASSERT_TRUE(in) << "random64.txt missing from the shared folder";
  std::string line;
  int i = 0;
  // The count check keeps the index inside polyglot_random when the file has more lines than the
  // table. Such extra lines go unnoticed; a file that is too short fails the count after the loop.
  while (std::getline(in, line) && i < POLYGLOT_RANDOM_COUNT) {
    EXPECT_EQ(polyglot_random[i], std::strtoull(line.c_str(), nullptr, 16)) << "key " << i;
    ++i;
  }
  EXPECT_EQ(i, POLYGLOT_RANDOM_COUNT);
}

// Packs a move as the book stores it: target square in bits 0-5, origin in bits 6-11, promotion
// piece from bit 12. With a1 = 0, e1h1 is 7 | (4 << 6) = 263.
uint16_t book(const char* from, const char* to, int promo = 0) {
  return uint16_t(sq(to) | (sq(from) << 6) | (promo << 12));
}

// The book writes castling as the king moving onto its own rook, so e1h1 must come out as e1g1 and
// e1a1 as e1c1. No position is passed here, so the squares alone decide; e1f1 shows that other
// king moves stay as they are.
TEST(PolyglotMove, DecodesCastlingAndPromotions) {
  struct Case {
    uint16_t book_move;
    Move expected;
  } cases[] = {
      {book("e1", "h1"), mv("e1", "g1")},
      {book("e1", "a1"), mv("e1", "c1")},
      {book("e8", "h8"), mv("e8", "g8")},
      {book("e8", "a8"), mv("e8", "c8")},
      {book("e2", "e4"), mv("e2", "e4")},
      {book("e1", "f1"), mv("e1", "f1")},
      {book("a7", "a8", PG_PROMO_KNIGHT), mv("a7", "a8", PROMO_KNIGHT)},
      {book("a7", "b8", PG_PROMO_BISHOP), mv("a7", "b8", PROMO_BISHOP)},
      {book("h2", "h1", PG_PROMO_ROOK), mv("h2", "h1", PROMO_ROOK)},
      {book("h2", "g1", PG_PROMO_QUEEN), mv("h2", "g1", PROMO_QUEEN)},
  };
  for (const Case& c : cases) EXPECT_EQ(polyglot_to_move(c.book_move), c.expected) << std::hex << c.book_move;
}

// With a position at hand, the piece on the origin square settles the meaning. In the first setup
// White's king is on g2 and a rook is on e1, so e1h1 has to stay a plain rook move.
TEST(PolyglotMove, OnlyAKingCastlesInAPosition) {
  TestBlock b;
  set_from_fen(b.pos(), "r3k2r/8/8/8/8/8/6K1/4R3 w kq - 0 1");
  EXPECT_EQ(polyglot_to_move_at(b.pos(), book("e1", "h1")), mv("e1", "h1"));  // the rook goes to h1
  set_from_fen(b.pos(), "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
  EXPECT_EQ(polyglot_to_move_at(b.pos(), book("e8", "a8")), mv("e8", "c8"));
}

TEST(PolyglotMove, EncodingRoundTrips) {
  TestBlock b;
  // One setup serves every kind of move: both sides may castle, and the pawns on b7 and g2 can
  // promote by capture or by a plain step. The a1d1 case checks that an ordinary rook move is not
  // rewritten.
  set_from_fen(b.pos(), "r3k2r/1P6/8/8/8/8/6p1/R3K2R w KQkq - 0 1");
  EXPECT_EQ(move_to_polyglot(b.pos(), mv("e1", "g1")), book("e1", "h1"));
  EXPECT_EQ(move_to_polyglot(b.pos(), mv("e1", "c1")), book("e1", "a1"));
  EXPECT_EQ(move_to_polyglot(b.pos(), mv("b7", "a8", PROMO_ROOK)), book("b7", "a8", PG_PROMO_ROOK));
  EXPECT_EQ(move_to_polyglot(b.pos(), mv("b7", "b8", PROMO_QUEEN)), book("b7", "b8", PG_PROMO_QUEEN));
  EXPECT_EQ(move_to_polyglot(b.pos(), mv("a1", "d1")), book("a1", "d1"));
  // Same pieces, but Black to move, for the black castling and promotion cases.
  set_from_fen(b.pos(), "r3k2r/1P6/8/8/8/8/6p1/R3K2R b KQkq - 0 1");
  EXPECT_EQ(move_to_polyglot(b.pos(), mv("e8", "g8")), book("e8", "h8"));
  EXPECT_EQ(move_to_polyglot(b.pos(), mv("g2", "h1", PROMO_KNIGHT)), book("g2", "h1", PG_PROMO_KNIGHT));
  set_from_fen(b.pos(), "4k3/8/8/8/8/8/6K1/4R3 w - - 0 1");
  EXPECT_EQ(move_to_polyglot(b.pos(), mv("e1", "g1")), book("e1", "g1"));  // a rook, not castling
}

}  // namespace
