// Choosing among a position's book entries: weights, variety, the random point.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "book/book_choice.h"

namespace {

// Checks how book_choose turns the weights of a candidate list into one chosen index. candidates
// builds the list, at most BOOK_MAX_CANDIDATES long since nothing here checks the bound, and tally
// runs the choice over every random value the generator can give. The frequencies are therefore
// exact and repeatable, not sampled.
BookCandidates candidates(const std::vector<uint16_t>& weights) {
  BookCandidates c{};
  for (uint16_t w : weights) c.entry[c.count++] = BookEntry{1, uint16_t(c.count + 1), w, 0};
  return c;
}

// The share of 0..999 that a generator value lands on.
int spread(int random_value) { return int((uint32_t(random_value) * 98765u + 123456789u) % 1000u); }

// How often each candidate is chosen over every value the generator can give.
std::vector<int> tally(const BookCandidates& c, int variety) {
  // Draws that choose nothing are left out, so the counts add up to BOOK_RANDOM_RANGE only if
  // every draw gave a move.
  std::vector<int> counts(size_t(c.count), 0);
  for (int r = 0; r < BOOK_RANDOM_RANGE; ++r) {
    BookChoice choice;
    book_choose(c, variety, r, &choice);
    if (choice.chosen >= 0) counts[size_t(choice.chosen)]++;
  }
  return counts;
}

TEST(BookChoice, WeightsThreeAndOneSplitAtThreeQuarters) {
  BookCandidates c = candidates({3, 1});
  for (int r = 0; r < BOOK_RANDOM_RANGE; ++r) {
    BookChoice choice;
    book_choose(c, 25, r, &choice);
    ASSERT_EQ(choice.adjusted[0], 7500);
    ASSERT_EQ(choice.adjusted[1], 2500);
    ASSERT_EQ(choice.adjusted_sum, 10000);
    // The point is the spread's thousandth of the sum: 749 gives 7490 and the first move, 754
    // gives 7540 and the second.
    ASSERT_EQ(choice.random_point, spread(r) * 10);
    // r up to 7500 takes the first move, above it the second.
    ASSERT_EQ(choice.chosen, choice.random_point > 7500 ? 1 : 0) << "r=" << choice.random_point;
  }
}

TEST(BookChoice, VarietyZeroDropsTheLightMoves) {
  BookChoice choice;
  book_choose(candidates({100, 20}), 0, 0, &choice);
  // The dropped move's share is not handed on: the two values add up to 6250 here, not to 10000.
  EXPECT_EQ(choice.adjusted[0], 6250);
  EXPECT_EQ(choice.adjusted[1], 0);
  // Light moves anywhere in the list are never chosen.
  std::vector<int> counts = tally(candidates({100, 20, 100, 10}), 0);
  EXPECT_EQ(counts[1], 0);
  EXPECT_EQ(counts[3], 0);
  EXPECT_GT(counts[0], 0);
  EXPECT_GT(counts[2], 0);
}

TEST(BookChoice, FrequenciesFollowTheWeights) {
  // The weights add up to 100, so each one is also its expected percentage.
  const std::vector<uint16_t> weights = {50, 30, 15, 5};
  std::vector<int> counts = tally(candidates(weights), 25);
  for (size_t i = 0; i < weights.size(); ++i)
    EXPECT_NEAR(double(counts[i]) / BOOK_RANDOM_RANGE, weights[i] / 100.0, 0.01) << "move " << i;
}

TEST(BookChoice, HighVarietyFlattensTheChoice) {
  std::vector<int> neutral = tally(candidates({90, 10}), 25);
  std::vector<int> flat = tally(candidates({90, 10}), 100);
  EXPECT_GT(flat[1], neutral[1] * 3);
  EXPECT_LT(flat[0], neutral[0]);
}

TEST(BookChoice, ZeroWeightEntriesAreNotChosen) {
  std::vector<int> counts = tally(candidates({0, 40, 0, 60}), 25);
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(counts[2], 0);
  EXPECT_EQ(counts[1] + counts[3], BOOK_RANDOM_RANGE);
}

TEST(BookChoice, AllWeightsZeroOrNoCandidatesGiveNoMove) {
  for (const std::vector<uint16_t>& w : {std::vector<uint16_t>{0, 0, 0}, std::vector<uint16_t>{}}) {
    BookChoice choice;
    book_choose(candidates(w), 25, 123, &choice);
    EXPECT_EQ(choice.chosen, -1);
  }
}

TEST(BookChoice, HeavyWeightsDoNotOverflow) {
  // A full list of 128 maximum weights totals 8388480, and multiplying that by 1000 would already
  // pass 32 bits.
  std::vector<uint16_t> heavy(BOOK_MAX_CANDIDATES, 65535);
  std::vector<int> counts = tally(candidates(heavy), 100);
  int sum = 0;
  for (int n : counts) {
    EXPECT_GT(n, 0);
    sum += n;
  }
  // Equality shows that no draw fell past the last candidate.
  EXPECT_EQ(sum, BOOK_RANDOM_RANGE);
}

}  // namespace
