// Command input: bytes from standard input become lines in a queue, one
// command taken per step.
#pragma once
#include <cstdint>

// Longest line kept; the rest is dropped. A GUI sends the whole game on one
// "position" line, about five characters a half-move, and the longest game
// the 75-move and fivefold-repetition rules allow is under 18,000 half-moves.
constexpr int LINE_LIMIT = 1 << 17;
constexpr int READ_CHUNK = 4999;  // bytes taken from the input per read
constexpr char COMMAND_SEPARATOR = 0x40;

struct InputReader {
  bool initialised;
  bool at_eof;
  // Bytes read but not yet split into lines; kept while the queue is full so
  // that no command is lost.
  char raw[READ_CHUNK];
  int raw_len;
  int raw_pos;
  char partial[LINE_LIMIT + 1];
  int partial_len;
  // Complete lines, each followed by the separator.
  char queue[LINE_LIMIT + 2];
  int queue_len;
};

void reader_reset(InputReader* r);
// Accepts up to READ_CHUNK bytes; only valid once the previous bytes are used
// up (reader_has_raw false). Splits what fits into the queue.
void reader_feed(InputReader* r, const char* bytes, int n);
bool reader_has_raw(const InputReader* r);
// Splits pending raw bytes into queued lines as far as the queue has room.
void reader_pump(InputReader* r);
// The input has ended: a last line without its newline still counts.
void reader_finish(InputReader* r);
// Moves the first queued command into out (LINE_LIMIT + 1 chars) with
// CR and LF cut off; false when no complete command is queued.
bool reader_take(InputReader* r, char* out);

// True when a queued command's first word is `word`.
bool reader_has_queued(const InputReader* r, const char* word);

// One word of a command line, cut at TOKEN_LIMIT chars.
constexpr int TOKEN_LIMIT = 127;
struct Token {
  char text[TOKEN_LIMIT + 1];
};

// Skips leading spaces and returns the next word.
Token read_token(const char* text);
