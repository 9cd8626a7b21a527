// Choosing one move among a position's book entries by weight and variety.
#pragma once
#include <cstdint>
#include "board/types.h"
#include "book/book_file.h"

// Variety at which the choice follows the book weights exactly.
constexpr int BOOK_NEUTRAL_VARIETY = 25;
// Adjusted weights are shares of this total.
constexpr int64_t BOOK_WEIGHT_SCALE = 10000;
// The random generator's values run 0..BOOK_RANDOM_RANGE-1.
constexpr int BOOK_RANDOM_RANGE = 32768;

struct BookChoice {
  int64_t weight_sum;                     // S: the book weights of all candidates
  int64_t adjusted_sum;                   // D: the adjusted weights
  int64_t adjusted[BOOK_MAX_CANDIDATES];  // weights after the variety bonus, in 1/10000 of S
  int64_t random_point;                   // r, in 0..D-1
  int chosen;                             // index into the candidates, -1 when none
};

// Moves the entries whose move `pos` does not have (a damaged book, or a key
// another position shares) from `cands` to `dropped`, both in file order, so
// the legal entries are listed and chosen by their own weights.
void book_drop_illegal(const Position* pos, BookCandidates* cands, BookCandidates* dropped);

// Weighs the candidates for `variety` and picks one with the random value
// `random_value` (0..BOOK_RANDOM_RANGE-1). No choice (chosen = -1) when there
// are no candidates or all their weights are 0.
void book_choose(const BookCandidates& cands, int variety, int random_value, BookChoice* out);

// The entries the choice walks over and a listing shows: those of nonzero weight.
inline bool book_entry_walked(const BookEntry& e) { return e.weight != 0; }
