// Counting PGN games into book entries: the filter, the weights, the reading rules.
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "board/makemove.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/book_builder.h"
#include "book/book_file.h"
#include "book/polyglot.h"
#include "book_fixture.h"
#include "engine_process.h"
#include "temp_dir.h"
#include "test_support.h"

namespace {

// Feeds small PGN texts to a BookBuilder and checks the nodes it counts, then the Polyglot book
// written from them. A Builder owns one BookBuilder for a test; feed puts the text in a temporary
// file and steps until BOOK_STEP_DONE, which must also come when the node limit stops the build,
// or the loop would not end. Tests then look up a position and move through record, or call
// book_builder_write and read the file back with the helpers of book_fixture.h.
struct Builder {
  std::unique_ptr<BookBuilder> b{new BookBuilder};
  explicit Builder(uint32_t limit = BOOK_DEFAULT_NODE_LIMIT) {
    init_for_tests();
    // EXPECT and not ASSERT: a fatal assertion returns from its function in a way a constructor
    // does not allow, so a failed init is reported and the test runs on.
    EXPECT_TRUE(book_builder_init(b.get(), limit));
  }
  // The destructor body runs before the unique_ptr deletes the BookBuilder, so the struct still
  // exists while its contents are released.
  ~Builder() { book_builder_free(b.get()); }
  void feed(const std::string& pgn) {
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite(pgn.data(), 1, pgn.size(), f);
    std::rewind(f);
    PgnReader reader;
    pgn_reader_start(&reader, f);
    while (book_builder_step(b.get(), &reader) != BOOK_STEP_DONE) {
    }
    std::fclose(f);
  }
};

// The result goes in twice, as the tag and as the closing token, as PGN has it; the blank line
// lets copies follow each other as separate games.
std::string game(const std::string& result, const std::string& moves, int times = 1) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += "[Event \"t\"]\n[Result \"" + result + "\"]\n\n" + moves + " " + result + "\n\n";
  return out;
}

uint64_t key_after(const std::string& fen) {
  TestBlock t;
  set_from_fen(t.pos(), fen.c_str());
  return polyglot_key(t.pos());
}

// Written out instead of computed with polyglot_key, so a lookup under it also checks the key the
// builder gives the start position.
const uint64_t START_KEY = 0x463b96181691fc9cull;

struct Record {
  uint32_t wins, losses, draws;
};

Record record(const Builder& b, uint64_t key, Move m) {
  const BookNode* n = book_builder_find(b.b.get(), key, m);
  // The 99s mark a missing node and keep "never counted" apart from a node with zero counts; tests
  // compare wins with 99 to show that a move was not entered.
  return n ? Record{n->wins, n->losses, n->draws} : Record{99, 99, 99};
}

