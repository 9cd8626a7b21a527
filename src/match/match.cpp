// Self-play match harness: two engine processes over pipes, every move checked
// for legality, clocks kept by the harness, games ended by mate, stalemate,
// repetition, fifty moves, bare kings or a move cap.
//
//   rilk_match ENGINE [-games N] [-tc SECONDS] [-inc SECONDS] [-movestogo N]
//              [-ponder] [-threads N] [-hash MB] [-seed S] [-maxply N] [-quiet]
//              [-engine2 PATH] [-arg1 A]... [-arg2 A]... [-opt1 NAME=VALUE]...
//              [-opt2 NAME=VALUE]... [-nodes N] [-depth N]
//              [-pgn FILE] [-book_plies N] [-balance CP] [-fresh]
//              [-resign CP] [-fens FILE] [-tables DIR] [-- engine args]
// With -fens the games start from the file's positions (one FEN a line, '#'
// starts a comment), each played once with either engine as White, instead
// of random openings. With -tables the engines get SyzygyPath DIR,
// and the summary counts the starts the tables call won and how many of
// those games the winning side won.
// With -engine2 the second engine runs that binary; -arg1/-arg2 add an
// argument to the first/second engine only (after the shared ones), and
// -opt1/-opt2 a "setoption" sent to it after "uci" (e.g. NN_file=a.bin). When the
// two engines differ the summary gives the score of ENGINE against the other
// with an Elo difference and its 95% interval.
//
// Data generation: -nodes N searches every move with "go nodes N" (no clock),
// -depth N with "go depth N" (a test of the evaluation alone);
// -pgn FILE appends each finished game to FILE as match managers write it
// (SAN moves, each with a comment such as {+0.35/12 0.005s}, mover's view);
// -book_plies N starts each game with N or N+1 random plies, redrawn while a
// short search of the first engine scores the position beyond -balance CP;
// -fresh gives every game its own opening instead of one per pair of games;
// -resign CP ends a game when both sides agree for three moves each that
// one is at least CP ahead. A shard is its seed and its PGN file: started
// again on the same file it counts the whole games there (dropping a cut
// last one) and goes on with the next game of the same sequence. With -pgn a
// progress line is printed every ten games. With -movestogo N each
// side gets -tc seconds added after every N moves and "go" carries
// "movestogo". The summary gives the least time any engine had left on its
// clock when its bestmove arrived.
// Exit code 0 when every game ended regularly, 1 on any fault (illegal move,
// crash, hang, loss on time, malformed reply).
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "platform/child_pipe.h"
#include "platform/platform.h"
#include "tablebase/tablebase.h"
#include "search/records.h"

