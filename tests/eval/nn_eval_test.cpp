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
#include "hce_test_support.h"
#include "nn_test_support.h"
#include "search/records.h"
#include "test_support.h"

namespace {

// Plays recorded games and special positions through make, unmake and null moves, and after each
// step compares evaluate_nn with values computed from scratch. read_games turns the text into move
// words, find_san resolves each word on the current board, and Walk searches a small tree around
// each game position while it gathers counts and worst errors. The later tests use single
// positions to pin down the cache, network choice, score scaling and options. The evaluation
// slots, cache and counters live in the thread block and carry over from one call to the next, so
// the order of calls within a test matters.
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
      // A game is stored when the next one begins, and only if move text was seen, so the first
      // header does not push an empty game. The last game has no successor and is stored after the
      // loop.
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
      // The depth rises before the character is kept or dropped and falls only afterwards, so both
      // braces disappear along with the comment between them.
      if (c == '{') depth++;
      if (depth == 0) text += c;
      if (c == '}') depth--;
    }
    std::istringstream words(text);
    std::string w;
    while (words >> w) {
      // Words starting with a digit cover move numbers and results such as 1-0. A number written
      // together with its move, as in 1.e4, would be dropped whole, so the file needs a space
      // between them.
      if (std::isdigit(static_cast<unsigned char>(w[0]))) continue;  // move numbers and results
      while (!w.empty() && std::strchr("+#!?", w.back())) w.pop_back();
      if (!w.empty() && w != "*") g.moves.push_back(w);
    }
  }
  if (in_moves) games.push_back(g);
  return games;
}

// Filters the generated list of the current ply down to legal moves. The result is a copy, so
// callers can go on making moves and generating lists while they iterate over it.
std::vector<Move> legal_moves(Position* pos) {
  gen_all_moves(pos);
  BoardBlock* td = pos->thread;
  std::vector<Move> out;
  for (MoveEntry* e = td->plies[td->ply].list_begin; e->move != MOVE_END; e++)
    if (e->move && is_legal(pos, pos->side, e->move)) out.push_back(e->move);
  return out;
}

