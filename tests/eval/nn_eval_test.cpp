// The network evaluation: difference-updated first layer against a pass from
// scratch over real games, network choice, conversion, caches and contempt.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/nn_eval.h"
#include "eval/nn_inputs.h"
#include "nn_test_support.h"
#include "search/records.h"
#include "test_support.h"

namespace {

struct Game {
  std::string fen;
  std::vector<std::string> moves;
};

std::vector<Game> read_games(const std::string& path) {
  std::ifstream in(path);
  std::vector<Game> games;
  std::string line;
  Game g{START_FEN, {}};
  bool in_moves = false;
  while (std::getline(in, line)) {
    if (line.rfind("[Event ", 0) == 0) {
      if (in_moves) games.push_back(g);
      g = Game{START_FEN, {}};
      in_moves = false;
    }
    if (line.rfind("[FEN \"", 0) == 0) g.fen = line.substr(6, line.rfind('"') - 6);
    if (line.empty() || line[0] == '[') continue;
    in_moves = true;
    // Drop comments, then keep the move words.
    std::string text;
    int depth = 0;
    for (char c : line) {
      if (c == '{') depth++;
      if (depth == 0) text += c;
      if (c == '}') depth--;
    }
    std::istringstream words(text);
    std::string w;
    while (words >> w) {
      if (std::isdigit(static_cast<unsigned char>(w[0]))) continue;  // move numbers and results
      while (!w.empty() && std::strchr("+#!?", w.back())) w.pop_back();
      if (!w.empty() && w != "*") g.moves.push_back(w);
    }
  }
  if (in_moves) games.push_back(g);
  return games;
}

std::vector<Move> legal_moves(Position* pos) {
  gen_all_moves(pos);
  BoardBlock* td = pos->thread;
  std::vector<Move> out;
  for (MoveEntry* e = td->plies[td->ply].list_begin; e->move != MOVE_END; e++)
    if (e->move && is_legal(pos, pos->side, e->move)) out.push_back(e->move);
  return out;
}

Move find_san(Position* pos, const std::string& word) {
  Move found = 0;
  int matches = 0;
  for (Move m : legal_moves(pos)) {
    char coord[MOVE_TEXT_SIZE], san[MOVE_TEXT_SIZE], by_file[MOVE_TEXT_SIZE], by_rank[MOVE_TEXT_SIZE];
    move_to_san(pos, m, coord, san, by_file, by_rank);
    auto bare = [](std::string t) {
      while (!t.empty() && std::strchr("+#", t.back())) t.pop_back();
      return t;
    };
    if (word == bare(san) || word == bare(by_file) || word == bare(by_rank)) {
      found = m;
      matches++;
    }
  }
  return matches == 1 ? found : 0;
}

enum MoveKind { CAPTURE, PROMOTION, CASTLING, EN_PASSANT, KING_CROSSES_WINGS, NULL_MOVE, TAKE_BACK, KIND_COUNT };

struct Walk {
  ThreadData* td;
  std::mt19937 rng{20261218};
  int kinds[KIND_COUNT] = {};
  long evaluations = 0, differences = 0, cache_hits = 0, game_positions = 0;
  double worst_sum_error = 0;
  int worst_score_error = 0;

  // Evaluates and checks both slots against a from-scratch pass of their lists.
  void check() {
    Position* pos = &td->pos;
    float u;
    const Network* net = nn_choose_network(pos, &u);
    int16_t list[NN_MAX_INPUTS];
    int count = nn_inputs(pos, net->piece_inputs, list);
    const FeatureSlot& slot = td->eval.nn.slots[pos->side];
    bool diff = td->eval.nn.ready && td->ply >= slot.ply && count > 6 && slot.count > 6 && slot.network_id == net->id;
    uint64_t hits = td->eval_cache_hits;
    int v = evaluate_nn(td, 0);
    evaluations++;
    if (td->eval_cache_hits != hits) {
      cache_hits++;
      return;
    }
    if (diff) differences++;
    EXPECT_EQ(slot.count, count);
    EXPECT_TRUE(std::equal(list, list + count, slot.list));
    for (const FeatureSlot& s : td->eval.nn.slots) {
      if (s.network_id == 0) continue;
      const Network* owner = s.network_id == nn_networks.nets[0].id ? &nn_networks.nets[0] : &nn_networks.nets[1];
      float scratch[NN_MAX_HIDDEN1];
      nn_first_layer_full(owner, s.list, s.count, scratch);
      for (int j = 0; j < owner->hidden1; j++)
        worst_sum_error = std::max(worst_sum_error, double(std::fabs(scratch[j] - s.sums[j])));
    }
    worst_score_error = std::max(worst_score_error, std::abs(v - nn_static_score(pos)));
  }