namespace {

double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Engine {
  ChildPipe child;
  std::string name;
  std::string last_info;  // last "info" line with a score, for PGN comments

  bool start(const std::string& path, const std::vector<std::string>& args) {
    std::vector<std::string> words{path};
    words.insert(words.end(), args.begin(), args.end());
    ChildStart how;
    how.stderr_to = STDERR_DISCARDED;
    return child_start(&child, words, how);
  }

  bool send(const std::string& line) { return child_send_line(&child, line); }

  // Next line within `timeout` seconds; false on timeout or end of output.
  bool read_line(std::string* out, double timeout) {
    if (!child_read_line(&child, out, timeout > 0 ? int(timeout * 1000) + 1 : 0)) return false;
    if (!out->empty() && out->back() == '\r') out->pop_back();
    return true;
  }

  // Reads until a line starting with `prefix`; stores it.
  bool wait_for(const std::string& prefix, std::string* line, double timeout) {
    double deadline = now() + timeout;
    std::string l;
    while (read_line(&l, deadline - now())) {
      if (l.compare(0, 5, "info ") == 0 && l.find(" score ") != std::string::npos) last_info = l;
      if (l.compare(0, prefix.size(), prefix) == 0) {
        if (line) *line = l;
        return true;
      }
    }
    return false;
  }

  void stop() {
    if (child.pid <= 0) return;
    send("quit");
    child_wait_exit(&child, 2000);
    child_end(&child);
  }
};

void move_text(Move m, char* out) {
  int f = move_from(m), t = move_to(m);
  out[0] = char('a' + square_file(f));
  out[1] = char('1' + square_rank(f));
  out[2] = char('a' + square_file(t));
  out[3] = char('1' + square_rank(t));
  out[4] = 0;
  if (is_promotion(m)) {
    out[4] = "  nbrq"[promotion_type(m)];
    out[5] = 0;
  }
}

int legal_moves(Position* pos, Move* out) {
  gen_all_moves(pos);
  int n = 0;
  BoardBlock* td = pos->thread;
  for (MoveEntry* e = td->plies[td->ply].list_begin; e->move != MOVE_END; e++)
    if (e->move && is_legal(pos, pos->side, e->move)) out[n++] = e->move;
  return n;
}

bool bare_material(const Position* pos) {
  for (int c = 0; c < 2; c++)
    if (pos->bb[c][PAWN] || pos->bb[c][ROOK] || pos->bb[c][QUEEN]) return false;
  int minors = popcount(pos->bb[0][KNIGHT] | pos->bb[0][BISHOP] | pos->bb[1][KNIGHT] | pos->bb[1][BISHOP]);
  return minors <= 1;
}

struct Options {
  std::string engine;
  std::string engine2;  // empty: both engines run `engine`
  std::vector<std::string> engine_args;
  std::vector<std::string> own_args[2];     // per engine, after the shared ones
  std::vector<std::string> own_options[2];  // per engine, NAME=VALUE
  int games = 2;
  double tc = 10, inc = 0.1;
  bool ponder = false, quiet = false;
  int threads = 1, hash = 16, maxply = 400, movestogo = 0;
  unsigned seed = 1;
  long nodes = 0;  // > 0: fixed nodes per move instead of clocks
  int depth = 0;   // > 0: fixed depth per move instead of clocks
  std::string pgn;
  std::string fens, tables;
  int book_plies = 4;
  int balance = 0;  // 0: openings are not checked
  bool fresh = false;
  int resign = 0;

