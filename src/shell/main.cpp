// Temporary entry until the shell lands: builds the tables and exits.
#include "board/attacks.h"
#include "board/position.h"

int main() {
  init_board_tables();
  generate_zobrist();
  return 0;
}
