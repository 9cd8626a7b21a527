// Console "edit": set up a board piece by piece from typed lines.
#include <cctype>
#include <cstring>
#include "shell/display.h"
#include "board/position.h"
#include "search/records.h"
#include "shell/console.h"
#include "shell/engine.h"
#include "services/output.h"
#include "shell/input_feed.h"

// Either case is accepted because the colour comes from the first letter of the line, not from the
// piece letter.
static int piece_letter_type(char c) {
  switch (std::tolower(static_cast<unsigned char>(c))) {
    case 'p': return PAWN;
    case 'n': return KNIGHT;
    case 'b': return BISHOP;
    case 'r': return ROOK;
    case 'q': return QUEEN;
    case 'k': return KING;
    default: return NO_TYPE;
  }
}

// Empties a square; the board has no single-square removal, so the position
// is rebuilt without that piece.
static void remove_piece(Position* pos, int square) {
  // position_clear wipes the board that the rebuild reads from, so the pieces and the four state
  // fields are copied out first. Keys are left to console_edit, which recomputes them once editing
  // ends.
  uint8_t board[64];
  std::memcpy(board, pos->board, sizeof board);
  uint8_t side = pos->side, castle = pos->castle, ep = pos->ep_square, fifty = pos->fifty;
  position_clear(pos);
  for (int s = 0; s < 64; ++s)
    if (s != square && board[s]) put_piece(pos, piece_colour(board[s]), piece_type(board[s]), s);
  pos->side = side;
  pos->castle = castle;
  pos->ep_square = ep;
  pos->fifty = fifty;
}

// One "w Pa2 Kc2" line: side to move and pieces of that colour.
static void apply_edit_line(Position* pos, const char* line) {
  int colour = line[0] == 'w' ? WHITE : line[0] == 'b' ? BLACK : -1;
  if (colour < 0) return;
  pos->side = uint8_t(colour);
  const char* p = line;
  while (*p && *p != ' ') ++p;
  for (;;) {
    while (*p == ' ') ++p;
    if (!*p) return;
    const char* word = p;
    while (*p && *p != ' ') ++p;
    // A word that is too short or names no square ends the line, but the pieces placed before it
    // stay.
    if (p - word < 3) return;
    // "Pa2" gives file 0 and rank 1, so square 8.
    int file = word[1] - 'a', rank = word[2] - '1';
    if (file < 0 || file > 7 || rank < 0 || rank > 7) return;
    int square = rank * 8 + file;
    // The square is emptied before the letter is looked at, so an unknown letter such as "xa2"
    // just clears a2.
    if (pos->board[square]) remove_piece(pos, square);
    int type = piece_letter_type(word[0]);
    if (type != NO_TYPE) put_piece(pos, colour, type, square);
  }
}

void console_edit(const ConsoleWords&) {
  Position* pos = &engine.search.game_td->pos;
  print_line("\n");
  print_line(".                    end edit");
  print_line("#                    clear board");
  print_line("w  Pa2 Pb2 Kc2       white, pieces");
  print_line("b  Pa7 Pb7 Kc7       black, pieces");
  char line[78];
  while (console_read_line(line, sizeof line)) {
    if (!line[0]) continue;
    if (line[0] == '.') break;
    if (line[0] == '#') {
      uint8_t side = pos->side;
      position_clear(pos);
      pos->side = side;
      continue;
    }
    apply_edit_line(pos, line);
  }
  // An en passant square from before the edit may no longer fit the board. The keys come after
  // this, since drop_unfit_castling recomputes them only when it drops a right.
  pos->ep_square = NO_SQUARE;
  compute_keys(pos);
  drop_unfit_castling(pos);
  // The recorded moves do not lead to the edited board. Zeroing the first entries also leaves "]"
  // no move to replay.
  engine.search.game_td->hist_len = 0;
  engine.search.game_td->hist_dropped = 0;
  std::memset(&engine.search.game_td->states[0], 0, 2 * sizeof(StateEntry));
  print_board(pos);
  // An unsound board is kept with a warning; console_position_playable refuses it later.
  if (const char* reason = position_unsound_reason(pos)) print_linef("warning: %s", reason);
}
