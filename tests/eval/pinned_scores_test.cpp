// Pinned scores of the shared evaluation positions. The hand-crafted
// evaluation is tuned as a whole: a change in any term, parameter handle,
// attack set or rounding step moves some of these numbers. A deliberate
// change of the evaluation must update the table in the same commit.
#include <iterator>
#include "eval_positions.h"
#include "hce_test_support.h"

namespace {

struct Pinned {
  int white_view;                    // score with `side` White, whoever is to move
  int against_white, against_black;  // threat values left in the ply record
};

// In the order of EVAL_TEST_FENS.
constexpr Pinned PINNED[] = {
    {21, 0, 0},      {69, 0, 0},      {61, 0, 0},   {-21, 256, 0},   {68, 0, 0},    {78, 0, 0},    {39, 0, 0},
    {88, 0, 0},      {47, 0, 0},      {-1, 0, 0},   {36, 0, 0},      {56, 0, 0},    {416, 0, 0},   {-246, 0, 0},
    {-73, 0, 0},     {328, 64, 0},    {-117, 0, 0}, {-7, 0, 0},      {41, 0, 0},    {-80, 0, 0},   {21, 0, 0},
    {386, 139, 0},   {55, 64, 0},     {64, 0, 0},   {102, 256, 256}, {26, 64, 256}, {-387, 0, 0},  {816, 0, 0},
    {14, 0, 0},      {-14, 0, 0},     {822, 0, 0},  {0, 0, 0},       {686, 0, 0},   {794, 0, 0},   {788, 0, 0},
    {-1256, 0, 0},   {1152, 0, 0},    {0, 0, 0},    {0, 0, 0},       {24, 256, 0},  {28, 0, 0},    {604, 0, 0},
    {285, 256, 256}, {6, 0, 0},       {-46, 0, 0},  {-54, 0, 0},     {-646, 0, 0},  {187, 0, 300}, {124, 0, 150},
    {10, 0, 0},      {24, 1200, 364}, {10, 0, 0},   {-354, 0, 0},    {-52, 0, 0},   {327, 0, 0},   {74, 0, 0},
    {-217, 150, 0},  {13, 0, 0},      {-57, 0, 0},  {675, 0, 300},   {-5, 0, 0},
};
static_assert(std::size(PINNED) == std::size(EVAL_TEST_FENS));

TEST(PinnedScores, SharedPositionsKeepTheirScores) {
  HceBlock b;
  for (size_t i = 0; i < std::size(PINNED); i++) {
    SCOPED_TRACE(EVAL_TEST_FENS[i]);
    b.set(EVAL_TEST_FENS[i]);
    b.td->plies[1].threat[0] = b.td->plies[1].threat[1] = -1;
    EXPECT_EQ(evaluate_hce(b.td, WHITE, 1, 0, 0), PINNED[i].white_view);
    int ignored;
    bool special = special_endgame(b.pos(), WHITE, &ignored);  // formula answers leave the ply record alone
    EXPECT_EQ(b.td->plies[1].threat[0], special ? -1 : PINNED[i].against_white);
    EXPECT_EQ(b.td->plies[1].threat[1], special ? -1 : PINNED[i].against_black);
    EXPECT_EQ(evaluate_hce(b.td, BLACK, 1, 0, 0), -PINNED[i].white_view);
  }
}

}  // namespace
