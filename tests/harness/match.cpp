// Self-play match harness: two engine processes over pipes, every move checked
// for legality, clocks kept by the harness, games ended by mate, stalemate,
// repetition, fifty moves, bare kings or a move cap.
//
//   rilk_match ENGINE [-games N] [-tc SECONDS] [-inc SECONDS] [-movestogo N]
//              [-ponder] [-threads N] [-hash MB] [-seed S] [-maxply N] [-quiet]
//              [-engine2 PATH] [-fens FILE] [-tables DIR] [-- engine args]
// With -fens the games start from the file's positions (one FEN a line, '#'
// starts a comment), each played once with either engine as White, instead
// of random four-ply openings. With -tables the engines get SyzygyPath DIR,
// and the summary counts the starts the tables call won and how many of
// those games the winning side won.
// With -engine2 the second engine runs that binary (same arguments) and the
// summary also gives the score of ENGINE against it. With -movestogo N each
// side gets -tc seconds added after every N moves and "go" carries
// "movestogo". The summary gives the least time any engine had left on its
// clock when its bestmove arrived.
// Exit code 0 when every game ended regularly, 1 on any fault (illegal move,
// crash, hang, loss on time, malformed reply).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "search/tb_hooks.h"
#include "tablebase/tablebase.h"
#include "search/records.h"

namespace {

double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Engine {
  pid_t pid = -1;
  int to = -1, from = -1;
  std::string buffer;
  std::string name;

  bool start(const std::string& path, const std::vector<std::string>& args) {
    int in_pipe[2], out_pipe[2];
    if (pipe(in_pipe) || pipe(out_pipe)) return false;
    pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      dup2(in_pipe[0], 0);
      dup2(out_pipe[1], 1);
      int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) dup2(devnull, 2);
      close(in_pipe[1]);
      close(out_pipe[0]);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(path.c_str()));
      for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(path.c_str(), argv.data());
      _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    to = in_pipe[1];
    from = out_pipe[0];
    return true;
  }

  bool send(const std::string& line) {
    std::string l = line + "\n";
    return write(to, l.data(), l.size()) == ssize_t(l.size());
  }

  // Next line within `timeout` seconds; false on timeout or end of output.
  bool read_line(std::string* out, double timeout) {
    double deadline = now() + timeout;
    while (true) {
      size_t nl = buffer.find('\n');
      if (nl != std::string::npos) {
        *out = buffer.substr(0, nl);
        buffer.erase(0, nl + 1);
        if (!out->empty() && out->back() == '\r') out->pop_back();
        return true;
      }
      double left = deadline - now();
      if (left <= 0) return false;
      pollfd p{from, POLLIN, 0};
      int r = poll(&p, 1, int(left * 1000) + 1);
      if (r <= 0) continue;
      char chunk[4096];
      ssize_t n = read(from, chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer.append(chunk, size_t(n));
    }
  }

  // Reads until a line starting with `prefix`; stores it.
  bool wait_for(const std::string& prefix, std::string* line, double timeout) {
    double deadline = now() + timeout;
    std::string l;
    while (read_line(&l, deadline - now())) {
      if (l.compare(0, prefix.size(), prefix) == 0) {
        if (line) *line = l;
        return true;
      }
    }
    return false;
  }

  void stop() {
    if (pid <= 0) return;
    send("quit");
    for (int i = 0; i < 200; i++) {
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        break;
      }
      usleep(10000);
    }
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    close(to);
    close(from);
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
  int games = 2;
  double tc = 10, inc = 0.1;
  bool ponder = false, quiet = false;
  int threads = 1, hash = 16, maxply = 400, movestogo = 0;
  unsigned seed = 1;
  std::string fens, tables;
};

enum Result { WHITE_WINS, BLACK_WINS, DRAW, FAULT };

struct Stats {
  int results[4] = {0, 0, 0, 0};
  int first_wins = 0, first_losses = 0;  // from the view of engines[0]
  int moves = 0;
  double least_left = 1e9;  // least clock left after a move, over all games
};

std::string fault;

