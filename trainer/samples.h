// Training positions: the network's active inputs of each position, with its
// search score and game result, packed for fast passes over millions.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "board/types.h"

struct EvalState;

// Result of a position that comes from no game: its target is its score alone.
constexpr float NO_RESULT = -1.0f;
// The same for a position read with a search score ("sc") and no game: unlike
// an extra position it never stands next to a held-out one, so it always trains.
constexpr float SEARCHED_RESULT = -2.0f;

struct SampleSet {
  int piece_inputs = 0;                 // C the inputs were encoded for
  std::vector<int16_t> inputs;          // active inputs of all samples, one after another
  std::vector<uint32_t> offsets;        // sample i's inputs are [offsets[i], offsets[i + 1])
  std::vector<int16_t> score;           // search score, centipawns, side to move's view
  std::vector<float> result;            // game result, side to move's view: 1, 0.5 or 0; NO_RESULT for none
  std::vector<float> blend;             // nn_blend_weight of the position
  std::vector<uint8_t> pieces;          // nn_piece_count of the position
  std::vector<int16_t> hce;             // hand-crafted score, side to move's view; empty unless asked for
  std::vector<std::string> extra_fens;  // the extra positions, when only they are asked for

  size_t size() const { return score.size(); }
};

// Counts of what reading an EPD file kept and why it dropped the rest.
struct ReadStats {
  size_t lines = 0, kept = 0, bad_fen = 0, no_score = 0, no_result = 0, noisy = 0, extra = 0, searched = 0;
};

// One line of the form "FEN ce N; gr R;" split into its parts, or "FEN sc N;"
// (a searched position from no game: `gr` is SEARCHED_RESULT); false when the
// line lacks a score or a game score lacks its result, or a value is out of range.
bool parse_training_line(const std::string& line, std::string* fen, int* ce, float* gr);

// True when the side to move has no capture that wins material by exchange:
// the evaluation is asked only about such positions (the quiescence search
// resolves the others), and a position in the middle of an exchange teaches
// a static evaluation that material does not count. Needs the exchange
// values (set_see_piece_values).
bool is_quiet(Position* pos);

struct ReadOptions {
  int piece_inputs = 896;
  int threads = 1;
  // Drop positions that are not quiet.
  bool quiet_only = true;
  // After each kept position, up to this many quiet positions one random
  // legal move away, scored by the hand-crafted evaluation and without a
  // game result: cheap extra positions that teach the network what the
  // hand-crafted evaluation knows. Needs the evaluation parameters and the
  // king-and-pawn table built. Drawn from `seed`, so a run repeats.
  int hce_extra = 0;
  // The parameters the hand-crafted scores use; the caller owns them.
  EvalState* eval_state = nullptr;
  // Longest walk to an extra position: 1 is one random legal move; more
  // walks up to this many random moves that do not give material away.
  int hce_walk = 1;
  // Score every game position by the hand-crafted evaluation instead of its
  // search score: with lambda 1 the network learns that evaluation alone.
  bool hce_score = false;
  // Keep every position's hand-crafted score, to measure that evaluation
  // against the same targets.
  bool hce_baseline = false;
  // Keep the extra positions as FEN text (in `extra_fens`) instead of
  // encoding anything: they are to be searched and read back as "sc" lines.
  bool extra_fens_only = false;
  uint32_t seed = 1;
};

// Reads every "ce"/"gr" line of an EPD file and encodes it; the samples keep
// the order of the file, each position's extra ones right after it.
// Appends to `set`. False when the file cannot be read.
bool read_training_file(const char* path, const ReadOptions& options, SampleSet* set, ReadStats* stats);

// Whether sample i came from a game (rather than being an extra position).
inline bool from_game(const SampleSet& set, size_t i) { return set.result[i] >= 0; }
inline bool is_searched(const SampleSet& set, size_t i) { return set.result[i] == SEARCHED_RESULT; }

void append_sample(SampleSet* set, const int16_t* inputs, int count, int score, float result, float blend,
                   int pieces);