  void classify(const Position* pos, Move m) {
    int from = move_from(m), to = move_to(m), mover = piece_type(pos->board[from]);
    if (pos->board[to]) kinds[CAPTURE]++;
    if (is_promotion(m)) kinds[PROMOTION]++;
    if (mover == KING && std::abs(to - from) == 2) kinds[CASTLING]++;
    if (mover == PAWN && to == pos->ep_square) kinds[EN_PASSANT]++;
    if (mover == KING && (square_file(from) <= 3) != (square_file(to) <= 3)) kinds[KING_CROSSES_WINGS]++;
  }

  // A small tree below the position: special moves first, then random ones,
  // a null move, and an evaluation after every take-back.
  void explore(int depth) {
    check();
    if (depth == 0) return;
    Position* pos = &td->pos;
    std::vector<Move> moves = legal_moves(pos);
    std::shuffle(moves.begin(), moves.end(), rng);
    std::stable_partition(moves.begin(), moves.end(), [&](Move m) {
      int from = move_from(m), to = move_to(m), mover = piece_type(pos->board[from]);
      return is_promotion(m) || (mover == PAWN && to == pos->ep_square) || mover == KING || pos->board[to];
    });
    if (moves.size() > 3) moves.resize(3);
    for (Move m : moves) {
      classify(pos, m);
      make_move(pos, m);
      explore(depth - 1);
      unmake_move(pos);
      kinds[TAKE_BACK]++;
      check();
    }
    if (!is_attacked(pos, pos->king_sq[pos->side], pos->side ^ 1) && depth >= 2) {
      kinds[NULL_MOVE]++;
      make_null(pos);
      explore(depth - 1);
      unmake_null(pos);
      check();
    }
  }

  void walk_game(const Game& g) {
    ASSERT_EQ(set_from_fen(&td->pos, g.fen.c_str()), 0) << g.fen;
    for (const std::string& word : g.moves) {
      game_positions++;
      explore(2);
      Move m = find_san(&td->pos, word);
      if (!m) {
        char fen[128];
        write_fen(&td->pos, fen, 0);
        ADD_FAILURE() << "move " << word << " not found in " << fen << " after " << game_positions;
        break;
      }
      classify(&td->pos, m);
      if (!game_make_move(&td->pos, m)) break;
    }
  }
};

// Positions rich in the rarer moves, walked the same way.
const char* const SPECIAL_FENS[] = {
    "r3k2r/pPppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPpP/R3K2R w KQkq -",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6",
    "8/2P3k1/8/3K4/8/8/5p2/8 b - -",
    "4k3/1P6/8/8/8/8/6p1/4K3 w - -",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -",
    "8/8/3k4/8/8/4K3/8/8 w - -",
};

struct ExactnessCase {
  const char* what;
  std::vector<NetHeader> headers;
};

TEST(NnEval, DifferenceUpdatesEqualAPassFromScratchOverRealGames) {
  std::vector<Game> games = read_games(std::string(RILK_SHARED_DIR) + "/pgn/fastchess-sample.pgn");
  ASSERT_GE(games.size(), 20u);
  const ExactnessCase cases[] = {
      {"896 inputs, two outputs", {net_header(896, 42, 32, 32, 2)}},
      {"split-wing blocks, one output", {net_header(1792, 64, 68, 8, 1)}},
      {"two networks", {net_header(896, 42, 16, 8, 2), net_header(896, 42, 8, 4, 2)}},
  };
  for (const ExactnessCase& c : cases) {
    SCOPED_TRACE(c.what);
    LoadedNetworks nets(c.headers, 21);
    TestBlock b;  // its options: no contempt, no variation
    Walk walk{b.td};
    for (const Game& g : games) walk.walk_game(g);
    for (const char* fen : SPECIAL_FENS) {
      ASSERT_EQ(set_from_fen(b.pos(), fen), 0) << fen;
      walk.explore(3);
    }
    EXPECT_GT(walk.game_positions, 1500);
    EXPECT_GT(walk.evaluations, 20000);
    // Most evaluations that are not cache hits go by difference, as in a search.
    EXPECT_GT(walk.differences, (walk.evaluations - walk.cache_hits) / 2);
    for (int k = 0; k < KIND_COUNT; k++) EXPECT_GT(walk.kinds[k], 0) << "move kind " << k;
    EXPECT_LT(walk.worst_sum_error, 1e-4);
    // The sums differ only in rounding: the truncated score by one at most.
    EXPECT_LE(walk.worst_score_error, 1);
  }
}

}  // namespace
