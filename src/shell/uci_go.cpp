// "go": the limits of the next search, converted to seconds, and the request.
#include <cstdlib>
#include <cstring>
#include "board/notation.h"
#include "search/records.h"
#include "shell/command_loop.h"
#include "shell/input.h"
#include "platform/numbers.h"
#include "shell/requests.h"
#include "shell/shell_state.h"
#include "shell/uci.h"

// Value word after a keyword and its separator, or null when the keyword is absent.
static const char* keyword_value(const char* args, const char* keyword) {
  const char* p = std::strstr(args, keyword);
  if (!p) return nullptr;
  p += std::strlen(keyword);
  if (*p) ++p;
  return read_token(p);
}

// The words that end a "searchmoves" list.
static bool is_go_keyword(const char* word) {
  static const char* const KEYWORDS[] = {"wtime", "btime", "winc",     "binc",     "movestogo",   "depth",
                                         "nodes", "mate",  "movetime", "infinite", "searchmoves", "ponder"};
  for (const char* k : KEYWORDS)
    if (std::strcmp(word, k) == 0) return true;
  return false;
}

// "searchmoves m1 m2 ...": the root moves the search is restricted to. Words
// that are no legal move of the game are left out.
static void read_searchmoves(const char* args) {
  SearchControl& sc = search_control;
  sc.searchmoves_count = 0;
  const char* p = std::strstr(args, "searchmoves");
  if (!p) return;
  p += std::strlen("searchmoves");
  for (;;) {
    while (*p == ' ') ++p;
    if (!*p) return;
    char word[16];
    size_t len = std::strcspn(p, " ");
    size_t n = len < sizeof word - 1 ? len : sizeof word - 1;
    std::memcpy(word, p, n);
    word[n] = 0;
    p += len;
    if (is_go_keyword(word)) return;
    Move m = MOVE_NONE;
    if (len < sizeof word && parse_move(&game_td->pos, word, &m) && sc.searchmoves_count < MAX_SEARCHMOVES)
      sc.searchmoves[sc.searchmoves_count++] = m;
  }
}

static float seconds_from_ms(const char* word) { return float(clamp_seconds(read_float(word) * 0.001)); }

// Limits a "go" does not name come from the command line, never from an
// earlier "go": a "go nodes 1000" must not cap the next timed search.
static int8_t base_depth_limit = MAX_SEARCH_DEPTH;
static uint64_t base_node_limit = 0;

void remember_go_base_limits() {
  base_depth_limit = search_control.depth_limit;
  base_node_limit = search_control.node_limit;
}

void uci_go(const char* args) {
  SearchControl& sc = search_control;
  // Every "go" gets its "bestmove": one still running answers before the next starts.
  end_search_with_report();
  sc.level_moves = 0;
  sc.depth_limit = base_depth_limit;
  sc.node_limit = base_node_limit;
  sc.increment = 0;
  int side = game_td ? game_td->pos.side : 0;
  const char* v;
  if ((v = keyword_value(args, "wtime"))) sc.clock[0] = seconds_from_ms(v);
  if ((v = keyword_value(args, "btime"))) sc.clock[1] = seconds_from_ms(v);
  if ((v = keyword_value(args, "winc")) && side == 0) sc.increment = seconds_from_ms(v);
  if ((v = keyword_value(args, "binc")) && side == 1) sc.increment = seconds_from_ms(v);
  if ((v = keyword_value(args, "movestogo"))) {
    sc.level_moves = 40;
    sc.depth_limit = MAX_SEARCH_DEPTH;
    // The time plan divides by it: at least one move remains.
    sc.moves_to_go = int16_t(clamp_int(read_int(v), 1, 32767));
    sc.node_limit = 0;
  }
  if ((v = keyword_value(args, "depth"))) {
    sc.level_moves = 1;
    sc.level_time = 1e7f;
    sc.depth_limit = int8_t(clamp_int(read_int(v), 0, MAX_SEARCH_DEPTH));
  }
  // "nodes 0", or "nodes" with no number, sets no budget: the other limits rule.
  if ((v = keyword_value(args, "nodes")) && read_int(v) > 0) {
    // Vary the budget by up to 4 % either way; 64-bit so large budgets do not wrap.
    int64_t n = clamp_int(read_int(v), 1, int64_t(1) << 50);
    int64_t r = std::rand() % 80;
    sc.level_moves = 1;
    sc.level_time = 1e7f;
    sc.node_limit = uint64_t(n + ((40 - r) * n) / 1000);
  }
  if ((v = keyword_value(args, "movetime"))) {
    sc.level_moves = 1;
    sc.increment = 0;
    sc.level_time = seconds_from_ms(v);
  }
  bool infinite = std::strstr(args, "infinite") != nullptr;
  shell_state.analysis = infinite;
  search_request.until_stop = infinite;
  search_request.stop_at_eof = infinite;
  if (infinite) {
    sc.level_time = 1e7f;
    sc.increment = 0;
    sc.node_limit = 0;
    sc.depth_limit = MAX_SEARCH_DEPTH;
    sc.level_moves = 1;
  }
  read_searchmoves(args);
  sc.state = std::strstr(args, "ponder") ? STATE_PONDER_REQUESTED : STATE_GO_REQUESTED;
}
