// Pawn structure (cached per pawn skeleton and king wings), passed and candidate pawns.
#include "board/see.h"
#include "eval/hce_terms.h"

// Scores pawns in three passes that add packed midgame and endgame values to each colour's
// accumulator. The structure pass must run first: it saves the whole accumulator in the pawn
// table, or overwrites it from there on a hit. The passed-pawn pass needs the full attack sets of
// both sides, so it follows the piece passes; it also raises the threat total of the side facing
// the pawn and records free_pawns. The candidate pass reads the same sets.
constexpr uint64_t WHITE_MIRROR_KEY = 0x6c43eb52aULL;
constexpr uint64_t BLACK_MIRROR_KEY = 0x3e2571cb4ULL;

constexpr int PASSER_THREAT[8] = {0, 0, 0, 150, 300, 600, 1200, 0};
constexpr float RANK_FACTOR[8] = {0.0f, 0.16f, 0.18f, 0.36f, 0.57f, 0.78f, 1.0f, 1.0f};
constexpr float CANDIDATE_FACTOR[8] = {0.0f, 0.15f, 0.30f, 0.45f, 0.60f, 0.75f, 0.90f, 1.0f};

// Whole ScorePair when the bit is set, else 0: the pawn loop stays free of
// data-dependent branches.
static inline ScorePair when(Bitboard set, int sq, ScorePair v) {
  return ScorePair(uint32_t(v) & (0u - uint32_t((set >> sq) & 1)));
}

static void pawn_squares(EvalInfo* ei, int c) {
  const ParamHandles& h = ei->params->handles;
  const Position* pos = ei->pos;
  EvalParam* const* pst = h.pst[ei->same_wing ? PST_P1 : PST_P2];
  EvalParam* const* defended = h.pst[PST_DP];
  EvalParam* const* connected = h.pst[PST_CP];
  Bitboard pawns = pos->bb[c][PAWN];
  Bitboard own_att = ei->att[c][1];
  // The square ahead is guarded by a pawn exactly when one stands beside it.
  Bitboard beside = c == WHITE ? own_att >> 8 : own_att << 8;
  // XOR with 7 mirrors files and with 56 mirrors ranks: a black pawn on e7 (52) with its king on
  // c8 uses 52 ^ 63 = 11, which is d2.
  int flip = ei->pst_xor[c];
  ScorePair acc = times(h.mtl[PAWN], popcount(pawns));
  for (Bitboard b = pawns; b;) {
    int sq = pop_lsb(b);
    int idx = sq ^ flip;
    add(acc, pst[idx]->packed);
    add(acc, when(own_att, sq, defended[idx]->packed));
    add(acc, when(beside, sq, connected[idx]->packed));
  }
  add(ei->acc[c], acc);
}

static void pawn_structure(EvalInfo* ei, int c) {
  const ParamHandles& h = ei->params->handles;
  Bitboard pawns = ei->pos->bb[c][PAWN];
  Bitboard span = ei->front_span[c];
  Bitboard isolated, weak;
  if (c == WHITE) {
    isolated = pawns & ~fill_down(span);
    // The span starts one rank ahead of each pawn, so shifting it back covers neighbour-file
    // squares level with or ahead of one. With white pawns on d4 and e3, d4 is covered by e3, but
    // nothing covers e3 and it counts as weak.
    weak = pawns & ~(span >> 8) & ~isolated;
  } else {
    isolated = pawns & ~fill_up(span);
    weak = pawns & ~(span << 8) & ~isolated;
  }
  // Marks pawns with an own pawn behind them: two on a file give one, three give two.
  Bitboard doubled = pawns & ei->front_fill[c];
  add(ei->acc[c], times(h.pawn_isolated, popcount(isolated)));
  add(ei->acc[c], times(h.pawn_weak, popcount(weak)));
  add(ei->acc[c], times(h.pawn_doubled, popcount(doubled)));
}

