// Reading PGN lines of any length and content.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>
#include "book/line_reader.h"

namespace {

struct Line {
  std::string text;
  bool cut;
  bool operator==(const Line& o) const { return text == o.text && cut == o.cut; }
};

std::vector<Line> read_all(const std::string& content, int capacity) {
  std::vector<Line> out;
  FILE* f = tmpfile();
  if (!f) return out;
  std::fwrite(content.data(), 1, content.size(), f);
  std::rewind(f);
  std::vector<char> buf(static_cast<size_t>(capacity));
  bool cut;
  while (read_bounded_line(f, buf.data(), capacity, &cut)) out.push_back({buf.data(), cut});
  std::fclose(f);
  return out;
}

TEST(LineReader, LinesWithoutTheirBreaks) {
  struct Case {
    std::string content;
    int capacity;
    std::vector<Line> expected;
  } cases[] = {
      {"a\nbc\n", 10, {{"a", false}, {"bc", false}}},
      {"a\r\nb", 10, {{"a", false}, {"b", false}}},  // CRLF, and a last line without a break
      {"a\rb\r\rc\r", 10, {{"a", false}, {"b", false}, {"", false}, {"c", false}}},  // CR alone ends a line
      {"a\n\r\nb", 10, {{"a", false}, {"", false}, {"b", false}}},
      {"012345678\r\nx", 10, {{"012345678", false}, {"x", false}}},  // exactly full, then CRLF
      {"\n\n", 10, {{"", false}, {"", false}}},
      {"", 10, {}},
      {"0123456789ab\nx\n", 10, {{"012345678", true}, {"x", false}}},  // cut to the buffer, the rest dropped
      {"012345678\n", 10, {{"012345678", false}}},
      // A NUL byte is dropped and does not swallow the next line.
      {std::string("e4\0e5\n[Result \"1-0\"]\n", 21), 30, {{"e4e5", false}, {"[Result \"1-0\"]", false}}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_all(c.content, c.capacity), c.expected) << c.content;
}

TEST(LineReader, PartsOfALongLineFollowEachOther) {
  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);
  std::fputs("abcdefgh\rxy", f);
  std::rewind(f);
  char buf[4];
  bool more;
  std::vector<Line> parts;
  while (read_line_part(f, buf, sizeof buf, &more)) parts.push_back({buf, more});
  std::fclose(f);
  EXPECT_EQ(parts, (std::vector<Line>{{"abc", true}, {"def", true}, {"gh", false}, {"xy", false}}));
}

}  // namespace
