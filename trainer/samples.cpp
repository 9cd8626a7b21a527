/*
 * Turns lines of training text into packed network samples, using several threads. The reader
 * loads the whole file, cuts its lines into consecutive ranges and gives each range to a worker
 * with its own position and output chunk. A worker parses a line, sets up the position, drops it
 * if it is unsound or noisy, encodes its inputs and may then walk on to extra positions. The
 * chunks are joined in thread order after the workers finish, which keeps file order without
 * locks. The exchange values must be set beforehand, as the quiet test and the careful walks rely
 * on them.
 */
#include "samples.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include "board/movegen.h"
#include "board/position.h"
#include "board/see.h"
#include "board/makemove.h"
#include "eval/evaluate.h"
#include "eval/nn_inputs.h"
#include "search/records.h"

namespace {

// Scores beyond this are mate scores or worse: beyond what the curve tells apart.
constexpr int SCORE_LIMIT = 20000;
// Room for the longest FEN write_fen makes.
constexpr int FEN_TEXT_SIZE = 128;

// Cuts out the text between the first `key` and the next semicolon: " ce " applied to "... ce 35;
// gr 0.5;" gives "35". A missing key, a missing semicolon or nothing between them fails.
bool number_after(const std::string& line, const char* key, std::string* text) {
  size_t at = line.find(key);
  if (at == std::string::npos) return false;
  at += std::strlen(key);
  size_t end = line.find(';', at);
  if (end == std::string::npos) return false;
  *text = line.substr(at, end - at);
  return !text->empty();
}

// What one worker produces. No other thread touches it until the join, so neither samples nor
// counts need a lock.
struct Chunk {
  SampleSet set;
  ReadStats stats;
};

// A random legal move of the side to move; with `safe`, one that does not
// lose material by exchange when there is such a move. False when there is
// no legal move.
bool random_move(Position* pos, bool safe, std::mt19937* rng, Move* out) {
  constexpr int MAX_MOVES = 256;
  MoveEntry list[MAX_MOVES];
  MoveEntry* end = gen_captures(pos, pos->side, list, NO_SQUARE);
  // Quiet moves are written from where the captures ended, so one loop over the list covers both
  // kinds.
  end = gen_quiets(pos, pos->side, end, NO_SQUARE);
  Move legal[MAX_MOVES], sound[MAX_MOVES];
  int n = 0, n_sound = 0;
  for (MoveEntry* e = list; e < end && n < MAX_MOVES; e++) {
    const Move m = e->move;
    if (!is_legal(pos, pos->side, m)) continue;
    legal[n++] = m;
    // Even exchanges count as sound too. When no legal move qualifies, the draw below falls back
    // to all legal ones, so a careful walk can still give material away if it is forced to.
    if (safe && see(pos, pos->side, move_from(m), move_to(m)) >= 0) sound[n_sound++] = m;
  }
  if (n == 0) return false;
  *out = n_sound > 0 ? sound[(*rng)() % unsigned(n_sound)] : legal[(*rng)() % unsigned(n)];
  return true;
}

// Up to `hce_extra` quiet positions a short random walk from td's position
// (one random legal move when `hce_walk` is 1; otherwise 1 to `hce_walk`
// moves that do not give material away), each scored by the hand-crafted
// evaluation from its side to move's view (or kept as FEN text when only
// the positions are asked for).
void add_extra_positions(ThreadData* td, const ReadOptions* options, std::mt19937* rng, Chunk* out) {
  Position* pos = &td->pos;
  const int walk = options->hce_walk;
  int16_t inputs[NN_MAX_INPUTS];
  for (int k = 0; k < options->hce_extra; k++) {
    // With `hce_walk` 4 the remainder is 0 to 3, giving 1 to 4 steps; with 1 no random number is
    // spent on the length.
    const int steps = walk > 1 ? 1 + int((*rng)() % unsigned(walk)) : 1;
    int made = 0;
    Move m = 0;
    while (made < steps && random_move(pos, walk > 1, rng, &m)) {
      make_move(pos, m);
      made++;
    }
    // No legal move at the starting position: nothing has to be undone, and further tries would
    // fail the same way. A walk that gets stuck later keeps the moves it made and uses the
    // position it reached.
    if (made == 0) return;
    const int side = pos->side;
    // Positions in check or with a winning capture are skipped, not replaced, so fewer than
    // `hce_extra` may come out. The moves are taken back either way, since the next walk must
    // begin at the same position.
    if (!is_attacked(pos, pos->king_sq[side], side ^ 1) && is_quiet(pos)) {
      out->stats.extra++;
      if (options->extra_fens_only) {
        char fen[FEN_TEXT_SIZE];
        write_fen(pos, fen, 0);
        out->set.extra_fens.emplace_back(fen);
      } else {
        // Ply 1: no cache, a full evaluation.
        const int score = evaluate_hce(td, side, 1, 0, 0);
        const int c = nn_inputs(pos, options->piece_inputs, inputs);
        append_sample(&out->set, inputs, c, score, NO_RESULT, nn_blend_weight(pos), nn_piece_count(pos));
        // Pushed together with the sample, so that hce[i] keeps belonging to sample i.
        if (options->hce_baseline) out->set.hce.push_back(int16_t(score));
      }
    }
    while (made-- > 0) unmake_move(pos);
  }
}

void encode_lines(const std::vector<std::string>* lines, size_t begin, size_t end, const ReadOptions* options,
                  int thread, Chunk* out) {
  const int piece_inputs = options->piece_inputs;
  const bool quiet_only = options->quiet_only;
  ThreadData* td = alloc_thread_data(uint8_t(thread));
  td->eval_state = options->eval_state;
  // Seeded by thread and range start as well, so workers draw different walks. The same seed
  // repeats a run only with the same thread count, because another count moves the ranges.
  std::seed_seq seq{options->seed, uint32_t(thread), uint32_t(begin)};
  std::mt19937 rng(seq);
  out->set.piece_inputs = piece_inputs;
  int16_t inputs[NN_MAX_INPUTS];
  std::string fen;
  for (size_t i = begin; i < end; i++) {
    const std::string& line = (*lines)[i];
    int ce = 0;
    float gr = 0;
    out->stats.lines++;
    if (!parse_training_line(line, &fen, &ce, &gr)) {
      // Failed lines are sorted by form alone: without " ce " they count as no_score, otherwise as
      // no_result, whichever value was refused.
      if (line.find(" ce ") == std::string::npos) out->stats.no_score++;
      else out->stats.no_result++;
      continue;
    }
    if (set_from_fen(&td->pos, fen.c_str()) != 0 || position_unsound_reason(&td->pos)) {
      out->stats.bad_fen++;
      continue;
    }
    if (quiet_only && !is_quiet(&td->pos)) {
      out->stats.noisy++;
      continue;
    }
    // Exact comparison works here because the parser hands this constant through unchanged, and -2
    // converts between float and double without rounding.
    const bool searched = gr == SEARCHED_RESULT;
    if (options->extra_fens_only) {
      if (!searched && options->hce_extra > 0) add_extra_positions(td, options, &rng, out);
      continue;
    }
    const bool want_hce = options->hce_score || options->hce_baseline;
    // Evaluated once for both uses, and before any walk changes the position.
    const int hce = want_hce ? evaluate_hce(td, td->pos.side, 1, 0, 0) : 0;
    if (options->hce_score) ce = hce;
    int n = nn_inputs(&td->pos, piece_inputs, inputs);
    append_sample(&out->set, inputs, n, ce, gr, nn_blend_weight(&td->pos), nn_piece_count(&td->pos));
    if (options->hce_baseline) out->set.hce.push_back(int16_t(hce));
    // Searched positions are stored but counted apart from the kept ones, and no walk starts from
    // them.
    if (searched) {
      out->stats.searched++;
      continue;
    }
    out->stats.kept++;
    if (options->hce_extra > 0) add_extra_positions(td, options, &rng, out);
  }
  free_thread_data(td);
}

}  // namespace

