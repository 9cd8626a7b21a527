// PGN scanning: engine games with evaluation comments turned into EPD positions.
#pragma once
#include <cstdint>
#include <cstdio>
#include "board/types.h"

// Scores kept per move, centipawns from the mover's view, or one of these.
constexpr int16_t SCORE_NONE = -30000;        // no comment after the move
constexpr int16_t SCORE_UNREADABLE = -29999;  // a comment without a readable score
constexpr int16_t SCORE_MATE_FORM = 9000;     // "+M5/30" and "-M5/30"
// Largest score a comment may give, so a huge number never reads as a marker.
constexpr int16_t SCORE_COMMENT_LIMIT = 29998;

// Move-text lines are read while fewer moves than this are collected.
constexpr int MOVE_LINE_LIMIT = 791;
// A game is replayed in the game block: never more moves than its history holds.
constexpr int MAX_GAME_MOVES = GAME_HIST_LIMIT;
constexpr int PGN_TOKEN_SIZE = 16;  // SAN needs at most 7; longer tokens never parse
constexpr int FEN_TAG_SIZE = 128;

enum ScanMode : int { SCAN_LISTING = 1, SCAN_EVAL_RESULT = 2, SCAN_MOVE_PLAYED = 3, SCAN_ROOK_ENDINGS = 4 };
enum ScanResult : int { SCAN_WHITE_WINS = 0, SCAN_BLACK_WINS = 1, SCAN_OTHER_RESULT = 2 };

struct PgnMove {
  char text[PGN_TOKEN_SIZE];
  int16_t score;
};

struct PgnGame {
  PgnMove moves[MAX_GAME_MOVES];
  int count;
  int result_code;
  char fen[FEN_TAG_SIZE];  // empty: the standard start position
  int first_side;          // side of moves[0]: Black when a FEN tag says so
};

struct ScanOutput {
  FILE* out;
  FILE* bm_out;  // the "bm" lines of mode 1 ("tmpX.epd")
  int positions;
  int games;  // games seen by the reader, for messages about one of them
};

// Score of a comment for the move before it; `black_moved` says whose move
// that was (the "eval" form is from White's view).
int16_t comment_score(const char* comment, bool black_moved);
int result_code_of(const char* tag_value);

// Replays one game in the game block and writes its lines for `mode`.
void scan_game(ScanOutput* o, const PgnGame* game, int mode);

constexpr const char* SCAN_DEFAULT_OUTPUT = "tmp.epd";
constexpr const char* SCAN_BM_OUTPUT = "tmpX.epd";

// Scans a PGN file into `out_path` (mode 1 also into `bm_path`). Returns 0,
// or 1 when a file cannot be used (a message says why).
int scan_pgn(const char* pgn_path, const char* out_path, int mode, const char* bm_path = SCAN_BM_OUTPUT);