  bool no_clock() const { return nodes > 0 || depth > 0; }
};

enum Result { WHITE_WINS, BLACK_WINS, DRAW, FAULT };

struct Stats {
  int results[4] = {0, 0, 0, 0};
  int first_wins = 0, first_losses = 0;  // from the view of engines[0]
  int moves = 0;
  double least_left = 1e9;  // least clock left after a move, over all games
};

// One played move as the PGN shows it.
struct PlyNote {
  std::string san;
  std::string comment;
};

std::string fault;

// Score and depth of an engine's last info line, as match managers comment
// moves: pawns from the mover's view, or +M/-M with the moves to mate.
struct InfoScore {
  bool valid = false;
  bool mate = false;
  int value = 0;  // centipawns, or moves to mate
  int depth = 0;
};

InfoScore parse_info(const std::string& line) {
  InfoScore s;
  const char* t = line.c_str();
  if (const char* d = std::strstr(t, " depth ")) s.depth = std::atoi(d + 7);
  if (const char* c = std::strstr(t, " score cp ")) {
    s.valid = true;
    s.value = std::atoi(c + 10);
  } else if (const char* m = std::strstr(t, " score mate ")) {
    s.valid = true;
    s.mate = true;
    s.value = std::atoi(m + 12);
  }
  return s;
}

std::string score_comment(const InfoScore& s, double seconds) {
  char b[64];
  if (!s.valid) std::snprintf(b, sizeof b, "%.3fs", seconds);
  else if (s.mate)
    std::snprintf(b, sizeof b, "%sM%d/%d %.3fs", s.value > 0 ? "+" : "-", std::abs(s.value), s.depth, seconds);
  else std::snprintf(b, sizeof b, "%+.2f/%d %.3fs", s.value / 100.0, s.depth, seconds);
  return b;
}

// Centipawns for adjudication; mates count as large.
int score_cp(const InfoScore& s) {
  constexpr int MATE_CP = 30000;
  if (!s.valid) return 0;
  if (s.mate) return s.value > 0 ? MATE_CP : -MATE_CP;
  return s.value;
}

std::string san_of(Position* pos, Move m) {
  char coord[MOVE_TEXT_SIZE], san[MOVE_TEXT_SIZE], by_file[MOVE_TEXT_SIZE], by_rank[MOVE_TEXT_SIZE];
  move_to_san(pos, m, coord, san, by_file, by_rank);
  return san;
}

// One game; engines[0] plays White.
Result play_game(Engine* engines[2], const Options& opt, ThreadData* game, const std::string& start_fen,
                 const std::vector<std::string>& opening, Stats* stats, std::vector<PlyNote>* notes,
                 bool* adjudicated) {
  Position* pos = &game->pos;
  set_from_fen(pos, start_fen.c_str());
  const std::string position_cmd = start_fen == START_FEN ? "position startpos" : "position fen " + start_fen;
  notes->clear();
  *adjudicated = false;
  std::string moves;
  Move legal[256];
  for (auto& mv : opening) {
    int n = legal_moves(pos, legal);
    for (int i = 0; i < n; i++) {
      char t[8];
      move_text(legal[i], t);
      if (mv == t) {
        notes->push_back({san_of(pos, legal[i]), "book"});
        game_make_move(pos, legal[i]);
        moves += " " + mv;
        break;
      }
    }
  }
  double clock[2] = {opt.tc, opt.tc};
  int to_go[2] = {opt.movestogo, opt.movestogo};
  std::string ponder_guess[2];  // the move an engine ponders on, empty when not
                                // pondering
  int agree = 0;                // plies in a row the resign threshold held
  int leader = -1;              // the side ahead in that run
  for (int e = 0; e < 2; e++) {
    engines[e]->send("ucinewgame");
    engines[e]->send("isready");
    if (!engines[e]->wait_for("readyok", nullptr, 10)) {
      fault = "no readyok after ucinewgame";
      return FAULT;
    }
  }
  for (int ply = 0;; ply++) {
    int n = legal_moves(pos, legal);
    int side = pos->side;
    if (n == 0) {
      bool in_check = is_attacked(pos, pos->king_sq[side], side ^ 1);
      return in_check ? (side == WHITE ? BLACK_WINS : WHITE_WINS) : DRAW;
    }
    // Fifty moves without capture or pawn move are adjudicated at once, as GUIs
    // do.
    if (pos->fifty >= 100 || is_draw(pos, 0) || bare_material(pos) || ply >= opt.maxply) return DRAW;

    Engine* eng = engines[side];
    char go[256];
    auto go_clocks = [&](const char* prefix) {
      if (opt.nodes > 0) {
        std::snprintf(go, sizeof go, "%snodes %ld", prefix, opt.nodes);
        return;
      }
      if (opt.depth > 0) {
        std::snprintf(go, sizeof go, "%sdepth %d", prefix, opt.depth);
        return;
      }
      int w = std::snprintf(go, sizeof go, "%swtime %d btime %d winc %d binc %d", prefix, int(clock[0] * 1000),
                            int(clock[1] * 1000), int(opt.inc * 1000), int(opt.inc * 1000));
      if (opt.movestogo > 0) std::snprintf(go + w, sizeof go - size_t(w), " movestogo %d", to_go[side]);
    };
    go_clocks("");
    double start;
    std::string last_move = moves.empty() ? "" : moves.substr(moves.rfind(' ') + 1);
    bool hit = !ponder_guess[side].empty() && ponder_guess[side] == last_move;
    if (hit) {
      start = now();
      eng->send("ponderhit");
    } else {
      if (!ponder_guess[side].empty()) {
        // Ponder miss: the search must answer "stop" with a bestmove, which is
        // dropped.
        eng->send("stop");
        if (!eng->wait_for("bestmove", nullptr, 5)) {
          fault = "no bestmove after stop of a ponder search";
          return FAULT;
        }
      }
      eng->send(position_cmd + (moves.empty() ? std::string() : " moves" + moves));
      start = now();
      eng->send(std::string("go ") + go);
    }
    ponder_guess[side].clear();
    std::string line;
    eng->last_info.clear();
    // A hang shows as no reply long after the clock has run out.
    constexpr double NODES_MOVE_TIMEOUT = 60;
    if (!eng->wait_for("bestmove", &line, opt.no_clock() ? NODES_MOVE_TIMEOUT : clock[side] + 5)) {
      fault = "no bestmove (hang or crash)";
      return FAULT;
    }
    double used = now() - start;
    if (!opt.no_clock()) {
      double before = clock[side];
      clock[side] -= used;
      if (clock[side] < 0) {
        char b[160];
        std::snprintf(b, sizeof b, "loss on time (%.3f s over: %.3f s left, %.3f s used, ply %d%s)", -clock[side],
                      before, used, ply, hit ? ", after ponderhit" : "");
        fault = b;
        return FAULT;
      }
      if (clock[side] < stats->least_left) stats->least_left = clock[side];
      clock[side] += opt.inc;
      if (opt.movestogo > 0 && --to_go[side] == 0) {
        to_go[side] = opt.movestogo;
        clock[side] += opt.tc;
      }
    }

    char best[16] = "", ponder[16] = "";
    std::sscanf(line.c_str(), "bestmove %15s ponder %15s", best, ponder);
    Move played = 0;
    for (int i = 0; i < n; i++) {
      char t[8];
      move_text(legal[i], t);
      if (std::strcmp(t, best) == 0) played = legal[i];
    }
    if (!played) {
      fault = "illegal move '" + std::string(best) + "' after" + moves;
      return FAULT;
    }
    InfoScore score = parse_info(eng->last_info);
    notes->push_back({san_of(pos, played), score_comment(score, used)});
    game_make_move(pos, played);
    moves += std::string(" ") + best;
    stats->moves++;

    if (opt.resign > 0) {
      int cp = score_cp(score);
      int ahead = cp >= opt.resign ? side : cp <= -opt.resign ? (side ^ 1) : -1;
      agree = ahead >= 0 && ahead == leader ? agree + 1 : ahead >= 0 ? 1 : 0;
      leader = ahead;
      constexpr int RESIGN_PLIES = 6;
      if (agree >= RESIGN_PLIES) {
        *adjudicated = true;
        return leader == WHITE ? WHITE_WINS : BLACK_WINS;
      }
    }

    if (opt.ponder && ponder[0]) {
      // Check the ponder move is legal in the new position, then ponder on it.
      int m = legal_moves(pos, legal);
      bool ok = false;
      for (int i = 0; i < m; i++) {
        char t[8];
        move_text(legal[i], t);
        if (std::strcmp(t, ponder) == 0) ok = true;
      }
      if (!ok) {
        fault = "illegal ponder move '" + std::string(ponder) + "'";
        return FAULT;
      }
      ponder_guess[side] = ponder;
      eng->send(position_cmd + " moves" + moves + " " + ponder);
      go_clocks("go ponder ");
      eng->send(go);
    }
  }
}

const char* result_text(Result r) { return r == WHITE_WINS ? "1-0" : r == BLACK_WINS ? "0-1" : "1/2-1/2"; }

// One game as match managers write it; lines stay short for line-based readers.
std::string pgn_game(int round, const std::string& white, const std::string& black, const std::string& start_fen,
                     Result r, bool adjudicated, const std::vector<PlyNote>& notes) {
  std::string out;
  out += "[Event \"Rilk self-play\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n";
  out += "[Round \"" + std::to_string(round) + "\"]\n";
  out += "[White \"" + white + "\"]\n[Black \"" + black + "\"]\n";
  out += std::string("[Result \"") + result_text(r) + "\"]\n";
  // A game from a set-up position: readers replay it from the FEN tag.
  const bool set_up = start_fen != START_FEN;
  if (set_up) {
    // Counters are added when the start has none.
    constexpr long FEN_FIELDS_WITHOUT_COUNTERS = 4;
    const bool counters = std::count(start_fen.begin(), start_fen.end(), ' ') >= FEN_FIELDS_WITHOUT_COUNTERS;
    out += "[SetUp \"1\"]\n[FEN \"" + start_fen + (counters ? "" : " 0 1") + "\"]\n";
  }
  const size_t black_first = set_up && start_fen.find(" b ") != std::string::npos ? 1 : 0;
  out += "[PlyCount \"" + std::to_string(notes.size()) + "\"]\n";
  out += std::string("[Termination \"") + (adjudicated ? "adjudication" : "normal") + "\"]\n\n";
  constexpr size_t LINE_WIDTH = 79;
  std::string line;
  auto put = [&](const std::string& token) {
    if (!line.empty() && line.size() + 1 + token.size() > LINE_WIDTH) {
      out += line + "\n";
      line.clear();
    }
    if (!line.empty()) line += " ";
    line += token;
  };
  for (size_t i = 0; i < notes.size(); i++) {
    const size_t ply = i + black_first;
    std::string number = ply % 2 == 0 ? std::to_string(ply / 2 + 1) + ". " : i == 0 ? "1... " : "";
    std::string token = number + notes[i].san;
    put(token + " {" + notes[i].comment + "}");
  }
  put(result_text(r));
  out += line + "\n\n";
  return out;
}

// Whole games already in a shard's file; a game cut off by a stop is dropped
// so that appending goes on after the last whole one.
int resume_pgn(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::string text;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  std::fclose(f);
  int games = 0;
  size_t keep = 0, pos = 0;
  while (pos < text.size()) {
    size_t next = text.find("\n[Event ", pos + 1);
    size_t end = next == std::string::npos ? text.size() : next + 1;
    std::string game = text.substr(pos, end - pos);
    while (!game.empty() && (game.back() == '\n' || game.back() == ' ')) game.pop_back();
    bool whole = text.compare(pos, 7, "[Event ") == 0 && end - pos >= 2 && text.compare(end - 2, 2, "\n\n") == 0 &&
                 (game.ends_with("1-0") || game.ends_with("0-1") || game.ends_with("1/2-1/2"));
    if (!whole) break;
    games++;
    keep = end;
    pos = end;
  }
  if (keep < text.size()) {
    if (truncate(path.c_str(), off_t(keep)) != 0) return -1;
    std::fprintf(stderr, "%s: dropped %zu bytes of a cut game\n", path.c_str(), text.size() - keep);
  }
  return games;
}

// A short search by `eng` of the position after `opening`, from the side to
// move's view.
bool probe_score(Engine* eng, const std::vector<std::string>& opening, int* cp) {
  constexpr int PROBE_NODES = 4000;
  std::string moves;
  for (auto& m : opening) moves += " " + m;
  eng->send("ucinewgame");
  eng->send("position startpos" + (moves.empty() ? std::string() : " moves" + moves));
  eng->last_info.clear();
  eng->send("go nodes " + std::to_string(PROBE_NODES));
  if (!eng->wait_for("bestmove", nullptr, 30)) return false;
  *cp = score_cp(parse_info(eng->last_info));
  return true;
}

// The starting positions of a file, each checked to be one the engine accepts.
bool read_fens(const std::string& path, ThreadData* game, std::vector<std::string>* out) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  char line[512];
  while (std::fgets(line, sizeof line, f)) {
    std::string s = line;
    s = s.substr(0, s.find('#'));
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    if (s.empty()) continue;
    if (set_from_fen(&game->pos, s.c_str()) != 0 || position_unsound_reason(&game->pos)) {
      std::fprintf(stderr, "not a playable position: %s\n", s.c_str());
      std::fclose(f);
      return false;
    }
    out->push_back(s);
  }
  std::fclose(f);
  return !out->empty();
}