bool is_quiet(Position* pos) {
  constexpr int MAX_CAPTURES = 256;
  MoveEntry list[MAX_CAPTURES];
  MoveEntry* end = gen_captures(pos, pos->side, list, NO_SQUARE);
  for (MoveEntry* e = list; e < end; e++) {
    const Move m = e->move;
    // The legality test comes first, so a winning capture by a pinned piece does not make the
    // position noisy. An exchange worth exactly 0 still leaves it quiet.
    if (is_legal(pos, pos->side, m) && see(pos, pos->side, move_from(m), move_to(m)) > 0) return false;
  }
  return true;
}

// Looks for " ce " first, so a line that has both keys is read as a game line. The outputs are
// written only after all checks pass and keep their old values on failure.
bool parse_training_line(const std::string& line, std::string* fen, int* ce, float* gr) {
  const bool game = line.find(" ce ") != std::string::npos;
  const char* key = game ? " ce " : " sc ";
  size_t at = line.find(key);
  if (at == std::string::npos) return false;
  std::string score_text, gr_text;
  if (!number_after(line, key, &score_text) || (game && !number_after(line, " gr ", &gr_text))) return false;
  char* end = nullptr;
  long score = std::strtol(score_text.c_str(), &end, 10);
  // Leftover characters refuse the line, so "35x" fails. The limit also keeps the score within the
  // 16 bits a sample stores, and catches numbers that strtol clamps on overflow.
  if (*end || score < -SCORE_LIMIT || score > SCORE_LIMIT) return false;
  double result = SEARCHED_RESULT;
  if (game) {
    result = std::strtod(gr_text.c_str(), &end);
    // Written as a negated range so that "nan", which strtod accepts, is refused as well.
    if (*end || !(result >= 0 && result <= 1)) return false;
  }
  *fen = line.substr(0, at);
  *ce = int(score);
  *gr = float(result);
  return true;
}

