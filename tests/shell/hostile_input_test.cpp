// Random and hostile command lines never crash the engine or corrupt the game.
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <string>
#include "board/position.h"
#include "search/records.h"
#include "shell/command_loop.h"
#include "shell/input.h"
#include "shell_fixture.h"
#include "shell/engine.h"

namespace {

// Words that make up plausible and implausible commands. File options, Hash
// (real memory) and the console commands that wait for typing (edit) or count deep
// trees are left out: they are tested on their own.
// Tables of words, packed as written.
// clang-format off
const char* const WORDS[] = {
    "position", "startpos", "fen", "moves", "go", "depth", "nodes", "movetime", "wtime", "btime", "winc", "binc",
    "movestogo", "infinite", "ponder", "setoption", "name", "value", "Threads", "MultiPV", "Contempt", "UCI_Elo",
    "Clear_Hash", "isready", "ucinewgame", "stop", "ponderhit", "debug", "e2e4", "e7e5", "e1g1", "e8c8", "a7a8q",
    "b2b1n", "g1f3", "h7h5", "-5", "0", "99999999999999999999999", "1e400", "nan",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "w", "b", "KQkq", "-", "e3", "8/8/8/8/8/8/8/8", "k7/8/8/8/8/8/8/K7", "K7/8/8/8/8/8/8/7K", "kK6/8/8/8/8/8/8/8",
    "rrrrkrrr/pppppppp/pppppppp/8/8/PPPPPPPP/PPPPPPPP/RRRRKRRR", "p7/8/8/8/8/8/8/k6K", "9/9/9", "////////", "@", "\r",
    "\t", "  ", "undo", "]", "[", "new", "bd", "jump", "swap", "move", "1", "2",
};

// First words: the commands themselves, so most lines reach a handler.
const char* const COMMANDS[] = {"position", "go", "setoption", "isready", "ucinewgame", "stop", "ponderhit",
                                "debug", "undo", "]", "new", "bd", "jump", "swap", "move", "fen", "e2e4", "uci"};
// clang-format on

TEST(HostileInput, RandomCommandsKeepTheGameSound) {
  prepare_shell_globals();
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> word(0, int(sizeof WORDS / sizeof WORDS[0]) - 1);
  std::uniform_int_distribution<int> length(1, 14);
  static char line[LINE_LIMIT + 1];
  int played = 0;
  for (int i = 0; i < 4000; ++i) {
    // Console commands too: halfway through, the engine is put in console mode.
    engine.shell_state.protocol = i < 2000 ? PROTOCOL_UCI : PROTOCOL_CONSOLE;
    std::string text = std::string(COMMANDS[rng() % (sizeof COMMANDS / sizeof COMMANDS[0])]) + " ";
    int n = length(rng);
    for (int k = 0; k < n; ++k) text += std::string(WORDS[word(rng)]) + " ";
    snprintf(line, sizeof line, "%s", text.c_str());
    dispatch_command(line);
    // No search runs here: a requested one is taken back before the next command.
    engine.search.search_control.state = STATE_IDLE;
    engine.search.search_control.stop = 0;
    ASSERT_EQ(position_unsound_reason(&engine.search.game_td->pos), nullptr) << text;
    ASSERT_GE(engine.search.game_td->hist_len, 0);
    ASSERT_LE(engine.search.game_td->hist_len, GAME_HIST_LIMIT);
    ASSERT_EQ(engine.search.game_td->ply, 1) << text;
    played += engine.search.game_td->hist_len > 0;
  }
  EXPECT_GT(played, 100);  // the lines did reach the game
  engine.shell_state.protocol = PROTOCOL_UCI;
  engine.shell_state.quit = 0;
}

TEST(HostileInput, BinaryGarbageThroughTheReader) {
  InputReader r;
  reader_reset(&r);
  std::mt19937 rng(99);
  static char chunk[READ_CHUNK], cmd[LINE_LIMIT + 1];
  int taken = 0;
  for (int round = 0; round < 200; ++round) {
    while (reader_has_raw(&r)) {
      ASSERT_TRUE(reader_take(&r, cmd));
      ASSERT_LE(std::strlen(cmd), size_t(LINE_LIMIT));
      ++taken;
      reader_pump(&r);
    }
    int n = int(rng() % READ_CHUNK) + 1;
    for (int i = 0; i < n; ++i) chunk[i] = char(rng() % 7 == 0 ? '\n' : rng() % 256);
    reader_feed(&r, chunk, n);
    while (reader_take(&r, cmd)) {
      ASSERT_EQ(std::strchr(cmd, '@'), nullptr);
      ++taken;
    }
  }
  EXPECT_GT(taken, 1000);
}

}  // namespace
