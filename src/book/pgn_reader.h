// Reading PGN files: tag lines, the moves of the main line, their comments
// and the result, one item at a time. The one PGN reader of the engine.
#pragma once
#include <cstdio>

// Longest tag line or comment text kept; the rest is dropped and flagged.
constexpr int PGN_TEXT_MAX = 1023;
// No move, however annotated, is anywhere near this long.
constexpr int PGN_MOVE_MAX = 63;

enum PgnItemKind : int {
  PGN_TAG,      // a tag line such as [Event "x"], whole
  PGN_MOVE,     // a move of the main line: move numbers in front removed
  PGN_COMMENT,  // a {comment} after a main-line move, line breaks as spaces
  PGN_RESULT,   // "1-0", "0-1", "1/2-1/2" or "*" in the move text
  PGN_END,      // the end of the file
};

struct PgnItem {
  PgnItemKind kind;
  int line;  // line number where the item starts, from 1
  bool cut;  // longer than could be kept: text holds its start
  char text[PGN_TEXT_MAX + 1];
};

// Line pieces are read this long; a longer line just takes more of them.
constexpr int PGN_PART_SIZE = 4096;

struct PgnReader {
  FILE* f;
  char part[PGN_PART_SIZE];
  int at, len;      // place in the piece in hand
  bool more;        // the piece's line goes on in the next piece
  bool line_start;  // the next piece begins a line
  bool has_part;    // `part` holds text not yet gone through
  bool done;        // the end of the file was reached
  int line;         // number of the line in hand
  int comment_depth;
  int variation_depth;
  bool in_rest_comment;  // after ";" to the end of the line
  bool in_annotation;    // inside "[...]" in move text
  char word[PGN_MOVE_MAX + 1];
  int word_len;  // -1: no word open
  int word_line;
  bool word_cut;
  char comment[PGN_TEXT_MAX + 1];
  int comment_len;
  int comment_line;
  bool comment_cut;
  bool keep_comment;  // the open comment belongs to the main line
  bool read_error;
};

void pgn_reader_start(PgnReader* r, FILE* f);
// The next item; PGN_END (and then again PGN_END) once the file is done.
// A tag line also ends a comment or variation left open by the game before.
void pgn_read(PgnReader* r, PgnItem* out);

// The text between the first pair of double quotes of a tag line, cut to
// fit `size` bytes; empty when there are no quotes.
void pgn_tag_value(const char* tag_line, char* out, int size);
// True when the tag line is the tag `name`: "[FEN " starts the FEN tag.
bool pgn_tag_is(const char* tag_line, const char* name);
