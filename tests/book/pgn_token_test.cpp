// Splitting PGN move text into tokens.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "book/pgn_token.h"

namespace {

// Drains the tokenizer until pgn_token returns false. An overlong token is recorded as "<long>",
// so the cases can check its place in the sequence without relying on its text.
std::vector<std::string> tokens(const std::string& line) {
  std::vector<std::string> out;
  PgnTokenizer t;
  PgnToken tok;
  pgn_token_start(&t, line.c_str());
  while (pgn_token(&t, &tok)) out.push_back(tok.overlong ? "<long>" : tok.text);
  return out;
}

// Move numbers stay joined to their move ("1.e4"), while brackets split words even without spaces.
// The control-character literal is written in two pieces because "\x01f3" would be read as one hex
// escape.
TEST(PgnToken, SplitsWordsAndBrackets) {
  struct Case {
    std::string line;
    std::vector<std::string> expected;
  } cases[] = {
      {"1.e4 e5 2.Nf3", {"1.e4", "e5", "2.Nf3"}},
      {"e4{good}(e3)Nf3", {"e4", "{", "good", "}", "(", "e3", ")", "Nf3"}},
      {"  {+0.21/12 0.349s} ", {"{", "+0.21/12", "0.349s", "}"}},
      {"e4\te5\r", {"e4", "e5"}},
      {"N\x01"
       "f3 \x7f",
       {"Nf3"}},
      {"", {}},
      {"   ", {}},
      {"1-0", {"1-0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(tokens(c.line), c.expected) << c.line;
}

TEST(PgnToken, OverlongTokensAreMarked) {
  std::string line = "e4 " + std::string(5000, 'x') + " e5";
  EXPECT_EQ(tokens(line), (std::vector<std::string>{"e4", "<long>", "e5"}));
  // The limit is inclusive: exactly PGN_TOKEN_MAX characters still come back whole and unmarked.
  std::string edge(PGN_TOKEN_MAX, 'a');
  EXPECT_EQ(tokens(edge), std::vector<std::string>{edge});
}

}  // namespace
