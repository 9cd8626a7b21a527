// Individual terms: each case sets one parameter to 1000 (middlegame) and reads
// how much it adds to its section for one colour, so 1000 means "counted once".
#include "eval/hce_terms.h"
#include "hce_test_support.h"

namespace {

// These tests check a chess evaluation one weight at a time on small hand-built positions. A table
// pairs each position with a weight, a section of the score, a colour and an expected amount, and
// one loop runs the whole table through the evaluator. The enumerators exist because the weights
// are reached through handles that belong to a block created at run time, so a constant table can
// only name them and leave the lookup for later. Three further tests use the same block to check
// fractional weights in both score halves, the threat values stored per ply, and the attack sets
// left behind after an evaluation.
enum ParamId {
  P_ISOLATED,
  P_WEAK,
  P_DOUBLED,
  P_BLOCKED,
  P_BASE_R7,
  P_BASE_R4,
  P_BASE_R6,
  P_MOBILE_R7,
  P_MOBILE_R2,
  P_FREE_R2,
  P_FK7,
  P_FK6,
  P_FK4,
  P_FK3,
  P_CONNECTED_R5,
  P_CANDIDATE_R5,
  P_KNIGHT_OUTPOST,
  P_KNIGHT_OUTPOST_ATK,
  P_BISHOP_MOB2,
  P_BISHOP_PAIR,
  P_RAMPAWNS,
  P_OPENFILE,
  P_ROOK_7TH,
  P_ROOK_MOB2,
  P_SHIELD,
  P_CHECKS,
  P_KING_TRAPPED,
  P_PAWN_DIST,
  P_BISHOP_MOB6,
  P_ROOK_MOB8,
  P_ROOK_MOB7,
  P_QUEEN_MOB16,
  P_QUEEN_MOB12,
  P_HUNG_PAWN,
  P_ATTACKED_PAWN,
  P_HUNG_MINOR,
  P_ATTACKED_MINOR,
  P_HUNG_MAJOR,
  P_PPUSH,
  P_PINNED,
  P_DANGER1,
  P_DANGER2
};

// Turns a table entry's id into a pointer to the live weight. The indices follow two conventions.
// Passed and candidate pawn tables indexed by rank start at the second rank, so the slot is rank
// minus 2: R2 is 0, R5 is 3 and R7 is 5. King distance and mobility tables are indexed by the
// count itself. For the a7 passer the white king on e1 is max(4, 7) = 7 steps from a8, hence slot
// 7; for the b2 passer it is 4 steps from b5 and 3 from b4, hence slots 4 and 3.
EvalParam* param(const ParamHandles& h, ParamId id) {
  switch (id) {
    case P_ISOLATED: return h.pawn_isolated;
    case P_WEAK: return h.pawn_weak;
    case P_DOUBLED: return h.pawn_doubled;
    case P_BLOCKED: return h.pawn_blocked;
    case P_BASE_R7: return h.ppawn_base[5];
    case P_BASE_R4: return h.ppawn_base[2];
    case P_BASE_R6: return h.ppawn_base[4];
    case P_MOBILE_R7: return h.ppawn_mobile[5];
    case P_MOBILE_R2: return h.ppawn_mobile[0];
    case P_FREE_R2: return h.ppawn_free[0];
    case P_FK7: return h.ppawn_fkdist[7];
    case P_FK6: return h.ppawn_fkdist[6];
    case P_FK4: return h.ppawn_fkdist[4];
    case P_FK3: return h.ppawn_fkdist[3];
    case P_CONNECTED_R5: return h.ppawn_connected[3];
    case P_CANDIDATE_R5: return h.candidate_passer[3];
    case P_KNIGHT_OUTPOST: return h.knight_outpost;
    case P_KNIGHT_OUTPOST_ATK: return h.knight_outpost_atk;
    case P_BISHOP_MOB2: return h.bishop_mob2;
    case P_BISHOP_PAIR: return h.bishop_pair;
    case P_RAMPAWNS: return h.bishop_rampawns;
    case P_OPENFILE: return h.rook_openfile;
    case P_ROOK_7TH: return h.rook_7th;
    case P_ROOK_MOB2: return h.rook_mob2;
    case P_SHIELD: return h.pawn_shield;
    case P_CHECKS: return h.enemy_checks;
    case P_KING_TRAPPED: return h.king_trapped;
    case P_PAWN_DIST: return h.king_pawn_dist;
    case P_BISHOP_MOB6: return h.bishop_mobility[6];
    case P_ROOK_MOB8: return h.rook_mobility[8];
    case P_ROOK_MOB7: return h.rook_mobility[7];
    case P_QUEEN_MOB16: return h.queen_mobility[16];
    case P_QUEEN_MOB12: return h.queen_mobility[12];
    case P_HUNG_PAWN: return h.hung_pawn;
    case P_ATTACKED_PAWN: return h.attacked_pawn;
    case P_HUNG_MINOR: return h.hung_minor;
    case P_ATTACKED_MINOR: return h.attacked_minor;
    case P_HUNG_MAJOR: return h.hung_major;
    case P_PPUSH: return h.ppush_threat;
    case P_PINNED: return h.pinned_piece;
    case P_DANGER1: return h.king_danger1;
    case P_DANGER2: return h.king_danger2;
  }
  // Reached only for a value without a case above. A new enumerator needs its own case, or the
  // null pointer goes on to the code that changes the weight.
  return nullptr;
}

// One row of the table. The row and colour fields pick the section and side whose score is read,
// which need not be the side to move: many entries have White to move and read Black's score. The
// expected value is a change in score caused by a weight of 1000, so it also shows multiples and
// fractions: 2000 is a term counted twice, 160 a factor of 0.16, and -666 minus two thirds cut
// toward zero. A label starting with "..." continues the entry before it.
struct TermCase {
  const char* what;
  const char* fen;
  ParamId id;
  int row;
  int colour;
  int expected;
};

// Many entries come in pairs, where a small change of position or a neighbouring weight must bring
// the term to 0. The zero entries often name the slot that a wrong rule would land on. Ra8, for
// example, sees 12 squares and loses 4 to the knight, which gives slot 8; if the rook's attack on
// a1 were excluded too, the count would be 7, so slot 7 is expected to add nothing. In the same
// way the queen on a8 must land on 19 - 3 = 16 and not on 12. When changing a position, recount
// the squares by hand, because one extra piece can move the count to another slot.
const TermCase CASES[] = {
    // Pawn structure.
    {"a2 without a b-pawn is isolated, c2 too", "4k3/p7/8/8/8/8/P1P5/4K3 w - -", P_ISOLATED, ROW_PAWNS, WHITE, 2000},
    {"a2 with b3 beside it is not isolated", "4k3/p7/8/8/8/1P6/P7/4K3 w - -", P_ISOLATED, ROW_PAWNS, WHITE, 0},
    {"b4 behind a5 and c5 is weak", "4k3/p7/8/P1P5/1P6/8/8/4K3 w - -", P_WEAK, ROW_PAWNS, WHITE, 1000},
    {"black b5 behind a4 and c4 is weak", "4k3/8/8/1p6/p1p5/8/P7/4K3 w - -", P_WEAK, ROW_PAWNS, BLACK, 1000},
    {"e2 e4: one doubled", "4k3/p7/8/8/4P3/8/4P3/4K3 w - -", P_DOUBLED, ROW_PAWNS, WHITE, 1000},
    {"e2 e3 e4: two doubled", "4k3/p7/8/8/4P3/4P3/4P3/4K3 w - -", P_DOUBLED, ROW_PAWNS, WHITE, 2000},
    {"pawns blocked by any piece", "4k3/p7/8/8/3nP3/3P4/8/4K3 w - -", P_BLOCKED, ROW_PAWNS, WHITE, 1000},
    {"black pawn blocked from below", "4k3/8/8/p7/P7/8/8/4K3 w - -", P_BLOCKED, ROW_PAWNS, BLACK, 1000},
    // Passed pawns.
    {"a7 passer with a8 occupied scores its base", "n3k3/P6p/8/8/8/8/8/4K3 w - -", P_BASE_R7, ROW_PPAWNS, WHITE,
     1000},
    {"... but is not mobile", "n3k3/P6p/8/8/8/8/8/4K3 w - -", P_MOBILE_R7, ROW_PPAWNS, WHITE, 0},
    {"... and measures the king distance to a8", "n3k3/P6p/8/8/8/8/8/4K3 w - -", P_FK7, ROW_PPAWNS, WHITE, 1000},
    {"b2 passer is judged on b4: mobile", "4k3/7p/8/8/8/8/1P6/4K3 w - -", P_MOBILE_R2, ROW_PPAWNS, WHITE, 1000},
    {"... distance to b5, rank factor 0.16", "4k3/7p/8/8/8/8/1P6/4K3 w - -", P_FK4, ROW_PPAWNS, WHITE, 160},
    {"... not to b4", "4k3/7p/8/8/8/8/1P6/4K3 w - -", P_FK3, ROW_PPAWNS, WHITE, 0},
    {"... and it is free", "4k3/7p/8/8/8/8/1P6/4K3 w - -", P_FREE_R2, ROW_PPAWNS, WHITE, 1000},
    {"a knight watching the path spoils free", "4k3/7p/8/2n5/8/8/1P6/4K3 w - -", P_FREE_R2, ROW_PPAWNS, WHITE, 0},
    {"b2 passer that b4 loses is not mobile", "4k3/7p/8/8/2p5/8/1P6/4K3 w - -", P_MOBILE_R2, ROW_PPAWNS, WHITE, 0},
    {"two passers on the d-file: rear one silent", "4k3/7p/3P4/8/3P4/8/8/4K3 w - -", P_BASE_R4, ROW_PPAWNS, WHITE, 0},
    {"... front one scores", "4k3/7p/3P4/8/3P4/8/8/4K3 w - -", P_BASE_R6, ROW_PPAWNS, WHITE, 1000},
    {"passer whose target a pawn guards", "4k3/7p/8/3PP3/8/8/8/4K3 w - -", P_CONNECTED_R5, ROW_PPAWNS, WHITE, 2000},
    {"black passer counts for Black", "4k3/8/8/8/8/p7/8/4K2R w - -", P_FK6, ROW_PPAWNS, BLACK, 0},
    // Candidate passers.
    {"e5 candidate, no supporter against one sentry", "k7/5p2/8/4P3/8/8/8/4K3 w - -", P_CANDIDATE_R5, ROW_PPAWNS,
     WHITE, 0},
    {"e5 candidate with d5 beside it", "k7/5p2/8/3PP3/8/8/8/4K3 w - -", P_CANDIDATE_R5, ROW_PPAWNS, WHITE, 600},
    // Knights and bishops.
    {"knight on d5 defended by c4: full outpost", "4k3/8/8/3N4/2P5/8/8/4K3 w - -", P_KNIGHT_OUTPOST, ROW_KNIGHTS,
     WHITE, 1000},
    {"without the pawn: 0.4 of it", "4k3/7p/8/3N4/8/8/8/4K3 w - -", P_KNIGHT_OUTPOST, ROW_KNIGHTS, WHITE, 400},
    {"a black pawn can drive it away", "4k3/2p5/8/3N4/2P5/8/8/4K3 w - -", P_KNIGHT_OUTPOST, ROW_KNIGHTS, WHITE, 0},
    {"knight aiming at an outpost", "4k3/7p/8/8/8/2N5/8/4K3 w - -", P_KNIGHT_OUTPOST_ATK, ROW_KNIGHTS, WHITE, 1000},
    {"bishop x-rays its own queen to the centre", "4k3/7p/8/8/8/2Q5/1B6/4K3 w - -", P_BISHOP_MOB2, ROW_BISHOPS, WHITE,
     4000},
    {"bishop stopped by a pawn sees only c3", "4k3/8/8/8/8/2P5/1B6/4K3 w - -", P_BISHOP_MOB2, ROW_BISHOPS, WHITE,
     1000},
    // Ba8 sees 7 squares; the c4 pawn takes d5, the g1 knight's f3 still counts.
    {"bishop mobility avoids pawn attacks only", "b3k3/8/8/8/2P5/8/8/4K1N1 b - -", P_BISHOP_MOB6, ROW_BISHOPS, BLACK,
     1000},
    {"bishop pair", "4k3/8/8/8/8/8/8/2B1KB2 w - -", P_BISHOP_PAIR, ROW_BISHOPS, WHITE, 1000},
    {"two bishops of one colour are no pair", "4k3/8/8/8/8/4B3/8/2B1K3 w - -", P_BISHOP_PAIR, ROW_BISHOPS, WHITE, 0},
    {"rammed pawns on the bishop's colour", "4k3/8/8/2pp4/2PP4/8/8/2B1K3 w - -", P_RAMPAWNS, ROW_BISHOPS, WHITE,
     1000},
    {"... and for Black's bishop", "2b1k3/8/8/2pp4/2PP4/8/8/4K3 w - -", P_RAMPAWNS, ROW_BISHOPS, BLACK, 1000},
    // Rooks.
    {"rook on a file with an enemy pawn is not open", "4k3/4p3/8/8/8/8/8/4RK2 w - -", P_OPENFILE, ROW_ROOKS, WHITE,
     0},
    {"rook on an open file", "4k3/3p4/8/8/8/8/8/4RK2 w - -", P_OPENFILE, ROW_ROOKS, WHITE, 1000},
    {"rook on e7, king on g8", "6k1/4R3/p7/8/8/8/8/6K1 w - -", P_ROOK_7TH, ROW_ROOKS, WHITE, 1000},
    {"rook on e7, king on g6", "8/4R3/p5k1/8/8/8/8/6K1 w - -", P_ROOK_7TH, ROW_ROOKS, WHITE, 0},
    {"rook file squares in the enemy half", "4k3/p7/8/8/8/8/8/4RK2 w - -", P_ROOK_MOB2, ROW_ROOKS, WHITE, 4000},
    // Black is scored after White's rooks and queen have filled their attack sets.
    // Ra8 sees 12 squares; the c6 knight takes a7, a5, b8, d8, the b1 rook's a1 still counts.
    {"rook mobility avoids minor-piece attacks only", "r5k1/8/2N5/8/8/8/8/1R2K3 b - -", P_ROOK_MOB8, ROW_ROOKS, BLACK,
     1000},
    {"... not every enemy attack", "r5k1/8/2N5/8/8/8/8/1R2K3 b - -", P_ROOK_MOB7, ROW_ROOKS, BLACK, 0},
    // Qa8 sees 19 squares; the b1 rook takes a1, b7, b8, the h6 queen's a6, c6, f8, h1 still count.
    {"queen mobility avoids rook-level attacks", "q5k1/8/7Q/8/8/8/8/1R2K3 b - -", P_QUEEN_MOB16, ROW_QUEENS, BLACK,
     1000},
    {"... not the enemy queen's", "q5k1/8/7Q/8/8/8/8/1R2K3 b - -", P_QUEEN_MOB12, ROW_QUEENS, BLACK, 0},
    // King safety.
    {"shelter with one pawn against a queen", "3qk3/8/8/8/8/8/6P1/6K1 w - -", P_SHIELD, ROW_KING, WHITE, -666},
    {"full shelter needs no bonus", "3qk3/8/8/8/8/8/5PPP/6K1 w - -", P_SHIELD, ROW_KING, WHITE, 0},
    {"no king safety against rook and minor", "2r1k1n1/8/8/8/8/8/6P1/6K1 w - -", P_SHIELD, ROW_KING, WHITE, 0},
    {"no danger either", "2r1k1n1/8/8/8/8/8/8/6K1 w - -", P_DANGER2, ROW_KING, WHITE, 0},
    {"safe rook and queen checks on the back rank", "rq2k3/8/8/8/8/8/5PPP/6K1 w - -", P_CHECKS, ROW_KING, WHITE,
     2000},
    // units 5 (queen on the zone) - 8 (shelter) + 4 (rook line) + 10 (two queen squares) + 4 (checks) = 15
    {"danger with a queen, 15 units", "rq2k3/8/8/8/8/8/5PPP/6K1 w - -", P_DANGER1, ROW_KING, WHITE, 368},
    {"... scaled on the queenless entry", "rq2k3/8/8/8/8/8/5PPP/6K1 w - -", P_DANGER2, ROW_KING, WHITE, 0},
    {"king boxed in by its own pieces", "k7/8/8/8/8/8/PP6/KB6 w - -", P_KING_TRAPPED, ROW_KING, WHITE, 1000},
    {"king far from the only pawn path", "k7/8/8/8/8/8/7P/K6n w - -", P_PAWN_DIST, ROW_KING, WHITE, 1000},
    {"no pawns: no distance term", "k7/8/8/8/3n4/8/8/K6R w - -", P_PAWN_DIST, ROW_KING, WHITE, 0},
    // Threats.
    {"pawn attacked by a rook, undefended: hanging", "4k3/8/8/8/4r3/8/4P3/K7 w - -", P_HUNG_PAWN, ROW_THREATS, WHITE,
     1000},
    {"pawn attacked once, defended once: attacked", "4k3/8/8/8/4r3/8/4P3/4K3 w - -", P_ATTACKED_PAWN, ROW_THREATS,
     WHITE, 1000},
    {"knight attacked by a pawn: hanging", "4k3/8/8/3p4/4N3/8/8/4RK2 w - -", P_HUNG_MINOR, ROW_THREATS, WHITE, 1000},
    {"... and attacked, no pawn defends it", "4k3/8/8/3p4/4N3/8/8/4RK2 w - -", P_ATTACKED_MINOR, ROW_THREATS, WHITE,
     1000},
    {"an undefended minor is only hanging", "4k3/8/8/3p4/4N3/8/8/4K3 w - -", P_ATTACKED_MINOR, ROW_THREATS, WHITE, 0},
    {"pawn-defended knight attacked by a rook", "4k3/8/4r3/8/4N3/5P2/8/K7 w - -", P_ATTACKED_MINOR, ROW_THREATS,
     WHITE, 0},
    {"rook attacked by a bishop, though defended", "4k3/8/8/8/8/2b5/8/RK6 w - -", P_HUNG_MAJOR, ROW_THREATS, WHITE,
     1000},
    {"queen attacked by a rook only", "r3k3/8/8/8/8/8/8/Q3K3 w - -", P_HUNG_MAJOR, ROW_THREATS, WHITE, 0},
    {"b4-b5 would attack the c6 knight", "4k3/8/2n5/8/1P6/8/8/4K3 w - -", P_PPUSH, ROW_THREATS, BLACK, 1000},
    {"not when the knight already hangs", "4k3/8/2n5/8/BP6/8/8/4K3 w - -", P_PPUSH, ROW_THREATS, BLACK, 0},
    {"double step e2-e4 would attack d5", "4k3/8/8/3n4/8/8/4P3/4K3 w - -", P_PPUSH, ROW_THREATS, BLACK, 1000},
    // Pins.
    {"knight pinned on the e-file", "4r1k1/8/8/8/8/8/4N3/4K3 w - -", P_PINNED, ROW_THREATS, WHITE, 1000},
    {"two pieces between: no pin", "4r1k1/8/8/8/4P3/8/4N3/4K3 w - -", P_PINNED, ROW_THREATS, WHITE, 0},
    {"bishop pinned to the queen", "6k1/8/8/8/b7/8/2B5/3QK3 w - -", P_PINNED, ROW_THREATS, WHITE, 1000},
    {"black piece pinned by a white bishop", "4k3/3n3p/8/1B6/8/8/P7/4K3 w - -", P_PINNED, ROW_THREATS, BLACK, 1000},
};

// Runs the whole table. The expectations are non-fatal, so one wrong term does not hide the
// results of those after it.
TEST(Terms, EachTermCountsWhatItDescribes) {
  // One block serves all the cases, so a weight left changed by one of them would carry over into
  // the next.
  HceBlock b;
  for (const TermCase& c : CASES) {
    // Every failure is reported from the same source line, so the trace adds the label and the
    // position to tell which entry it was.
    SCOPED_TRACE(std::string(c.what) + "  " + c.fen);
    EXPECT_EQ(b.term(c.fen, param(b.handles(), c.id), c.row, c.colour), c.expected);
  }
}

// Measures a term at its normal weight instead of 1000, by evaluating once with the weight and
// once with it zeroed and taking the difference. This covers the endgame half as well, which the
// table does not read.
TEST(Terms, OutpostFractionTruncatesEachHalf) {
  HceBlock b;
  // The knight on d5 has no pawn defending it, so it earns 0.4 of the outpost weight, as in the
  // table entry with the same position.
  const char* fen = "4k3/7p/8/3N4/8/8/8/4K3 w - -";
  EvalParam* p = b.handles().knight_outpost;
  b.eval_rows(fen);
  // Copied out before the second evaluation, which writes its result to the same place.
  ScorePair with = b.td->eval.info.rows[ROW_KNIGHTS][WHITE];
  // Keeps both halves of the weight so that it can be put back once the zeroed run has been read.
  EvalParam saved = *p;
  HceBlock::set_param(p, 0);
  b.eval_rows(fen);
  ScorePair without = b.td->eval.info.rows[ROW_KNIGHTS][WHITE];
  *p = saved;
  // Both halves are packed in one integer. Subtracting as unsigned lets a borrow wrap around,
  // where signed overflow would be undefined.
  ScorePair d = ScorePair(uint32_t(with) - uint32_t(without));
  // The exact products are 14.4 and 3.2, and each half loses its fraction separately.
  EXPECT_EQ(sp_mg(d), 14);  // 36 x 0.4
  EXPECT_EQ(sp_eg(d), 3);   // 8 x 0.4
}

// Checks that a full evaluation leaves its threat values in the record of the ply it was given.
// Slot 0 holds what is threatened against White and slot 1 what is threatened against Black, so a
// white passer shows up in slot 1. The last position fills both slots from a single evaluation.
TEST(Terms, ThreatsReachThePlyRecord) {
  HceBlock b;
  struct Case {
    const char* fen;
    int against_white, against_black;
  } cases[] = {
      {"n3k3/P6p/8/8/8/8/8/4K3 w - -", 0, 300},       // blocked a7 passer: 1200 / 4
      {"4k3/7p/8/8/8/8/1P6/4K3 w - -", 0, 0},         // rank 2 passer: no threat value
      {"4k3/7p/1P6/8/8/8/8/4K3 w - -", 0, 600},       // free b6 passer
      {"4k3/8/8/8/8/8/8/2R1K1n1 w - -", 0, 0},        // knight g1 defended by nobody, attacked by nobody
      {"4k3/8/2n5/8/8/8/3PP3/2R1K3 w - -", 0, 256},   // knight hanging to the rook
      {"4k3/8/8/8/4r3/8/4P3/K7 w - -", 64, 0},        // pawn hanging to the rook
      {"4k3/8/8/8/8/4n3/4qPPP/6K1 w - -", 800, 256},  // queen on f1 with the knight's help; Ne3 hangs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    b.set(c.fen);
    // No case expects -5, so a slot the evaluation failed to write shows up even where the right
    // answer is 0.
    b.td->plies[4].threat[0] = b.td->plies[4].threat[1] = -5;
    // The ply passed here must match the record that is primed above and read below.
    evaluate_hce(b.td, b.pos()->side, 4, 0, 0);
    EXPECT_EQ(b.td->plies[4].threat[0], c.against_white);
    EXPECT_EQ(b.td->plies[4].threat[1], c.against_black);
  }
}

// Checks how the attack sets left by an evaluation relate to each other. The mobility and threat
// terms depend on them, so a set that misses a piece would shift those scores without any other
// sign.
TEST(Terms, AttackSetsAreCompleteForLaterGroups) {
  HceBlock b;
  // Both sides still have every kind of piece here, so none of the sets compared below is
  // trivially empty.
  b.eval_rows("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq -");
  const EvalInfo& ei = b.td->eval.info;
  for (int c = 0; c < 2; c++) {
    Bitboard all = 0;
    // Types run from 1 for pawns to 6 for the king, and slot 0 must be the union of them all.
    for (int t = 1; t <= 6; t++) all |= ei.att[c][t];
    EXPECT_EQ(ei.att[c][0], all);
    // The levels are cumulative: pawns with knights and bishops, then rooks added, then queens.
    // The king's attacks are in slot 0 but in none of these levels, and the minor level includes
    // the pawns despite its name.
    EXPECT_EQ(ei.minor_att[c], ei.att[c][1] | ei.att[c][2] | ei.att[c][3]);
    EXPECT_EQ(ei.rook_att_level[c], ei.minor_att[c] | ei.att[c][4]);
    EXPECT_EQ(ei.piece_att[c], ei.rook_att_level[c] | ei.att[c][5]);
    // A square attacked twice must also be in the set of squares attacked at least once.
    EXPECT_EQ(ei.double_att[c] & ~ei.att[c][0], 0u);
  }
  // Squares are numbered from a1 = 0 as 8 times the rank index plus the file index, so e5 is 8 x 4
  // + 4 = 36, f2 is 13 and d5 is 35.
  EXPECT_TRUE(ei.att[WHITE][KNIGHT] & bit(36));  // Nf3 hits e5
  EXPECT_TRUE(ei.att[BLACK][BISHOP] & bit(13));  // Bc5 hits f2 ...
  EXPECT_FALSE(ei.double_att[BLACK] & bit(13));  // ... alone
  // The e4 pawn attacks d5 as well, so the square has three attackers in all.
  EXPECT_TRUE(ei.double_att[WHITE] & bit(35));   // d5: Nc3 and Bc4
}

}  // namespace
