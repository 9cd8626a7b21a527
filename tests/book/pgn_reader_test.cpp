// The PGN reader: what it hands out of move text, tags and damaged files.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>
#include "book/pgn_reader.h"

namespace {

// Items as short texts: "T:[Event ...]", "M:e4", "C:text", "R:1-0"; a cut item ends in "~".
std::vector<std::string> items(const std::string& content) {
  std::vector<std::string> out;
  FILE* f = tmpfile();
  if (!f) return out;
  std::fwrite(content.data(), 1, content.size(), f);
  std::rewind(f);
  PgnReader r;
  pgn_reader_start(&r, f);
  PgnItem item;
  for (pgn_read(&r, &item); item.kind != PGN_END; pgn_read(&r, &item)) {
    static const char kinds[] = "TMCR";
    out.push_back(std::string(1, kinds[item.kind]) + ":" + item.text + (item.cut ? "~" : ""));
  }
  std::fclose(f);
  return out;
}

using Items = std::vector<std::string>;

TEST(PgnReader, MovesCommentsAndResults) {
  struct Case {
    std::string text;
    Items expected;
  } cases[] = {
      {"1.e4 e5 2.Nf3 *", {"M:e4", "M:e5", "M:Nf3", "R:*"}},
      {"e4{good}(e3)Nf3", {"M:e4", "C:good", "M:Nf3"}},
      {"1. e4 {+0.21/12 0.349s} 1... e5 1/2-1/2", {"M:e4", "C:+0.21/12 0.349s", "M:e5", "R:1/2-1/2"}},
      {"e4\te5", {"M:e4", "M:e5"}},
      {"N\x01"
       "f3 \x7f",
       {"M:Nf3"}},  // control characters carry nothing
      {"5. 0-0 0-0-0+ 6.O-O 0-1", {"M:0-0", "M:0-0-0+", "M:O-O", "R:0-1"}},
      {"1. e4 $1 !? -- 1-0", {"M:e4", "R:1-0"}},
      // Variations at any depth, with their comments, are not the game.
      {"1. e4 (1. d4 d5 (1... Nf6 {x} 2. c4) 2. c4) e5 ( ( ( a3 ) ) ) Nf3", {"M:e4", "M:e5", "M:Nf3"}},
      {"e4 ) ) e5 } Nf3", {"M:e4", "M:e5", "M:Nf3"}},  // stray closers are skipped
      {"e4 ; d4 is a comment {\ne5", {"M:e4", "M:e5"}},
      {"e4 {a\ncomment} e5", {"M:e4", "C:a comment", "M:e5"}},
      {"e4 {[%clk 0:03:00]} [%eval 0.2] e5", {"M:e4", "C:[%clk 0:03:00]", "M:e5"}},
      {"%escape line e4\ne5", {"M:e5"}},
      {"", {}},
      {"  \n\n ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(items(c.text), c.expected) << c.text;
}

TEST(PgnReader, TagLinesAndTheCommentsTheyEnd) {
  struct Case {
    std::string text;
    Items expected;
  } cases[] = {
      {"[Event \"x\"]\n  [Site \"y\"]\n\n1. e4", {"T:[Event \"x\"]", "T:[Site \"y\"]", "M:e4"}},
      // A bracket line inside a comment is comment text; a real tag ends the comment.
      {"e4 {a\n[and more]} e5", {"M:e4", "C:a [and more]", "M:e5"}},
      {"e4 {open\n[Event \"next\"]\nd4", {"M:e4", "T:[Event \"next\"]", "M:d4"}},
      {"e4 (d4\n[Result \"1-0\"]\nc4", {"M:e4", "T:[Result \"1-0\"]", "M:c4"}},
      {"[%clk 0:01]\ne4", {"M:e4"}},  // a command line is no tag
  };
  for (const Case& c : cases) EXPECT_EQ(items(c.text), c.expected) << c.text;
}

TEST(PgnReader, LineEndsAndNulBytesReadAlike) {
  const Items expected = {"T:[Event \"x\"]", "M:e4", "M:e5", "M:Nf3", "R:1-0"};
  for (const char* end : {"\n", "\r\n", "\r"}) {
    std::string text = std::string("[Event \"x\"]") + end + end + "1. e4 e5" + end + "2. Nf3 1-0" + end;
    EXPECT_EQ(items(text), expected) << int(end[0]) << " " << int(end[1]);
  }
  EXPECT_EQ(items(std::string("[Event \"x\"]\n1. e\0"
                              "4 e5 2. N\0f3 1-0",
                              33)),
            expected);
}

TEST(PgnReader, LongTextIsCutAndLongLinesReadWhole) {
  std::string tag = "[Event \"" + std::string(5000, 'E') + "\"]";
  Items got = items(tag + "\n1. e4 " + std::string(200, 'x') + " e5");
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], "T:" + tag.substr(0, PGN_TEXT_MAX) + "~");
  EXPECT_EQ(got[1], "M:e4");
  EXPECT_EQ(got[2], "M:" + std::string(PGN_MOVE_MAX, 'x') + "~");
  EXPECT_EQ(got[3], "M:e5");
  // Move text far longer than a line piece loses nothing at the pieces' seams.
  std::string line;
  Items expected;
  while (line.size() < 3 * PGN_PART_SIZE) {
    line += "Nf3 {+0.1/1} Nf6 ";
    expected.insert(expected.end(), {"M:Nf3", "C:+0.1/1", "M:Nf6"});
  }
  EXPECT_EQ(items(line), expected);
  // A comment that never closes keeps its start, cut, and swallows no later game.
  got = items("e4 {" + std::string(3000, 'c') + "\n[Event \"2\"]\nd4");
  EXPECT_EQ(got, (Items{"M:e4", "T:[Event \"2\"]", "M:d4"}));
}

TEST(PgnReader, ItemsCarryTheirLineNumbers) {
  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);
  std::fputs("[Event \"x\"]\r\r1. e4 {a\nb} e5\n2. Nf3", f);
  std::rewind(f);
  PgnReader r;
  pgn_reader_start(&r, f);
  std::vector<int> lines;
  PgnItem item;
  for (pgn_read(&r, &item); item.kind != PGN_END; pgn_read(&r, &item)) lines.push_back(item.line);
  std::fclose(f);
  EXPECT_EQ(lines, (std::vector<int>{1, 3, 3, 4, 5}));
}

TEST(PgnReader, TagValues) {
  char value[8];
  pgn_tag_value("[FEN \"8/8/8/8/8/8/8/8 w\"]", value, sizeof value);
  EXPECT_STREQ(value, "8/8/8/8");
  pgn_tag_value("[Result 1-0]", value, sizeof value);
  EXPECT_STREQ(value, "");
  EXPECT_TRUE(pgn_tag_is("[FEN \"x\"]", "FEN"));
  EXPECT_FALSE(pgn_tag_is("[FENx \"x\"]", "FEN"));
  EXPECT_FALSE(pgn_tag_is("[FE", "FEN"));
}

}  // namespace
