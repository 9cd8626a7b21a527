// rilk_train: trains the engine's network on "FEN ce N; gr R;" lines.
//
//   rilk_train -data FILE [-data FILE]... [-o nn.bin] [-C 896] [-E 42] [-H1 64]
//              [-H2 32] [-O 2] [-net2 O2] [-epochs N] [-batch N] [-lr X]
//              [-decay X] [-lambda X] [-val X] [-threads N] [-seed N]
//              [-init FILE] [-all] [-hce_extra K] [-hce_walk L] [-rounds R]
//              [-hce_score] [-hce_baseline] [-widen] [-grow_h1 N]
//              [-write_extra FILE]
// The last -val fraction of the game positions (in file order, so whole
// games as far as possible) is held out and its loss printed after every
// epoch; the weights of the best epoch are written. -net2 O2 adds a second
// network of the same sizes with O2 outputs for the low-material positions
// the engine gives it (with -init of a one-network file, a copy of the first
// when it has O2 outputs). -init starts from the weights of an earlier file;
// -widen turns a C 896 network read so into a C 1792 one that scores the
// same (a C 1792 one stays as it is); -grow_h1 N gives every network read so
// N first-layer units, the new ones starting without a say in its score.
// Positions where the side to move can
// win material by a capture are left out unless -all is given. -hce_extra K adds after each position up to K quiet
// positions one random move away, scored by the hand-crafted evaluation;
// -hce_walk L makes them up to L random moves away, moves that do not give
// material away by exchange. -rounds R draws new extra positions R times and
// trains -epochs on each draw (so memory holds one draw). -hce_score scores
// the game positions too by the hand-crafted evaluation (with -lambda 1 the
// network learns that evaluation alone); -hce_baseline prints that
// evaluation's loss on the held-out positions, the figure to beat.
// -write_extra FILE trains nothing: it writes the extra positions of the game
// positions (drawn as -hce_extra and -hce_walk say) to FILE as FEN lines, to
// be searched ("rilk -mktune2 FILE -o OUT -d DEPTH" writes each as "FEN sc
// N;" with its search score; "-mktune1" writes the end of the principal
// variation instead, whose score is the evaluation's own). Such "sc" lines
// read back as positions from no game, their target their search score
// alone, always trained on.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "board/attacks.h"
#include "board/position.h"
#include "board/see.h"
#include "eval/endgame.h"
#include "eval/eval_state.h"
#include "eval/params.h"
#include "eval/nn_inputs.h"
#include "net.h"
#include "samples.h"
#include "train.h"

