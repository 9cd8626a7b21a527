// Splitting PGN move text into tokens.
#pragma once

// No move, move number, result or annotation is anywhere near this long.
constexpr int PGN_TOKEN_MAX = 63;

struct PgnTokenizer {
  const char* next;  // where the following token starts, null before a line
};

struct PgnToken {
  char text[PGN_TOKEN_MAX + 1];
  bool overlong;  // longer than PGN_TOKEN_MAX; text holds its start
};

// Starts on a new line.
void pgn_token_start(PgnTokenizer* t, const char* line);
// The next token of the line: words separated by blanks, with each of
// "{", "}", "(" and ")" a token of its own that also ends the word before it.
// Control characters are dropped. False at the end of the line.
bool pgn_token(PgnTokenizer* t, PgnToken* out);
