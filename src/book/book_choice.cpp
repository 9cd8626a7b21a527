#include "book/book_choice.h"
#include <cmath>
#include "board/movegen.h"
#include "book/polyglot.h"

namespace {

constexpr uint32_t RANDOM_MUL = 98765;
constexpr uint32_t RANDOM_ADD = 123456789;
constexpr uint32_t RANDOM_STEPS = 1000;

// Spreads the small generator range over 0..999 before scaling to D.
int64_t random_point(int random_value, int64_t adjusted_sum) {
  uint32_t x = (uint32_t(random_value) * RANDOM_MUL + RANDOM_ADD) % RANDOM_STEPS;
  return int64_t(std::trunc(double(x) * 0.001 * double(adjusted_sum)));
}

}  // namespace

void book_drop_illegal(const Position* pos, BookCandidates* cands, BookCandidates* dropped) {
  dropped->count = 0;
  int kept = 0;
  for (int i = 0; i < cands->count; ++i) {
    const BookEntry& e = cands->entry[i];
    Move m = polyglot_to_move_at(pos, e.move);
    bool legal = m != MOVE_NONE && is_pseudo_legal(pos, m) && is_legal(pos, pos->side, m);
    if (legal) cands->entry[kept++] = e;
    else dropped->entry[dropped->count++] = e;
  }
  cands->count = kept;
}

void book_choose(const BookCandidates& cands, int variety, int random_value, BookChoice* out) {
  out->weight_sum = out->adjusted_sum = out->random_point = 0;
  out->chosen = -1;
  int n = cands.count;
  if (n <= 0) return;
  int64_t s = 0;
  for (int i = 0; i < n; ++i) s += cands.entry[i].weight;
  out->weight_sum = s;
  // Nothing to weigh by: the book has no opinion, so it gives no move.
  if (s == 0) return;

  // The bonus scales with the first entry's weight: above the neutral variety
  // every move gains the same, below it light moves drop out entirely.
  int64_t bonus = int64_t(std::trunc((variety - BOOK_NEUTRAL_VARIETY) * double(cands.entry[0].weight) * 0.01));
  int64_t d = 0;
  for (int i = 0; i < n; ++i) {
    int64_t a = (int64_t(cands.entry[i].weight) + bonus) * BOOK_WEIGHT_SCALE / s;
    out->adjusted[i] = a < 0 ? 0 : a;
    d += out->adjusted[i];
  }
  out->adjusted_sum = d;
  int64_t r = random_point(random_value, d);
  out->random_point = r;

  out->chosen = 0;
  int64_t total = 0;
  for (int i = 0; i < n; ++i) {
    if (!book_entry_walked(cands.entry[i])) continue;
    if (r > total) out->chosen = i;
    total += out->adjusted[i];
  }
}