namespace {

struct SaveTarget {
  std::string path;
  TrainNet* nets;
  int count;
  int index;  // the network being trained
};

void save_progress(const TrainNet& net, void* context) {
  auto* t = static_cast<SaveTarget*>(context);
  t->nets[t->index] = net;
  if (!save_nets(t->nets, t->count, t->path.c_str())) std::fprintf(stderr, "cannot write %s\n", t->path.c_str());
}

int write_extra_positions(const std::vector<std::string>& data, ReadOptions read, const TrainConfig& cfg,
                          const char* path) {
  FILE* f = std::fopen(path, "w");
  if (!f) {
    std::fprintf(stderr, "cannot write %s\n", path);
    return 1;
  }
  read.extra_fens_only = true;
  read.threads = cfg.threads;
  read.seed = cfg.seed;
  size_t written = 0;
  for (auto& in : data) {
    SampleSet set;
    ReadStats stats;
    if (!read_training_file(in.c_str(), read, &set, &stats)) {
      std::fprintf(stderr, "cannot read %s\n", in.c_str());
      std::fclose(f);
      return 1;
    }
    for (auto& fen : set.extra_fens) std::fprintf(f, "%s\n", fen.c_str());
    written += set.extra_fens.size();
    std::printf("%s: %zu lines, %zu extra positions\n", in.c_str(), stats.lines, set.extra_fens.size());
  }
  if (std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path);
    return 1;
  }
  std::printf("wrote %zu positions to %s\n", written, path);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> data;
  std::string out = "nn.bin", init, write_extra;
  int c = NN_PIECE_INPUTS_SAME_WING, e = NN_MIN_EXTRA_INPUTS, h1 = 64, h2 = 32, o = 2, o2 = 0;
  double val = 0.05;
  int rounds = 1;
  bool widen = false;
  int grow_h1 = 0;
  ReadOptions read;
  TrainConfig cfg;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : "0"; };
    if (a == "-data") data.push_back(next());
    else if (a == "-o") out = next();
    else if (a == "-C") c = std::atoi(next());
    else if (a == "-E") e = std::atoi(next());
    else if (a == "-H1") h1 = std::atoi(next());
    else if (a == "-H2") h2 = std::atoi(next());
    else if (a == "-O") o = std::atoi(next());
    else if (a == "-net2") o2 = std::atoi(next());
    else if (a == "-epochs") cfg.epochs = std::atoi(next());
    else if (a == "-batch") cfg.batch = std::max(1, std::atoi(next()));
    else if (a == "-lr") cfg.learning_rate = float(std::atof(next()));
    else if (a == "-decay") cfg.lr_decay = float(std::atof(next()));
    else if (a == "-lambda") cfg.lambda = float(std::atof(next()));
    else if (a == "-val") val = std::atof(next());
    else if (a == "-threads") cfg.threads = std::max(1, std::atoi(next()));
    else if (a == "-seed") cfg.seed = uint32_t(std::atol(next()));
    else if (a == "-init") init = next();
    else if (a == "-all") read.quiet_only = false;
    else if (a == "-hce_extra") read.hce_extra = std::max(0, std::atoi(next()));
    else if (a == "-hce_score") read.hce_score = true;
    else if (a == "-hce_walk") read.hce_walk = std::max(1, std::atoi(next()));
    else if (a == "-hce_baseline") read.hce_baseline = true;
    else if (a == "-rounds") rounds = std::max(1, std::atoi(next()));
    else if (a == "-widen") widen = true;
    else if (a == "-grow_h1") grow_h1 = std::atoi(next());
    else if (a == "-write_extra") write_extra = next();
    else {
      std::fprintf(stderr, "unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (data.empty()) {
    std::fprintf(stderr, "usage: rilk_train -data FILE [-data FILE]... [-o nn.bin] [options]\n");
    return 2;
  }
  init_board_tables();
  generate_zobrist();
  set_see_piece_values();
  // The hand-crafted evaluation's parameters, for the scores it gives.
  std::unique_ptr<EvalState> eval_state;
  if (read.hce_extra > 0 || read.hce_score || read.hce_baseline) {
    build_kpk_table();
    eval_state = std::make_unique<EvalState>();
    init_eval_params(&eval_state->params);
    read.eval_state = eval_state.get();
  }
  if (!write_extra.empty()) return write_extra_positions(data, read, cfg, write_extra.c_str());

  TrainNet nets[NN_MAX_NETWORKS];
  int count = o2 ? 2 : 1;
  if (!init.empty()) {
    int got = 0;
    if (!load_nets(nets, &got, init.c_str())) {
      std::fprintf(stderr, "cannot read network %s\n", init.c_str());
      return 1;
    }
    count = got;
    if (widen) {
      for (int n = 0; n < count; n++) {
        if (nets[n].header.piece_inputs == NN_PIECE_INPUTS_SPLIT_WING) continue;
        TrainNet wide;
        if (!widen_net(nets[n], &wide)) {
          std::fprintf(stderr, "-widen needs a network of C %d\n", NN_PIECE_INPUTS_SAME_WING);
          return 2;
        }
        nets[n] = std::move(wide);
      }
    }
    if (grow_h1) {
      for (int n = 0; n < count; n++) {
        TrainNet grown;
        const char* why = nullptr;
        if (!grow_hidden1(nets[n], grow_h1, cfg.seed + uint32_t(n), &grown, &why)) {
          std::fprintf(stderr, "-grow_h1 %d: %s\n", grow_h1, why);
          return 2;
        }
        nets[n] = std::move(grown);
      }
    }
    c = nets[0].header.piece_inputs;
    if (o2 && count == 1) {
      const char* why = nullptr;
      if (!add_low_material_net(nets[0], o2, cfg.seed + 1, &nets[1], &why)) {
        std::fprintf(stderr, "bad network sizes: %s\n", why);
        return 2;
      }
      count = 2;
    }
    std::printf("starting from %s: %d network(s), C %d E %d H1 %d H2 %d O %d\n", init.c_str(), count, c,
                nets[0].header.extra_inputs, nets[0].hidden1(), nets[0].hidden2(), nets[0].outputs());
  } else {
    const char* why = nullptr;
    if (!init_net(&nets[0], c, e, h1, h2, o, cfg.seed, &why) ||
        (o2 && !init_net(&nets[1], c, e, h1, h2, o2, cfg.seed + 1, &why))) {
      std::fprintf(stderr, "bad network sizes: %s\n", why);
      return 2;
    }
  }

  SaveTarget target{out, nets, count, 0};
  if (!save_nets(nets, count, out.c_str())) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }
  TrainState states[NN_MAX_NETWORKS];
  for (int round = 0; round < rounds; round++) {
    // Each round draws its own extra positions; the game positions, and so
    // the held-out ones, are the same every round.
    SampleSet set;
    for (auto& path : data) {
      ReadStats stats;
      read.piece_inputs = c;
      read.threads = cfg.threads;
      read.seed = cfg.seed + uint32_t(round);
      if (!read_training_file(path.c_str(), read, &set, &stats)) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
      }
      std::printf(
          "%s: %zu lines, %zu positions kept, %zu not quiet, %zu bad FEN, %zu without score, %zu without result, "
          "%zu extra, %zu searched\n",
          path.c_str(), stats.lines, stats.kept, stats.noisy, stats.bad_fen, stats.no_score, stats.no_result,
          stats.extra, stats.searched);
    }
    if (set.size() == 0) {
      std::fprintf(stderr, "no positions\n");
      return 1;
    }

    // The engine's choice of network, so each one learns the positions it will see.
    // The last game positions are held out (their extra positions are not
    // trained on), the same ones whatever the draw of extra positions.
    std::vector<uint32_t> train[NN_MAX_NETWORKS], valid[NN_MAX_NETWORKS];
    size_t games = 0;
    for (size_t i = 0; i < set.size(); i++) games += from_game(set, i);
    const size_t held = size_t(double(games) * (1 - val));
    size_t game = 0;
    for (size_t i = 0; i < set.size(); i++) {
      float u = 0;
      int which = network_for_position(nets, count, set.pieces[i], set.blend[i], &u);
      set.blend[i] = u;
      if (from_game(set, i)) game++;
      if (game <= held || is_searched(set, i)) train[which].push_back(uint32_t(i));
      else if (from_game(set, i)) valid[which].push_back(uint32_t(i));
    }
    std::printf("round %d of %d, %zu positions: ", round + 1, rounds, set.size());
    for (int n = 0; n < count; n++)
      std::printf("network %d trains on %zu, validates on %zu; ", n + 1, train[n].size(), valid[n].size());
    std::printf("\n");
    std::fflush(stdout);

    if (read.hce_baseline && round == 0) {
      for (int n = 0; n < count; n++) {
        double sum = 0;
        for (uint32_t i : valid[n]) {
          const double err = nn_score_to_probability(set.hce[i]) - sample_target(set, i, cfg.lambda);
          sum += err * err;
        }
        std::printf("network %d: the hand-crafted evaluation's loss on the validation positions %.6f\n", n + 1,
                    valid[n].empty() ? 0.0 : sum / double(valid[n].size()));
      }
    }

    for (int n = 0; n < count; n++) {
      if (train[n].empty()) continue;
      if (round == 0)
        std::printf("network %d: C %d E %d H1 %d H2 %d O %d, lambda %.2f\n", n + 1, nets[n].header.piece_inputs,
                    nets[n].header.extra_inputs, nets[n].hidden1(), nets[n].hidden2(), nets[n].outputs(), cfg.lambda);
      target.index = n;
      train_net(&nets[n], set, train[n], valid[n].empty() ? train[n] : valid[n], cfg, save_progress, &target,
                &states[n]);
    }
  }
  for (int n = 0; n < count; n++)
    if (!states[n].best_w.empty()) nets[n].w = states[n].best_w;
  if (!save_nets(nets, count, out.c_str())) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("wrote %s\n", out.c_str());
  return 0;
}
