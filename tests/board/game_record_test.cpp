// A game record of any length: the history keeps what the draw rules need.
#include <gtest/gtest.h>
#include <string>
#include "board/makemove.h"
#include "test_support.h"

namespace {

std::string fen_with_counters(const Position* pos) {
  char buf[128];
  write_fen(pos, buf, 1);
  return buf;
}

const char* const KNIGHT_DANCE[][2] = {{"g1", "f3"}, {"g8", "f6"}, {"f3", "g1"}, {"f6", "g8"}};

void dance(Position* pos, int plies) {
  for (int i = 0; i < plies; i++) play_game_move(pos, mv(KNIGHT_DANCE[i % 4][0], KNIGHT_DANCE[i % 4][1]));
}

TEST(GameRecord, AnyLengthIsPlayedAndCounted) {
  TestBlock b;
  set_from_fen(b.pos(), START_FEN);
  dance(b.pos(), 2000);
  EXPECT_EQ(game_plies(b.td), 2000);
  EXPECT_LE(b.td->hist_len, GAME_HIST_LIMIT);
  EXPECT_EQ(b.td->ply, 1);
  // The count of quiet half-moves stays at the rule's mark instead of
  // wrapping in its byte (2000 mod 256 would read 208).
  EXPECT_EQ(fen_with_counters(b.pos()), std::string(START_FEN) + " 100 2000");
  EXPECT_TRUE(is_draw(b.pos(), 0));
  // Setting up a position starts a new record.
  set_from_fen(b.pos(), START_FEN);
  EXPECT_EQ(game_plies(b.td), 0);
}

TEST(GameRecord, RepetitionsAcrossTheTrimAreStillSeen) {
  // A pawn move resets the count just before the history is trimmed; the
  // positions after it must survive the trim for the threefold test.
  static_assert(GAME_HIST_LIMIT % 4 == 0, "the dance must be back home before the pawn moves");
  for (int before : {GAME_HIST_LIMIT - 4, GAME_HIST_LIMIT, GAME_HIST_LIMIT + 40}) {
    TestBlock b;
    set_from_fen(b.pos(), START_FEN);
    dance(b.pos(), before);
    play_game_move(b.pos(), mv("e2", "e4"));
    play_game_move(b.pos(), mv("e7", "e5"));
    dance(b.pos(), 4);
    EXPECT_FALSE(is_draw(b.pos(), 0)) << before;  // a second occurrence
    EXPECT_TRUE(is_draw(b.pos(), 4)) << before;   // inside a search line it counts
    dance(b.pos(), 4);
    EXPECT_TRUE(is_draw(b.pos(), 0)) << before;  // the third
    EXPECT_EQ(game_plies(b.td), before + 10) << before;
  }
}

TEST(GameRecord, TakeBacksReachTheOldestKeptPosition) {
  TestBlock b;
  set_from_fen(b.pos(), START_FEN);
  dance(b.pos(), 1001);
  int kept = b.td->hist_len;
  ASSERT_GT(kept, 0);
  ASSERT_LT(kept, 1001);
  int undone = 0;
  while (game_unmake_move(b.pos())) undone++;
  EXPECT_EQ(undone, kept);
  EXPECT_EQ(game_plies(b.td), 1001 - kept);
  // Each kept entry restores its own position: an odd count from the start
  // leaves Black to move.
  EXPECT_EQ(b.pos()->side, (1001 - kept) % 2 ? BLACK : WHITE);
}

}  // namespace