void append_sample(SampleSet* set, const int16_t* inputs, int count, int score, float result, float blend,
                   int pieces) {
  // The leading 0 gives one more offset than samples, so the last sample has an end too: samples
  // of 30 and 28 inputs make offsets 0, 30, 58.
  if (set->offsets.empty()) set->offsets.push_back(0);
  set->inputs.insert(set->inputs.end(), inputs, inputs + count);
  set->offsets.push_back(uint32_t(set->inputs.size()));
  set->score.push_back(int16_t(score));
  set->result.push_back(result);
  set->blend.push_back(blend);
  set->pieces.push_back(uint8_t(pieces));
}

bool read_training_file(const char* path, const ReadOptions& options, SampleSet* set, ReadStats* stats) {
  const int piece_inputs = options.piece_inputs;
  int threads = options.threads;
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::vector<std::string> lines;
  std::string line;
  char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    // `line` lives outside the read loop, so a line split across two buffers is put back together.
    // Blank lines are dropped here and never reach the counts.
    for (size_t i = 0; i < got; i++) {
      if (buffer[i] == '\n') {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
        line.clear();
      } else {
        line += buffer[i];
      }
    }
  }
  if (!line.empty()) lines.push_back(line);
  std::fclose(f);

  if (threads < 1) threads = 1;
  // Given its full size before any worker starts, because the workers hold pointers into it.
  std::vector<Chunk> chunks(static_cast<size_t>(threads));
  std::vector<std::thread> workers;
  // Rounded up so no line is left over: 5 lines on 4 threads give shares of 2, 2, 1 and 0, with
  // the clamping below keeping late ranges inside the list.
  size_t per = (lines.size() + size_t(threads) - 1) / size_t(threads);
  for (int t = 0; t < threads; t++) {
    size_t begin = std::min(lines.size(), per * size_t(t)), end = std::min(lines.size(), begin + per);
    workers.emplace_back(encode_lines, &lines, begin, end, &options, t, &chunks[size_t(t)]);
  }
  for (auto& w : workers) w.join();

  set->piece_inputs = piece_inputs;
  for (auto& c : chunks) {
    for (size_t i = 0; i < c.set.size(); i++) {
      const int16_t* in = c.set.inputs.data() + c.set.offsets[i];
      // Appending again, rather than joining the arrays, rebases the offsets, which count from the
      // start of their own chunk.
      append_sample(set, in, int(c.set.offsets[i + 1] - c.set.offsets[i]), c.set.score[i], c.set.result[i],
                    c.set.blend[i], c.set.pieces[i]);
      if (options.hce_baseline) set->hce.push_back(c.set.hce[i]);
    }
    for (auto& fen : c.set.extra_fens) set->extra_fens.push_back(std::move(fen));
    // Added to what the caller passed in, so counts can run on over several files.
    stats->lines += c.stats.lines;
    stats->kept += c.stats.kept;
    stats->bad_fen += c.stats.bad_fen;
    stats->no_score += c.stats.no_score;
    stats->no_result += c.stats.no_result;
    stats->noisy += c.stats.noisy;
    stats->extra += c.stats.extra;
    stats->searched += c.stats.searched;
  }
  return true;
}
