/*
 * Scripted byte chunks go into the input reader, and the commands it hands back are compared with
 * the expected list. The line tests share commands_from, which resets the reader and then
 * alternates feeding, taking and pumping in the order a full queue calls for. Ending the input is
 * a separate step, so a test can look at an unfinished line before and after it. The word splitter
 * read_token is tested directly, without a reader.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "shell/input.h"

namespace {

// Feeds each chunk as one read from the input and returns every command the
// reader hands out, in order.
std::vector<std::string> commands_from(const std::vector<std::string>& reads, bool end_of_input = false) {
  // One reader serves every call, so the reset below must come first, or a partial line left by
  // the previous call could join the next one.
  static InputReader r;
  reader_reset(&r);
  std::vector<std::string> out;
  static char cmd[LINE_LIMIT + 1];
  for (const std::string& chunk : reads) {
    size_t pos = 0;
    do {
      // Raw bytes still waiting here mean the queue had no room for them. Taking one command frees
      // space, and the pump then moves more raw bytes into the queue before anything new is fed.
      while (reader_has_raw(&r)) {
        if (!reader_take(&r, cmd)) {
          ADD_FAILURE() << "queue full but nothing to take";
          return out;
        }
        out.emplace_back(cmd);
        reader_pump(&r);
      }
      int n = int(std::min<size_t>(READ_CHUNK, chunk.size() - pos));
      reader_feed(&r, chunk.data() + pos, n);
      pos += size_t(n);
    } while (pos < chunk.size());
    while (reader_take(&r, cmd)) {
      out.emplace_back(cmd);
      reader_pump(&r);
    }
  }
  if (end_of_input) {
    reader_finish(&r);
    while (reader_take(&r, cmd)) out.emplace_back(cmd);
  }
  return out;
}

using Commands = std::vector<std::string>;

struct ReaderCase {
  const char* what;
  std::vector<std::string> reads;
  Commands expected;
};

TEST(InputReader, SplitsLinesAsTheyArrive) {
  const ReaderCase cases[] = {
      {"two commands in one read", {"isready\nisready\n"}, {"isready", "isready"}},
      {"command split across reads", {"is", "rea", "dy\n"}, {"isready"}},
      {"CR LF line ending", {"uci\r\nisready\r\n"}, {"uci", "isready"}},
      {"empty lines are not queued", {"\n\n\nuci\n\n"}, {"uci"}},
      {"lone CR gives an empty command", {"\r\n"}, {""}},
      {"at sign splits a line", {"isready@uci\n"}, {"isready", "uci"}},
      {"NUL ends a line", {std::string("uci\0isready\n", 12)}, {"uci", "isready"}},
      {"spaces are kept", {"  go depth 3 \n"}, {"  go depth 3 "}},
  };
  for (const ReaderCase& c : cases) EXPECT_EQ(commands_from(c.reads), c.expected) << c.what;
}

TEST(InputReader, PartialLineWaitsForItsNewline) {
  EXPECT_TRUE(commands_from({"position startpos"}).empty());
  EXPECT_EQ(commands_from({"position startpos"}, true), Commands{"position startpos"});
}

TEST(InputReader, OverlongLineIsCutToTheLimit) {
  std::string longline(LINE_LIMIT + 3000, 'x');
  Commands got = commands_from({"a\n" + longline + "\nb\n"});
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "a");
  EXPECT_EQ(got[1], std::string(LINE_LIMIT, 'x'));
  EXPECT_EQ(got[2], "b");
}

TEST(InputReader, FullQueueHoldsBackInsteadOfDroppingCommands) {
  // Several long lines in one burst exceed the queue: every one must still come out whole.
  std::string burst;
  Commands expected;
  // Each line is 24 + 3000 characters plus a newline, so the burst is 6 * 3025 + 3 = 18153 bytes.
  // A different letter per line exposes swapped or mixed lines.
  for (int i = 0; i < 6; ++i) {
    std::string line = "position startpos moves " + std::string(3000, char('a' + i));
    burst += line + "\n";
    expected.push_back(line);
  }
  burst += "go\n";
  expected.push_back("go");
  EXPECT_EQ(commands_from({burst}), expected);
}

TEST(InputReader, ReadTokenTakesOneWordOfAtMost127Chars) {
  EXPECT_STREQ(read_token("   wtime 1000").text, "wtime");
  EXPECT_STREQ(read_token("e2e4\r\n").text, "e2e4");
  EXPECT_STREQ(read_token("").text, "");
  std::string word(300, 'q');
  EXPECT_EQ(std::string(read_token(word.c_str()).text), std::string(127, 'q'));
}

}  // namespace