// Compares the word with three spellings of each legal move, after removing the check and mate
// signs that read_games has already stripped from the word. A move counts once however many
// spellings fit, and 0 comes back when no move or more than one matches.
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
    const Network* net = nn_choose_network(test_networks(), pos, &u);
    int16_t list[NN_MAX_INPUTS];
    int count = nn_inputs(pos, net->piece_inputs, list);
    const FeatureSlot& slot = td->eval.nn.slots[pos->side];
    // This forecast of a difference update has to be made before evaluate_nn runs, because slot is
    // a reference and the call may rewrite what it refers to. It feeds only the count of
    // differences, not a check of its own.
    bool diff = td->eval.nn.ready && td->ply >= slot.ply && count > 6 && slot.inputs.count > 6 &&
                slot.network_id == net->id;
    uint64_t hits = td->eval_cache_hits;
    int v = evaluate_nn(td, 0);
    evaluations++;
    // An answer from the cache says nothing about the slot, which may still describe another
    // position, so the comparisons below are skipped.
    if (td->eval_cache_hits != hits) {
      cache_hits++;
      return;
    }
    if (diff) differences++;
    int16_t slot_list[NN_MAX_INPUTS];
    EXPECT_EQ(nn_input_list(&slot.inputs, slot_list), count);
    EXPECT_TRUE(std::equal(list, list + count, slot_list));
    // The slot of the side not to move is checked as well, against its own stored inputs and not
    // the current board. This catches sums that drifted away from the input list they are meant to
    // match.
    for (const FeatureSlot& s : td->eval.nn.slots) {
      if (s.network_id == 0) continue;
      const Network* owner = s.network_id == test_networks()->nets[0].id ? &test_networks()->nets[0]
                                                                         : &test_networks()->nets[1];
      float scratch[NN_MAX_HIDDEN1];
      int16_t s_list[NN_MAX_INPUTS];
      nn_first_layer_full(owner, s_list, nn_input_list(&s.inputs, s_list), scratch);
      for (int j = 0; j < owner->hidden1; j++)
        worst_sum_error = std::max(worst_sum_error, double(std::fabs(scratch[j] - s.sums[j])));
    }
    // Only the largest error is kept here; the test asserts on it once after the whole walk.
    worst_score_error = std::max(worst_score_error, std::abs(v - nn_static_score(test_networks(), pos)));
  }

  // Must be called before the move is made, since it reads the mover and the target from the
  // board. One move can count under several kinds: castling from e1 to c1 is a king move of two
  // squares that also crosses from files e-h to files a-d.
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
    // The partition is stable, so the shuffled order survives within both groups. Cutting to three
    // moves afterwards prefers the special ones but varies which of them are tried.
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
      // The slots may now hold inputs from deeper in the tree or from a sibling line, so this
      // checks an evaluation after going back as well as after going forward.
      check();
    }
    // A side in check may not pass. The depth condition keeps null moves away from the last level
    // of the tree.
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
      // explore takes back everything it plays, so the board is again the game position when the
      // next word is looked up.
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
      {"128 units", {net_header(1792, 42, 128, 32, 2)}},
      {"256 units", {net_header(896, 42, 256, 32, 2)}},
      {"512 units and a narrower second network",
       {net_header(1792, 42, 512, 32, 2), net_header(1792, 42, 132, 8, 2)}},
  };
  for (const ExactnessCase& c : cases) {
    SCOPED_TRACE(c.what);
    LoadedNetworks nets(c.headers, 21);
    TestBlock b;  // its options: no contempt, no variation
    // A new Walk for each case keeps the counts and worst errors of one network layout from hiding
    // those of another.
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
    // Small errors would prove little if a kind of move had never been played, so each kind must
    // have occurred at least once.
    for (int k = 0; k < KIND_COUNT; k++) EXPECT_GT(walk.kinds[k], 0) << "move kind " << k;
    EXPECT_LT(walk.worst_sum_error, 1e-4);
    // The sums differ only in rounding: the truncated score by one at most.
    EXPECT_LE(walk.worst_score_error, 1);
  }
}

}  // namespace