// One game; engines[0] plays White.
Result play_game(Engine* engines[2], const Options& opt, ThreadData* game, const std::string& start_fen,
                 const std::vector<std::string>& opening, Stats* stats) {
  Position* pos = &game->pos;
  set_from_fen(pos, start_fen.c_str());
  const std::string position_cmd = start_fen == START_FEN ? "position startpos" : "position fen " + start_fen;
  std::string moves;
  Move legal[256];
  for (auto& mv : opening) {
    int n = legal_moves(pos, legal);
    for (int i = 0; i < n; i++) {
      char t[8];
      move_text(legal[i], t);
      if (mv == t) {
        game_make_move(pos, legal[i]);
        moves += " " + mv;
        break;
      }
    }
  }
  double clock[2] = {opt.tc, opt.tc};
  int to_go[2] = {opt.movestogo, opt.movestogo};
  std::string ponder_guess[2];  // the move an engine ponders on, empty when not pondering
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
    // Fifty moves without capture or pawn move are adjudicated at once, as GUIs do.
    if (pos->fifty >= 100 || is_draw(pos, 0) || bare_material(pos) || ply >= opt.maxply) return DRAW;

    Engine* eng = engines[side];
    char go[256];
    auto go_clocks = [&](const char* prefix) {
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
        // Ponder miss: the search must answer "stop" with a bestmove, which is dropped.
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
    // A hang shows as no reply long after the clock has run out.
    if (!eng->wait_for("bestmove", &line, clock[side] + 5)) {
      fault = "no bestmove (hang or crash)";
      return FAULT;
    }
    double used = now() - start;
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
    game_make_move(pos, played);
    moves += std::string(" ") + best;
    stats->moves++;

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

}  // namespace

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
    else if (a == "--") {
      for (i++; i < argc; i++) opt.engine_args.push_back(argv[i]);
    } else opt.engine = a;
  }
  if (opt.engine.empty()) {
    std::fprintf(stderr,
                 "usage: rilk_match ENGINE [-games N] [-tc S] [-inc S] [-movestogo N] [-ponder] [-- engine args]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  init_board_tables();
  generate_zobrist();
  ThreadData* game = alloc_thread_data(GAME_THREAD_INDEX);

  Engine engines[2];
  auto path_of = [&](int e) { return e == 1 && !opt.engine2.empty() ? opt.engine2 : opt.engine; };
  for (int e = 0; e < 2; e++) {
    if (!engines[e].start(path_of(e), opt.engine_args)) {
      std::fprintf(stderr, "cannot start %s\n", path_of(e).c_str());
      return 1;
    }
    engines[e].send("uci");
    if (!engines[e].wait_for("uciok", nullptr, 20)) {
      std::fprintf(stderr, "engine %d: no uciok\n", e);
      return 1;
    }
    engines[e].send("setoption name Hash value " + std::to_string(opt.hash));
    engines[e].send("setoption name Threads value " + std::to_string(opt.threads));
    engines[e].send(std::string("setoption name Ponder value ") + (opt.ponder ? "true" : "false"));
    if (!opt.tables.empty()) engines[e].send("setoption name SyzygyPath value " + opt.tables);
  }

  std::vector<std::string> starts;
  if (!opt.fens.empty() && !read_fens(opt.fens, game, &starts)) return 1;
  // Which side the tables say wins each start (-1: none, or not in the tables).
  std::vector<int> winner(starts.size(), -1);
  if (!opt.tables.empty()) {
    TbInitReport report = tb_init(opt.tables.c_str());
    std::printf("tables: %d found\n", report.found);
    for (size_t i = 0; i < starts.size(); i++) {
      set_from_fen(&game->pos, starts[i].c_str());
      int w = search_tb_probe(&game->pos, 100);
      if (w == WDL_WIN) winner[i] = game->pos.side;
      if (w == WDL_LOSS) winner[i] = game->pos.side ^ 1;
    }
  }
  int won_starts = 0, converted = 0;

  std::mt19937 rng(opt.seed);
  Stats stats;
  int faults = 0;
  std::vector<std::string> opening;
  for (int g = 0; g < opt.games; g++) {
    std::string start_fen = START_FEN;
    int start_winner = -1;
    if (!starts.empty()) {
      size_t k = size_t(g / 2) % starts.size();
      start_fen = starts[k];
      start_winner = winner[k];
      opening.clear();
    } else if (g % 2 == 0) {
      // A fresh random opening of four plies, played once with each colour.
      opening.clear();
      set_from_fen(&game->pos, START_FEN);
      Move legal[256];
      for (int p = 0; p < 4; p++) {
        int n = legal_moves(&game->pos, legal);
        Move m = legal[rng() % unsigned(n)];
        char t[8];
        move_text(m, t);
        opening.push_back(t);
        game_make_move(&game->pos, m);
      }
    }
    Engine* order[2] = {&engines[g % 2], &engines[1 - g % 2]};
    fault.clear();
    Result r = play_game(order, opt, game, start_fen, opening, &stats);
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
        engines[e].start(path_of(e), opt.engine_args);
        engines[e].send("uci");
        engines[e].wait_for("uciok", nullptr, 20);
        engines[e].send("setoption name Hash value " + std::to_string(opt.hash));
        engines[e].send("setoption name Threads value " + std::to_string(opt.threads));
        engines[e].send(std::string("setoption name Ponder value ") + (opt.ponder ? "true" : "false"));
        if (!opt.tables.empty()) engines[e].send("setoption name SyzygyPath value " + opt.tables);
      }
    } else if (!opt.quiet) {
      std::printf("game %d: %s\n", g + 1, r == WHITE_WINS ? "1-0" : r == BLACK_WINS ? "0-1" : "1/2-1/2");
    }
    std::fflush(stdout);
  }
  for (auto& e : engines) e.stop();
  std::printf("games %d: white wins %d, black wins %d, draws %d, faults %d, moves %d, least time left %.3f s\n",
              opt.games, stats.results[WHITE_WINS], stats.results[BLACK_WINS], stats.results[DRAW], faults,
              stats.moves, stats.moves ? stats.least_left : 0.0);
  if (!opt.tables.empty()) std::printf("table wins at the start %d, converted %d\n", won_starts, converted);
  if (!opt.engine2.empty())
    std::printf("%s against %s: wins %d, losses %d, draws %d\n", opt.engine.c_str(), opt.engine2.c_str(),
                stats.first_wins, stats.first_losses, stats.results[DRAW]);
  free_thread_data(game);
  return faults ? 1 : 0;
}