void eval_pawn_structure(EvalBlock* td, EvalInfo* ei) {
  const Position* pos = ei->pos;
  uint64_t key = pos->pawn_key;
  // The king wings select different square tables, so each of the four wing combinations needs its
  // own key.
  if (ei->pst_xor[WHITE] & 7) key ^= WHITE_MIRROR_KEY;
  if (ei->pst_xor[BLACK] & 7) key ^= BLACK_MIRROR_KEY;
  PawnEntry* e = &td->eval.pawn_table[key & (PAWN_TABLE_SIZE - 1)];
  td->pawn_probes++;
  if (e->key == key && ei->ply > 1) {
    td->pawn_hits++;
    ei->acc[WHITE] = e->white;
    ei->acc[BLACK] = e->black;
  } else {
    pawn_squares(ei, WHITE);
    pawn_squares(ei, BLACK);
    pawn_structure(ei, WHITE);
    pawn_structure(ei, BLACK);
    e->key = key;
    e->white = ei->acc[WHITE];
    e->black = ei->acc[BLACK];
  }
  // Blocking depends on every piece, which the pawn key does not cover, so it is added after the
  // entry is saved.
  const EvalParam* blocked = ei->params->handles.pawn_blocked;
  add(ei->acc[WHITE], times(blocked, popcount(pos->bb[WHITE][PAWN] & (ei->occupied >> 8))));
  add(ei->acc[BLACK], times(blocked, popcount(pos->bb[BLACK][PAWN] & (ei->occupied << 8))));
}

void eval_passed_pawns(EvalInfo* ei) {
  const ParamHandles& h = ei->params->handles;
  const Position* pos = ei->pos;
  Bitboard all_pawns = pos->bb[WHITE][PAWN] | pos->bb[BLACK][PAWN];
  ei->free_pawns = 0;
  for (Bitboard b = ei->passed; b;) {
    int sq = pop_lsb(b);
    int c = piece_colour(pos->board[sq]);
    int e = c ^ 1;
    int r = relative_rank(c, sq);
    if (r < 1 || r > 6) continue;  // only in positions the search never sees
    int dir = c == WHITE ? 8 : -8;
    Bitboard front = ray[c == WHITE ? NORTH : SOUTH][sq];
    int target = sq + dir;
    // From the start rank the goal becomes the double step: with e3 empty, a pawn on e2 is judged
    // by e4.
    if (r == 1 && !(ei->occupied & bit(target))) target += dir;
    if (front & all_pawns) continue;  // the front pawn of the file speaks for both
    int i = r - 1;
    ScorePair acc = h.ppawn_base[i]->packed;
    bool mobile = false, is_free = false;
    if (!(ei->occupied & bit(target)) && see(pos, c, sq, target) == 0) {
      mobile = true;
      add(acc, h.ppawn_mobile[i]->packed);
      Bitboard contested = front & (ei->att[e][0] | pos->bb[e][0]);
      // Free means that no enemy pawn or minor attacks the path, own men also attack each
      // contested square, and the enemy attacks none of them twice.
      if (!(front & ei->minor_att[e]) && !(contested & ~ei->att[c][0]) && !(contested & ei->double_att[e])) {
        is_free = true;
        add(acc, h.ppawn_free[i]->packed);
        ei->free_pawns |= bit(sq);
      }
    }
    // From relative rank 6 the target is already the last rank, and one more step would leave the
    // board.
    int ref = r < 6 ? target + dir : target;
    float f = RANK_FACTOR[r];
    const EvalParam* fk = h.ppawn_fkdist[distance(pos->king_sq[c], ref)];
    const EvalParam* ek = h.ppawn_ekdist[distance(pos->king_sq[e], ref)];
    // Each product is truncated before adding: at factor 0.57 two values of 7 give 3 + 3 = 6, not
    // 7.
    add(acc, make_sp(int(fk->mg * f) + int(ek->mg * f), int(ek->eg * f) + int(fk->eg * f)));
    if (ei->att[c][1] & bit(target)) add(acc, h.ppawn_connected[i]->packed);
    add(ei->acc[c], acc);
    int t = PASSER_THREAT[r];
    ei->threat[e] += is_free ? t : mobile ? t / 2 : t / 4;
  }
}

void eval_candidates(EvalInfo* ei) {
  const ParamHandles& h = ei->params->handles;
  const Position* pos = ei->pos;
  for (Bitboard b = ei->candidates; b;) {
    int sq = pop_lsb(b);
    int c = piece_colour(pos->board[sq]);
    int e = c ^ 1;
    int r = relative_rank(c, sq);
    if (r <= 2 || r > 6) continue;
    Bitboard front = ray[c == WHITE ? NORTH : SOUTH][sq];
    if (front & ei->occupied) continue;
    int supporters = popcount(rank_neighbours[sq] & pos->bb[c][PAWN]);
    // A single front square attacked twice makes two sentries and needs two supporters; with no
    // sentries, none are needed.
    int sentries = popcount(front & ei->att[e][0]) + ((front & ei->double_att[e]) ? 1 : 0);
    if (supporters < sentries) continue;
    int ref = square_file(sq) + (c == WHITE ? 48 : 8);
    float f = CANDIDATE_FACTOR[distance(pos->king_sq[e], ref)];
    add(ei->acc[c], scaled(h.candidate_passer[r - 1], f));
  }
}
