/*
 * Prints a position as its FEN, a board diagram with rank 8 on top, and the side to move, all
 * built in one buffer and sent as a single line of output.
 */
#include "shell/display.h"

#include <cstring>

#include "board/position.h"
#include "services/output.h"

void print_board(const Position* pos) {
  static constexpr char WHITE_LETTER[8] = {' ', 'P', 'N', 'B', 'R', 'Q', 'K', ' '};
  static constexpr char BLACK_LETTER[8] = {' ', 'o', 'n', 'b', 'r', 'q', 'k', ' '};
  // FEN (under 100 characters) + 8 lines of 17 + the side line.
  char text[256];
  write_fen(pos, text, 1);
  char* p = text + std::strlen(text);
  *p++ = '\n';
  for (int rank = 7; rank >= 0; --rank) {
    *p++ = ' ';
    for (int file = 0; file < 8; ++file) {
      int code = pos->board[rank * 8 + file];
      char c;
      // Empty squares show their colour: a1 has rank + file = 0, even, so '+' marks the dark
      // squares and '-' the light ones.
      if (code == 0) c = ((rank + file) % 2 == 0) ? '+' : '-';
      else c = piece_colour(code) == WHITE ? WHITE_LETTER[piece_type(code)] : BLACK_LETTER[piece_type(code)];
      *p++ = ' ';
      *p++ = c;
    }
    *p++ = '\n';
  }
  std::strcpy(p, pos->side == WHITE ? "white" : "black");
  print_line(text);
}