TEST(BookBuilder, CountsOutcomesForTheSideThatMoved) {
  Builder b;
  b.feed(game("1-0", "1. e4 e5", 2) + game("0-1", "1. e4 e5") + game("1/2-1/2", "1. e4 c5"));
  Record e4 = record(b, START_KEY, mv("e2", "e4"));
  EXPECT_EQ(e4.wins, 2u);
  EXPECT_EQ(e4.losses, 1u);
  EXPECT_EQ(e4.draws, 1u);
  // The FEN names e3, but no black pawn can capture there, and a Polyglot key counts the en
  // passant file only when one can.
  uint64_t after_e4 = key_after("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  Record e5 = record(b, after_e4, mv("e7", "e5"));
  EXPECT_EQ(e5.wins, 1u);
  EXPECT_EQ(e5.losses, 2u);
  EXPECT_EQ(b.b->games, 4);
  // Three nodes: e4, and the replies e5 and c5; the repeated moves add to existing nodes.
  EXPECT_EQ(b.b->node_count, 3u);
}

// Each case: games with e4 (the result from White's side), and the weight
// e4 must get at the start position, 0 for dropped.
TEST(BookBuilder, KeepsMovesWithAGoodRecordWeightedByIt) {
  // The expected weights follow f = 4 * wins - 2 * losses + draws. 5/5/0 gives 20 - 10 = 10 and
  // stays, 5/6/0 gives 20 - 12 = 8 and goes. 2/0/1 reaches 9 but lacks the third win.
  struct Case {
    int wins, losses, draws;
    int weight;
  } cases[] = {
      {3, 0, 0, 12},  // f = 12
      {2, 0, 1, 0},   // only two wins
      {5, 5, 0, 10},  // f = 10
      {5, 6, 0, 0},   // f = 8
      {3, 1, 0, 10},  // f = 10
      {3, 0, 7, 19},  // draws count once each
  };
  std::string dir = make_temp_dir();
  for (const Case& c : cases) {
    Builder b;
    b.feed(game("1-0", "1. e4", c.wins) + game("0-1", "1. e4", c.losses) + game("1/2-1/2", "1. e4", c.draws));
    std::string path = dir + "/b.bin";
    // Zero is a valid return: a book from which every move was dropped is still written. All cases
    // share one path, so each write must also replace the book before it.
    ASSERT_GE(book_builder_write(b.b.get(), path.c_str()), 0);
    std::vector<BookEntry> book = read_book(path);
    if (c.weight == 0) {
      EXPECT_TRUE(book.empty()) << c.wins << "/" << c.losses << "/" << c.draws;
    } else {
      ASSERT_EQ(book.size(), 1u);
      EXPECT_EQ(book[0].key, START_KEY);
      EXPECT_EQ(book[0].move, book_move_code("e2", "e4"));
      EXPECT_EQ(book[0].weight, c.weight);
      EXPECT_EQ(book[0].learn, 0u);
    }
  }
}

TEST(BookBuilder, HeaviestMoveIsScaledTo60000AndTheOthersAlike) {
  Builder b;
  // 30000 wins give f = 120000, more than a 16-bit weight holds. Bringing that to 60000 halves
  // every weight, so e4 goes from 12000 to 6000.
  b.feed(game("1-0", "1. d4", 30000) + game("1-0", "1. e4", 3000) + game("1-0", "1. c4", 3));
  std::string path = make_temp_dir() + "/b.bin";
  ASSERT_EQ(book_builder_write(b.b.get(), path.c_str()), 3);
  std::vector<BookEntry> book = read_book(path);
  ASSERT_EQ(book.size(), 3u);
  EXPECT_EQ(book[0].move, book_move_code("d2", "d4"));
  EXPECT_EQ(book[0].weight, 60000);
  EXPECT_EQ(book[1].move, book_move_code("e2", "e4"));
  EXPECT_EQ(book[1].weight, 6000);
  EXPECT_EQ(book[2].move, book_move_code("c2", "c4"));
  EXPECT_EQ(book[2].weight, 6);  // f = 12, halved as the best move was
}

TEST(BookBuilder, ResultlessGamesAndLateLinesAddNothing) {
  Builder b;
  b.feed(game("*", "1. e4 e5 2. Nf3", 5));
  EXPECT_EQ(b.b->node_count, 0u);
  // 36 plies on the first line; the second line then is not read.
  std::string shuffle;
  // Four plies bring the knights home, so each round ends in the start position and a later e4
  // would be counted under START_KEY.
  for (int i = 0; i < 9; ++i) shuffle += "Nf3 Nf6 Ng1 Ng8 ";
  Builder late;
  late.feed("[Result \"1-0\"]\n" + shuffle + "\ne4\n");
  EXPECT_EQ(late.b->moves_entered, 36);
  EXPECT_EQ(record(late, START_KEY, mv("e2", "e4")).wins, 99u);
  // With 35 plies entered the next line is read in full.
  Builder edge;
  // Cutting the last "Ng8 " leaves 35 plies. The limit is tested between lines, not between moves,
  // so the next line adds all three of its moves and the total is 38.
  edge.feed("[Result \"1-0\"]\n" + shuffle.substr(0, shuffle.size() - 4) + "\nNg8 e4 e5\n");
  EXPECT_EQ(edge.b->moves_entered, 38);
  EXPECT_EQ(record(edge, START_KEY, mv("e2", "e4")).wins, 1u);
}

// Comment and variation state must outlast a line break, and a bracketed line inside a comment is
// no tag. Only e4, e5, Nf3 and Nc6 are played, and the builder's board still shows the position
// after them.
TEST(BookBuilder, SkipsVariationsAndCommentsAcrossLines) {
  Builder b;
  b.feed(
      "[Result \"1-0\"]\n1. e4 {a long\ncomment with d4 in it\n[and a bracket line]} e5 (1... c5 2. Nf3\n(2. c3)) 2. "
      "Nf3 ; d4 here is a comment\n2... Nc6 $1 1-0\n");
  EXPECT_EQ(b.b->moves_entered, 4);
  TestBlock t;
  set_from_fen(t.pos(), "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  EXPECT_EQ(polyglot_key(&b.b->td->pos), polyglot_key(t.pos()));
}

TEST(BookBuilder, SetUpGamesCountFromTheirPosition) {
  const std::string fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
  Builder b;
  b.feed("[Event \"x\"]\n[Result \"1-0\"]\n[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n\n1. e4 Kd7 1-0\n");
  EXPECT_EQ(record(b, key_after(fen), mv("e2", "e4")).wins, 1u);
  EXPECT_EQ(record(b, START_KEY, mv("e2", "e4")).wins, 99u);
  // The tag before the result, and a FEN the board refuses: that game is left out.
  Builder c;
  c.feed("[FEN \"" + fen +
         "\"]\n[Result \"1-0\"]\n1. e4 1-0\n[Result \"1-0\"]\n[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n1. e4 1-0\n");
  EXPECT_EQ(record(c, key_after(fen), mv("e2", "e4")).wins, 1u);
  // A single node shows that the refused game was not played from the start position instead,
  // which would have added a second e4.
  EXPECT_EQ(c.b->node_count, 1u);
}

TEST(BookBuilder, BadMovesEndTheGameNotTheFile) {
  Builder b;
  // The king's way to e7 is blocked by its own pawn. The e4 before it stays counted, which is why
  // e4 ends with two wins over the two broken games.
  std::string games = "[Result \"1-0\"]\n1. e4 Ke7?? Qxe7 e5 1-0\n";          // illegal: rest ignored
  games += "[Result \"1-0\"]\n1. e4 " + std::string(300, 'Q') + " e5 1-0\n";  // overlong token
  games += "[Result \"1-0\"]\n1. d4 d5 1-0\n";
  b.feed(games);
  EXPECT_EQ(record(b, START_KEY, mv("e2", "e4")).wins, 2u);
  EXPECT_EQ(record(b, START_KEY, mv("d2", "d4")).wins, 1u);
  EXPECT_EQ(b.b->node_count, 3u);  // e4, d4 and d5; nothing after a bad move
}

TEST(BookBuilder, ThousandsOfMovesAreSafe) {
  Builder b;
  std::string text = "[Result \"1/2-1/2\"]\n";
  for (int i = 0; i < 1000; ++i) text += "Nf3 Nf6 Ng1 Ng8\n";
  // One line longer than any buffer of the reader: every move of it goes in.
  std::string long_line;
  while (long_line.size() < 3 * PGN_PART_SIZE) long_line += "Nc3 Nc6 Nb1 Nb8 ";
  b.feed(text + "[Result \"1/2-1/2\"]\n" + long_line + "\n");
  EXPECT_EQ(b.b->games, 2);
  EXPECT_GT(b.b->moves_entered, 200);
  // Nodes are position and move pairs, so going round in circles adds none: four for the f3/f6
  // knight cycle and four for the c3/c6 one.
  EXPECT_EQ(b.b->node_count, 8u);
}

TEST(BookBuilder, NodeLimitStopsTheBuild) {
  Builder b(2);
  // e4 and e5 fill the two nodes, Nf3 would need a third and stops the build, so the d4 game is
  // not reached.
  b.feed(game("1-0", "1. e4 e5 2. Nf3") + game("1-0", "1. d4"));
  EXPECT_EQ(b.b->status, BUILD_NODE_LIMIT);
  EXPECT_EQ(b.b->node_count, 2u);
  EXPECT_EQ(b.b->games, 1);  // nothing is read after the stop
}

TEST(BookBuilder, CastlingIsWrittenKingTakesRook) {
  Builder b;
  const std::string moves = "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O Nf6 5. d3 0-0";
  // Three wins, three losses and four draws give 12 - 6 + 4 = 10 for White and Black alike, so
  // both castling moves pass the filter. The text spells castling once with letters and once with
  // zeros.
  b.feed(game("1-0", moves, 3) + game("0-1", moves, 3) + game("1/2-1/2", moves, 4));
  std::string path = make_temp_dir() + "/b.bin";
  ASSERT_GT(book_builder_write(b.b.get(), path.c_str()), 0);
  uint64_t before_white = key_after("r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
  uint64_t before_black = key_after("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQ1RK1 b kq - 0 5");
  BookCandidates c;
  ASSERT_EQ(book_read_candidates(path.c_str(), before_white, &c), 1);
  EXPECT_EQ(c.entry[0].move, book_move_code("e1", "h1"));
  ASSERT_EQ(book_read_candidates(path.c_str(), before_black, &c), 1);
  EXPECT_EQ(c.entry[0].move, book_move_code("e8", "h8"));
}

TEST(BookBuilder, WrittenBookIsSortedHeaviestFirst) {
  Builder b;
  b.feed(game("1-0", "1. e4 e5", 5) + game("1-0", "1. d4 d5", 9) + game("0-1", "1. e4 c5", 2) +
         game("1/2-1/2", "1. c4 e5", 20) + game("1-0", "1. c4 e5", 3));
  std::string path = make_temp_dir() + "/b.bin";
  ASSERT_GT(book_builder_write(b.b.get(), path.c_str()), 0);
  std::vector<BookEntry> book = read_book(path);
  for (size_t i = 1; i < book.size(); ++i) {
    ASSERT_LE(book[i - 1].key, book[i].key);
    if (book[i - 1].key == book[i].key) {
      EXPECT_GE(book[i - 1].weight, book[i].weight);
    }
  }
  BookCandidates c;
  ASSERT_EQ(book_read_candidates(path.c_str(), START_KEY, &c), 3);
  EXPECT_EQ(c.entry[0].move, book_move_code("d2", "d4"));  // f = 36
  EXPECT_EQ(c.entry[1].move, book_move_code("c2", "c4"));  // f = 32
  EXPECT_EQ(c.entry[2].move, book_move_code("e2", "e4"));  // f = 20 - 4
  // 16 is f itself: with a best move of only 36 the weights are not stretched to 60000.
  EXPECT_EQ(c.entry[2].weight, 16);
}

}  // namespace