namespace {

struct NnBlock : TestBlock {
  // The engine's networks; the hand-crafted evaluation is compared too.
  NnBlock() { init_eval_for_tests(&engine.eval); }
  void set(const char* fen) { ASSERT_EQ(set_from_fen(pos(), fen), 0) << fen; }
  // evaluate_nn takes the ply from the block, so it is set for the call and then put back to 1. At
  // ply 1 the score is computed afresh; at higher plies the cache may answer.
  int eval_at(int ply) {
    td->ply = int16_t(ply);
    int v = evaluate_nn(td, 0);
    td->ply = 1;
    return v;
  }
};

const char* const MIDDLEGAME = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ -";

TEST(NnEval, CacheAnswersAbovePlyOneAndSkipTouchesNothing) {
  LoadedNetworks nets({net_header(896, 42, 16, 8, 2)});
  NnBlock b;
  b.set(MIDDLEGAME);
  const int fresh = b.eval_at(1);
  EXPECT_EQ(fresh, nn_static_score(test_networks(), b.pos()));
  // A different score planted in the slot shows whether it is answered from there.
  EvalCacheEntry& entry = b.td->eval.eval_cache[b.pos()->key & (EVAL_CACHE_SIZE - 1)];
  entry.score = int16_t(fresh + 7);
  EXPECT_EQ(b.eval_at(1), fresh);  // ply 1 recomputes and stores again
  EXPECT_EQ(b.td->eval_cache_hits, 0u);
  // The evaluation at ply 1 has overwritten the planted score, so it is planted again before the
  // cache is tried at ply 2.
  entry.score = int16_t(fresh + 7);
  EXPECT_EQ(b.eval_at(2), fresh + 7);
  EXPECT_EQ(b.td->eval_cache_hits, 1u);
  const EvalCacheEntry before = entry;
  const uint64_t count = b.td->eval_count;
  b.td->ply = 3;
  // A skipped evaluation returns a fixed value and raises only the call count. The planted entry
  // matches this position, so a lookup at ply 3 would have shown up as a second cache hit.
  EXPECT_EQ(evaluate_nn(b.td, 1), -10001);
  EXPECT_EQ(b.td->eval_count, count + 1);
  EXPECT_EQ(b.td->eval_cache_hits, 1u);
  EXPECT_EQ(std::memcmp(&before, &entry, sizeof entry), 0);
}

TEST(NnEval, CachedScoresNeverAnswerForTheOtherEvaluationOrAnotherNetwork) {
  NnBlock b;
  b.set(MIDDLEGAME);
  const int hce = evaluate_hce(b.td, b.pos()->side, 2, 0, 0);
  int first;
  {
    LoadedNetworks nets({net_header(896, 42, 16, 8, 2)}, 31);
    first = b.eval_at(2);
    EXPECT_EQ(first, nn_static_score(test_networks(), b.pos()));
    EXPECT_EQ(b.td->eval_cache_hits, 0u);
    // The same position has now been scored by both evaluations at ply 2, where the cache is in
    // use. The hit count of zero shows that neither took the other's score.
    EXPECT_EQ(evaluate_hce(b.td, b.pos()->side, 2, 0, 0), hce);
    EXPECT_EQ(b.td->eval_cache_hits, 0u);
  }
  LoadedNetworks other({net_header(896, 42, 16, 8, 2)}, 32);
  b.eval_at(2);  // fills the cache with the new network's score
  EXPECT_EQ(b.eval_at(2), nn_static_score(test_networks(), b.pos()));
  // Exactly one hit in the whole test means that the first call with the new network recomputed,
  // and that only the repeated call was answered from the cache.
  EXPECT_EQ(b.td->eval_cache_hits, 1u);
  EXPECT_NE(nn_static_score(test_networks(), b.pos()), first);  // two random networks disagree
}

TEST(NnEval, SlotsOfAnEarlierNetworkAreNotReused) {
  NnBlock b;
  b.set(MIDDLEGAME);
  {
    LoadedNetworks nets({net_header(896, 42, 16, 8, 2)}, 41);
    b.eval_at(1);
  }
  LoadedNetworks nets({net_header(896, 42, 16, 8, 2)}, 42);
  // After one move by each side White is to move again, so evaluate_nn meets the slot filled by
  // the earlier network. eval_at is not used below because it would overwrite the ply.
  make_move(b.pos(), mv("a2", "a3"));
  make_move(b.pos(), mv("a7", "a6"));
  EXPECT_EQ(evaluate_nn(b.td, 0), nn_static_score(test_networks(), b.pos()));
}

TEST(NnEval, LowMaterialNetworkAndBlendWeight) {
  LoadedNetworks nets({net_header(896, 42, 16, 8, 2), net_header(896, 42, 8, 4, 2)});
  struct Case {
    const char* fen;
    int network;
    float u;
  } cases[] = {
      {START_FEN, 0, 1.0f},
      {"4k3/pp6/8/8/8/8/PP6/4K3 w - -", 1, 0.0f},                // kings and pawns
      {"4k3/pp6/8/8/8/8/PP6/3RK3 w - -", 1, 1.0f},               // one piece on one side
      {"4k3/pp6/8/8/8/8/PP6/2NRK3 w - -", 0, float(8 * 0.016)},  // two pieces
  };
  NnBlock b;
  for (const Case& c : cases) {
    b.set(c.fen);
    float u;
    const Network* net = nn_choose_network(test_networks(), b.pos(), &u);
    EXPECT_EQ(net, &test_networks()->nets[c.network]) << c.fen;
    EXPECT_FLOAT_EQ(u, c.u) << c.fen;
  }
  // The first set is still in scope, so it is unloaded by hand before another is loaded into the
  // same test_networks().
  unload_networks(test_networks());
  // A one-output second network serves only positions without pieces.
  LoadedNetworks one({net_header(896, 42, 16, 8, 2), net_header(896, 42, 8, 4, 1)});
  float u;
  b.set("4k3/pp6/8/8/8/8/PP6/3RK3 w - -");
  EXPECT_EQ(nn_choose_network(test_networks(), b.pos(), &u), &test_networks()->nets[0]);
  b.set("4k3/pp6/8/8/8/8/PP6/4K3 w - -");
  EXPECT_EQ(nn_choose_network(test_networks(), b.pos(), &u), &test_networks()->nets[1]);
}

TEST(NnEval, MinorPiecesWithoutPawnsScoreAQuarter) {
  LoadedNetworks nets({net_header(896, 42, 16, 8, 1)}, 51);
  NnBlock b;
  struct Case {
    const char* fen;
    bool quartered;
  } cases[] = {
      {"4k3/8/3b4/8/8/2N5/8/4K3 w - -", true},                                               // knight against bishop
      {"4k3/8/8/8/8/2N5/8/4K3 w - -", true},     {"4k3/8/3b4/8/8/2NN4/8/4K3 w - -", false},  // six points
      {"4k3/p7/3b4/8/8/2N5/8/4K3 w - -", false},                                             // a pawn
      {"4k3/8/3r4/8/8/2N5/8/4K3 w - -", false},                                              // a rook
  };
  for (const Case& c : cases) {
    b.set(c.fen);
    float u;
    const Network* net = nn_choose_network(test_networks(), b.pos(), &u);
    int16_t list[NN_MAX_INPUTS];
    int n = nn_inputs(b.pos(), net->piece_inputs, list);
    float sums[NN_MAX_HIDDEN1], a1[NN_MAX_HIDDEN1], a2[NN_MAX_HIDDEN2];
    nn_first_layer_full(net, list, n, sums);
    // The unscaled score is put together from the separate network steps, so the expected quarter
    // does not depend on evaluate_nn. Integer division truncates towards zero, which makes a whole
    // score of -7 a quarter of -1.
    int whole = nn_output_to_score(nn_output_from_sums(net, sums, u, a1, a2));
    EXPECT_EQ(b.eval_at(1), c.quartered ? whole / 4 : whole) << c.fen;
  }
}

TEST(NnEval, ContemptFavoursTheRootSideAndVariationIsSmall) {
  LoadedNetworks nets({net_header(896, 42, 16, 8, 2)}, 61);
  NnBlock b;
  b.set(START_FEN);
  const int plain = b.eval_at(1);
  b.td->eval_options.contempt = 20;
  b.td->eval_options.root_side = WHITE;
  EXPECT_EQ(b.eval_at(1), plain + 20);  // full material: the whole contempt
  b.set("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -");
  const int black_plain = nn_static_score(test_networks(), b.pos());
  // Contempt follows the root side and not the side to move: with White as root side, the score
  // seen from Black drops by the same 20.
  EXPECT_EQ(b.eval_at(1), black_plain - 20);
  b.td->eval_options.contempt = 0;
  // The variation moves z by at most 0.0128: a few centipawns, seeded once.
  b.td->eval_options.vary = 1;
  b.set(MIDDLEGAME);
  const int varied = b.eval_at(1);
  EXPECT_NE(nn_seed(&engine.eval), 0u);
  EXPECT_LE(std::abs(varied - nn_static_score(test_networks(), b.pos())), 3);
  uint32_t seed = nn_seed(&engine.eval);
  // Evaluating again at ply 1 bypasses the cache, so the variation code runs a second time and has
  // to keep the seed it already has.
  b.eval_at(1);
  EXPECT_EQ(nn_seed(&engine.eval), seed);
}

}  // namespace
