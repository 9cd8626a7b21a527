// "go": the limits of the next search, converted to seconds, and the request.
#include <cstring>
#include "board/notation.h"
#include "search/records.h"
#include "search/time_control.h"
#include "shell/input.h"
#include "platform/numbers.h"
#include "shell/requests.h"
#include "shell/shell_state.h"
#include "shell/uci.h"
#include "shell/engine.h"

// Value word after a keyword and its separator, read into `word`, or null
// when the keyword is absent.
static const char* keyword_value(const char* args, const char* keyword, Token& word) {
  const char* p = std::strstr(args, keyword);
  if (!p) return nullptr;
  p += std::strlen(keyword);
  if (*p) ++p;
  word = read_token(p);
  return word.text;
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
static void read_searchmoves(const char* args, Position* pos, GoLimits* limits) {
  limits->searchmoves_count = 0;
  const char* p = std::strstr(args, "searchmoves");
  if (!p || !pos) return;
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
    if (len < sizeof word && parse_move(pos, word, &m) && limits->searchmoves_count < MAX_SEARCHMOVES)
      limits->searchmoves[limits->searchmoves_count++] = m;
  }
}

static float seconds_from_ms(const char* word) { return float(clamp_seconds(read_float(word) * 0.001)); }

// A "go" with no time of its own: the clock is no bound on it.
constexpr float UNTIMED_SECONDS = 1e7f;

void remember_go_base_limits() {
  engine.go_base = {engine.search.search_control.depth_limit, engine.search.search_control.node_limit};
}

GoCommand parse_go(const char* args, const GoLimits& in_force, Position* pos) {
  GoCommand go{};
  GoLimits& l = go.limits;
  l = in_force;
  l.level_moves = LEVEL_WHOLE_GAME;
  l.depth_limit = engine.go_base.depth_limit;
  l.node_limit = engine.go_base.node_limit;
  l.increment = 0;
  int side = pos ? pos->side : 0;
  Token word;
  const char* v;
  if ((v = keyword_value(args, "wtime", word))) l.clock[0] = seconds_from_ms(v);
  if ((v = keyword_value(args, "btime", word))) l.clock[1] = seconds_from_ms(v);
  if ((v = keyword_value(args, "winc", word)) && side == 0) l.increment = seconds_from_ms(v);
  if ((v = keyword_value(args, "binc", word)) && side == 1) l.increment = seconds_from_ms(v);
  if ((v = keyword_value(args, "movestogo", word))) {
    l.level_moves = LEVEL_UCI_MOVES_TO_GO;
    l.depth_limit = MAX_SEARCH_DEPTH;
    // The time plan divides by it: at least one move remains.
    l.moves_to_go = int16_t(clamp_int(read_int(v), 1, 32767));
    l.node_limit = 0;
  }
  if ((v = keyword_value(args, "depth", word))) {
    l.level_moves = LEVEL_PER_MOVE;
    l.level_time = UNTIMED_SECONDS;
    l.depth_limit = int8_t(clamp_int(read_int(v), 0, MAX_SEARCH_DEPTH));
  }
  // "nodes 0", or "nodes" with no number, sets no budget: the other limits rule.
  if ((v = keyword_value(args, "nodes", word)) && read_int(v) > 0) {
    // Vary the budget by up to 4 % either way; 64-bit so large budgets do not wrap.
    int64_t n = clamp_int(read_int(v), 1, int64_t(1) << 50);
    int64_t r = next_random(engine.random) % 80;
    l.level_moves = LEVEL_PER_MOVE;
    l.level_time = UNTIMED_SECONDS;
    l.node_limit = uint64_t(n + ((40 - r) * n) / 1000);
  }
  if ((v = keyword_value(args, "movetime", word))) {
    l.level_moves = LEVEL_PER_MOVE;
    l.increment = 0;
    l.level_time = seconds_from_ms(v);
  }
  go.infinite = std::strstr(args, "infinite") != nullptr;
  if (go.infinite) {
    l.level_time = UNTIMED_SECONDS;
    l.increment = 0;
    l.node_limit = 0;
    l.depth_limit = MAX_SEARCH_DEPTH;
    l.level_moves = LEVEL_PER_MOVE;
  }
  read_searchmoves(args, pos, &l);
  go.ponder = std::strstr(args, "ponder") != nullptr;
  return go;
}

void uci_go(const char* args) {
  // Every "go" gets its "bestmove": one still running answers before the next starts.
  end_search_with_report();
  GoCommand go = parse_go(args, search_limits_in_force(engine.search),
                          engine.search.game_td ? &engine.search.game_td->pos : nullptr);
  engine.shell_state.analysis = go.infinite;
  engine.search_request.until_stop = go.infinite;
  engine.search_request.stop_at_eof = go.infinite;
  request_search(go.limits, go.ponder ? STATE_PONDER_REQUESTED : STATE_GO_REQUESTED);
}
