// "position" and "ucinewgame": setting up the game the GUI describes.
#include <cstdio>
#include <cstring>
#include "board/makemove.h"
#include "board/notation.h"
#include "board/position.h"
#include "search/records.h"
#include "search/threads.h"
#include "search/tt.h"
#include "board/position.h"
#include "shell/input.h"
#include "services/output.h"
#include "shell/requests.h"
#include "shell/uci.h"
#include "shell/engine.h"

// Plays the move words in order; stops at the first one that is not legal
// here, keeping the position reached before it.
static void play_move_list(const char* text) {
  Position* pos = &engine.search.game_td->pos;
  for (;;) {
    while (*text == ' ') ++text;
    if (!*text) return;
    size_t len = std::strcspn(text, " ");
    char word[128];
    size_t n = len < sizeof word - 1 ? len : sizeof word - 1;
    std::memcpy(word, text, n);
    word[n] = 0;
    text += len;
    Move m = MOVE_NONE;
    char reason[160];
    if (len >= sizeof word || !parse_move(pos, word, &m)) {
      std::snprintf(reason, sizeof reason, "illegal move %s", word);
      print_linef("info string %s", reason);
      set_game_refusal(reason);
      return;
    }
    play_game_move(pos, m);
  }
}

void uci_position(char* args) {
  // Search threads copy the game when they start: never change it under
  // them. A search still running is ended as by "stop", with its bestmove,
  // so the GUI is never left waiting for one.
  end_search_with_report();
  const char* moves = nullptr;
  if (char* m = std::strstr(args, "moves")) {
    *m = 0;
    moves = m + 5;
    if (*moves) ++moves;
  }
  Position* pos = &engine.search.game_td->pos;
  if (std::strstr(args, "startpos")) {
    set_from_fen(pos, START_FEN);
  } else if (const char* f = std::strstr(args, "fen")) {
    f += 3;
    while (*f == ' ') ++f;
    // A position the engine cannot search is refused; the old game stays.
    const char* why = nullptr;
    int r = set_from_fen_checked(pos, f, &why);
    if (r == -2) {
      char reason[160];
      std::snprintf(reason, sizeof reason, "position refused: %s", why ? why : "not playable");
      set_game_refusal(reason);
      return;
    }
    if (r == -1) drop_unfit_castling(pos);
  } else {
    return;
  }
  set_game_refusal(nullptr);  // the GUI's game is ours again, unless a move is refused
  if (moves) play_move_list(moves);
  // Nothing to replay with the console's redo.
  engine.search.game_td->states[engine.search.game_td->hist_len].move = MOVE_NONE;
}

void uci_ucinewgame() {
  SearchControl& sc = engine.search.search_control;
  end_search_with_report();
  sc.level_moves = LEVEL_WHOLE_GAME;
  sc.level_time = 60;
  sc.increment = 0;
  sc.clock[0] = sc.clock[1] = 60;
  engine.search.game_td->hist_len = 0;
  engine.search.game_td->hist_dropped = 0;
  engine.search.game_td->states[0].move = MOVE_NONE;
  tt_clear(engine.search, &engine.tt);
  forget_game(engine.search);
  sc.tt_age = 0;
}