// Random legal plies from the start position; the caller's generator decides.
std::vector<std::string> random_walk(ThreadData* game, std::mt19937* rng, int plies) {
  std::vector<std::string> opening;
  set_from_fen(&game->pos, START_FEN);
  Move legal[256];
  for (int p = 0; p < plies; p++) {
    int n = legal_moves(&game->pos, legal);
    if (n == 0) break;
    Move m = legal[(*rng)() % unsigned(n)];
    char t[8];
    move_text(m, t);
    opening.push_back(t);
    game_make_move(&game->pos, m);
  }
  return opening;
}

// Elo difference for a score fraction, and the 95% interval from the per-game
// spread of wins, losses and draws.
void print_elo(int wins, int losses, int draws) {
  int n = wins + losses + draws;
  if (n == 0) return;
  double s = (wins + 0.5 * draws) / n;
  auto elo = [](double x) {
    x = std::min(std::max(x, 1e-6), 1 - 1e-6);
    return -400.0 * std::log10(1.0 / x - 1.0);
  };
  double var = (wins * (1 - s) * (1 - s) + losses * s * s + draws * (0.5 - s) * (0.5 - s)) / n;
  double margin = 1.959964 * std::sqrt(var / n);
  double lo = elo(s - margin), hi = elo(s + margin), mid = elo(s);
  std::printf("Elo %+.1f +/- %.1f (95%%: %+.1f .. %+.1f), score %.1f%% over %d games\n", mid, (hi - lo) / 2, lo, hi,
              100 * s, n);
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    auto next = [&](void) -> const char* { return i + 1 < argc ? argv[++i] : "0"; };
    if (a == "-games") opt.games = std::atoi(next());
    else if (a == "-tc") opt.tc = std::atof(next());
    else if (a == "-inc") opt.inc = std::atof(next());
    else if (a == "-ponder") opt.ponder = true;
    else if (a == "-quiet") opt.quiet = true;
    else if (a == "-threads") opt.threads = std::atoi(next());
    else if (a == "-hash") opt.hash = std::atoi(next());
    else if (a == "-seed") opt.seed = unsigned(std::atoi(next()));
    else if (a == "-maxply") opt.maxply = std::atoi(next());
    else if (a == "-movestogo") opt.movestogo = std::atoi(next());
    else if (a == "-engine2") opt.engine2 = next();
    else if (a == "-fens") opt.fens = next();
    else if (a == "-tables") opt.tables = next();
    else if (a == "-arg1") opt.own_args[0].push_back(next());
    else if (a == "-arg2") opt.own_args[1].push_back(next());
    else if (a == "-opt1") opt.own_options[0].push_back(next());
    else if (a == "-opt2") opt.own_options[1].push_back(next());
    else if (a == "-nodes") opt.nodes = std::atol(next());
    else if (a == "-depth") opt.depth = std::atoi(next());
    else if (a == "-pgn") opt.pgn = next();
    else if (a == "-book_plies") opt.book_plies = std::atoi(next());
    else if (a == "-balance") opt.balance = std::atoi(next());
    else if (a == "-fresh") opt.fresh = true;
    else if (a == "-resign") opt.resign = std::atoi(next());
    else if (a == "--") {
      for (i++; i < argc; i++) opt.engine_args.push_back(argv[i]);
    } else opt.engine = a;
  }
  if (opt.engine.empty()) {
    std::fprintf(stderr,
                 "usage: rilk_match ENGINE [-games N] [-tc S] [-inc S] "
                 "[-movestogo N] [-ponder] [-engine2 PATH] "
                 "[-arg1 A] [-arg2 A] [-opt1 N=V] [-opt2 N=V] [-nodes N] [-depth N] [-pgn FILE] "
                 "[-book_plies N] [-balance CP] [-fresh] [-resign CP] "
                 "[-- engine args]\n");
    return 2;
  }
  if (opt.ponder && opt.no_clock()) {
    std::fprintf(stderr, "-ponder needs a clock: not with -nodes or -depth\n");
    return 2;
  }
  ignore_broken_pipe();
  init_board_tables();
  generate_zobrist();
  ThreadData* game = alloc_thread_data(GAME_THREAD_INDEX);

  int first_game = 0;
  if (!opt.pgn.empty()) {
    first_game = resume_pgn(opt.pgn);
    if (first_game < 0) {
      std::fprintf(stderr, "cannot repair %s\n", opt.pgn.c_str());
      return 1;
    }
    if (first_game > 0) std::printf("%s: %d games there, going on\n", opt.pgn.c_str(), first_game);
  }
  FILE* pgn = opt.pgn.empty() ? nullptr : std::fopen(opt.pgn.c_str(), "ab");
  if (!opt.pgn.empty() && !pgn) {
    std::fprintf(stderr, "cannot open %s\n", opt.pgn.c_str());
    return 1;
  }

  Engine engines[2];
  auto path_of = [&](int e) { return e == 1 && !opt.engine2.empty() ? opt.engine2 : opt.engine; };
  auto args_of = [&](int e) {
    std::vector<std::string> args = opt.engine_args;
    args.insert(args.end(), opt.own_args[e].begin(), opt.own_args[e].end());
    return args;
  };
  auto name_of = [&](int e) {
    std::string name = path_of(e);
    for (auto& a : args_of(e)) name += " " + a;
    for (auto& o : opt.own_options[e]) name += " " + o;
    return name;
  };
  bool two_engines = name_of(0) != name_of(1);
  auto launch = [&](int e) {
    if (!engines[e].start(path_of(e), args_of(e))) return false;
    engines[e].send("uci");
    if (!engines[e].wait_for("uciok", nullptr, 20)) return false;
    engines[e].send("setoption name Hash value " + std::to_string(opt.hash));
    engines[e].send("setoption name Threads value " + std::to_string(opt.threads));
    engines[e].send(std::string("setoption name Ponder value ") + (opt.ponder ? "true" : "false"));
    if (!opt.tables.empty()) engines[e].send("setoption name SyzygyPath value " + opt.tables);
    for (auto& o : opt.own_options[e]) {
      size_t eq = o.find('=');
      if (eq == std::string::npos) return false;
      engines[e].send("setoption name " + o.substr(0, eq) + " value " + o.substr(eq + 1));
    }
    engines[e].send("isready");
    return engines[e].wait_for("readyok", nullptr, 20);
  };
  for (int e = 0; e < 2; e++) {
    if (!launch(e)) {
      std::fprintf(stderr, "engine %d (%s): cannot start or no uciok\n", e, path_of(e).c_str());
      return 1;
    }
  }

  std::vector<std::string> starts;
  if (!opt.fens.empty() && !read_fens(opt.fens, game, &starts)) return 1;
  // Which side the tables say wins each start (-1: none, or not in the tables).
  std::vector<int> winner(starts.size(), -1);
  TablebaseState tables;
  if (!opt.tables.empty()) {
    TbInitReport report = load_tablebases(tables, opt.tables.c_str());
    std::printf("tables: %d found\n", report.found);
    for (size_t i = 0; i < starts.size(); i++) {
      set_from_fen(&game->pos, starts[i].c_str());
      int w = tb_probe_wdl(tables, &game->pos);
      if (w == WDL_WIN) winner[i] = game->pos.side;
      if (w == WDL_LOSS) winner[i] = game->pos.side ^ 1;
    }
  }
  int won_starts = 0, converted = 0;

  Stats stats;
  int faults = 0;
  std::vector<std::string> opening;
  std::vector<PlyNote> notes;
  double started = now();
  for (int g = first_game; g < opt.games; g++) {
    int opening_index = opt.fresh ? g : g / 2;
    std::string start_fen = START_FEN;
    int start_winner = -1;
    if (!starts.empty()) {
      size_t k = size_t(g / 2) % starts.size();
      start_fen = starts[k];
      start_winner = winner[k];
      opening.clear();
    } else if (opt.fresh || g % 2 == 0 || g == first_game) {
      // Each opening follows from the seed and its number alone, so a resumed
      // shard plays the same games it would have played.
      std::seed_seq seq{opt.seed, unsigned(opening_index)};
      std::mt19937 rng(seq);
      constexpr int BALANCE_TRIES = 20;
      for (int t = 0; t < BALANCE_TRIES; t++) {
        int plies = opt.book_plies + (opt.fresh ? int(rng() % 2) : 0);
        opening = random_walk(game, &rng, plies);
        int cp = 0;
        if (opt.balance <= 0 || (probe_score(&engines[0], opening, &cp) && std::abs(cp) <= opt.balance)) break;
      }
    }
    Engine* order[2] = {&engines[g % 2], &engines[1 - g % 2]};
    fault.clear();
    bool adjudicated = false;
    Result r = play_game(order, opt, game, start_fen, opening, &stats, &notes, &adjudicated);
    if (start_winner >= 0) {
      won_starts++;
      if ((start_winner == WHITE && r == WHITE_WINS) || (start_winner == BLACK && r == BLACK_WINS)) converted++;
    }
    stats.results[r]++;
    // engines[0] had White in even games.
    if (r == WHITE_WINS) (g % 2 == 0 ? stats.first_wins : stats.first_losses)++;
    if (r == BLACK_WINS) (g % 2 == 0 ? stats.first_losses : stats.first_wins)++;
    if (r == FAULT) {
      faults++;
      std::printf("game %d: FAULT: %s\n", g + 1, fault.c_str());
      // Restart both engines so one fault does not spoil the rest.
      for (int e = 0; e < 2; e++) {
        engines[e].stop();
        engines[e] = Engine();
        launch(e);
      }
    } else {
      if (pgn) {
        std::string text = pgn_game(g + 1, name_of(g % 2), name_of(1 - g % 2), start_fen, r, adjudicated, notes);
        // One write per game and a flush: a stop leaves whole games behind.
        std::fwrite(text.data(), 1, text.size(), pgn);
        std::fflush(pgn);
      }
      if (!opt.quiet) std::printf("game %d: %s\n", g + 1, result_text(r));
    }
    constexpr int PROGRESS_EVERY = 10;
    int played = g + 1 - first_game;
    if (pgn && played % PROGRESS_EVERY == 0) {
      double minutes = (now() - started) / 60;
      std::printf(
          "progress: game %d of %d, %.1f games/min, white wins %d, "
          "black wins %d, draws %d, faults %d\n",
          g + 1, opt.games, played / (minutes > 0 ? minutes : 1), stats.results[WHITE_WINS],
          stats.results[BLACK_WINS], stats.results[DRAW], faults);
    }
    std::fflush(stdout);
  }
  for (auto& e : engines) e.stop();
  if (pgn) std::fclose(pgn);
  int played = opt.games > first_game ? opt.games - first_game : 0;
  std::printf(
      "games %d: white wins %d, black wins %d, draws %d, faults %d, "
      "moves %d, least time left %.3f s\n",
      played, stats.results[WHITE_WINS], stats.results[BLACK_WINS], stats.results[DRAW], faults, stats.moves,
      stats.moves && !opt.no_clock() ? stats.least_left : 0.0);
  if (!opt.tables.empty()) std::printf("table wins at the start %d, converted %d\n", won_starts, converted);
  if (two_engines) {
    std::printf("%s against %s: wins %d, losses %d, draws %d\n", name_of(0).c_str(), name_of(1).c_str(),
                stats.first_wins, stats.first_losses, stats.results[DRAW]);
    print_elo(stats.first_wins, stats.first_losses, stats.results[DRAW]);
  }
  free_thread_data(game);
  return faults ? 1 : 0;
}
