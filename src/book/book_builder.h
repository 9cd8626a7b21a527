// Counting the moves of PGN games per position and turning the counts into
// a Polyglot book.
#pragma once
#include <cstdint>
#include "board/types.h"
#include "book/pgn_reader.h"

struct ThreadData;

constexpr int BOOK_LIST_COUNT = 16384;  // lists chosen by the top 14 bits of the key
constexpr int BOOK_LIST_SHIFT = 50;
constexpr int BOOK_MOVES_BEFORE_LINE = 35;  // a line is read while no more moves were entered
constexpr int BOOK_NODE_BLOCK = 1 << 16;
// 16 M nodes of 32 bytes: half a gigabyte, far more than a million games need.
constexpr uint32_t BOOK_DEFAULT_NODE_LIMIT = 1u << 24;
constexpr uint32_t BOOK_NO_NODE = UINT32_MAX;

enum GameResult : int { RESULT_WHITE_WINS = 0, RESULT_BLACK_WINS = 1, RESULT_DRAW = 2, RESULT_UNKNOWN = 3 };

// One (position, move) pair with the record of the side that played it.
struct BookNode {
  uint64_t key;
  uint32_t next;
  uint32_t wins;
  uint32_t losses;
  uint32_t draws;
  Move move;
  uint16_t book_move;  // the move in the book's encoding
};

enum BookBuildStatus : int { BUILD_OK = 0, BUILD_OUT_OF_MEMORY = 1, BUILD_NODE_LIMIT = 2 };

struct BookBuilder {
  BookNode** blocks;
  uint32_t block_count;
  uint32_t block_capacity;
  uint32_t node_count;
  uint32_t node_limit;
  uint32_t heads[BOOK_LIST_COUNT];
  ThreadData* td;  // the board the games are replayed on
  int status;
  int games;
  // The game being read.
  int result;
  int moves_entered;
  int move_line;   // line of the last move seen
  bool line_read;  // whether the moves of that line are read
  bool skip;
  bool started;
  bool pending_fen_set;
  char pending_fen[PGN_TEXT_MAX + 1];
};

// False when the work memory cannot be had.
bool book_builder_init(BookBuilder* b, uint32_t node_limit);
void book_builder_free(BookBuilder* b);
// Feeds one item of the PGN. Returns true when the item started a game.
// Once status is not BUILD_OK every item is ignored.
bool book_builder_item(BookBuilder* b, const PgnItem& item);

enum BookStep : int { BOOK_STEP_ITEM = 0, BOOK_STEP_GAME = 1, BOOK_STEP_DONE = -1 };
// Reads the next item of the file and feeds it: BOOK_STEP_GAME when it
// started a game, BOOK_STEP_DONE at the end of the file or once the build stopped.
int book_builder_step(BookBuilder* b, PgnReader* r);

// Kept entries of the nodes with the same key: weights scaled so the best
// move weighs at most 60000, heaviest first. Writes the book entries in key
// order to `path`, through a file beside it that is renamed at the end, so a
// failed write never leaves half a book. Returns the number of entries, -1
// when the book cannot be written.
int64_t book_builder_write(const BookBuilder* b, const char* path);

// The node for (key, move), null when none was created.
const BookNode* book_builder_find(const BookBuilder* b, uint64_t key, Move move);
