#include "shell/bestmove.h"
#include "board/notation.h"
#include "services/output.h"
#include "shell/output_rules.h"

void print_bestmove(Move best, Move ponder) {
  char best_text[16] = "0000", ponder_text[16];
  // No move at all (a mated or stalemated root) is UCI's null move, which
  // every client reads; "null" is not UCI.
  if (best) move_to_text(best, best_text, move_text_style());
  if (ponder) {
    move_to_text(ponder, ponder_text, move_text_style());
    print_linef("bestmove %s ponder %s", best_text, ponder_text);
  } else {
    print_linef("bestmove %s", best_text);
  }
}
