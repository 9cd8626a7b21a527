/*
 * Fills the board lookup tables once and answers whether, and from where, a colour attacks a
 * square. Squares are numbered rank * 8 + file, so a1 is 0 and h8 is 63, and colour 0 moves up the
 * board. The queries intersect a table entry for the target square with the piece bitboards, then
 * use the between table to reject blocked sliders. They give no valid answer until
 * init_board_tables has run.
 */
#include "board/attacks.h"

Bitboard king_attacks[64];
Bitboard knight_attacks[64];
Bitboard pawn_attacks[2][64];
Bitboard ray[8][64];
Bitboard bishop_empty[64];
Bitboard rook_empty[64];
Bitboard between[64][64];
Bitboard rank_neighbours[64];
Bitboard pawn_front_span[2][64];

namespace {
// File and rank steps, indexed by Direction; reordering that enum without these two arrays would
// mix up the rays.
constexpr int DIR_DF[8] = {0, 0, 1, -1, 1, -1, 1, -1};
constexpr int DIR_DR[8] = {1, -1, 0, 0, 1, 1, -1, -1};

// File and rank are tested separately so that a step cannot wrap round the edge: from h1 the step
// {1, 2} gives file 8 and is dropped, where plain square arithmetic would land on a4.
Bitboard step_set(int s, const int (*steps)[2], int n) {
  Bitboard b = 0;
  int f = square_file(s), r = square_rank(s);
  for (int i = 0; i < n; i++) {
    int nf = f + steps[i][0], nr = r + steps[i][1];
    if (nf >= 0 && nf < 8 && nr >= 0 && nr < 8) b |= bit(nr * 8 + nf);
  }
  return b;
}
}  // namespace

void init_board_tables() {
  static const int king_steps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  static const int knight_steps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
  static const int wpawn_steps[2][2] = {{-1, 1}, {1, 1}};
  static const int bpawn_steps[2][2] = {{-1, -1}, {1, -1}};
  for (int s = 0; s < 64; s++) {
    int f = square_file(s), r = square_rank(s);
    king_attacks[s] = step_set(s, king_steps, 8);
    knight_attacks[s] = step_set(s, knight_steps, 8);
    pawn_attacks[0][s] = r == 7 ? 0 : step_set(s, wpawn_steps, 2);
    pawn_attacks[1][s] = r == 0 ? 0 : step_set(s, bpawn_steps, 2);
    for (int d = 0; d < 8; d++) {
      Bitboard b = 0;
      for (int nf = f + DIR_DF[d], nr = r + DIR_DR[d]; nf >= 0 && nf < 8 && nr >= 0 && nr < 8;
           nf += DIR_DF[d], nr += DIR_DR[d])
        b |= bit(nr * 8 + nf);
      ray[d][s] = b;
    }
    bishop_empty[s] = ray[NORTH_EAST][s] | ray[NORTH_WEST][s] | ray[SOUTH_EAST][s] | ray[SOUTH_WEST][s];
    rook_empty[s] = ray[NORTH][s] | ray[SOUTH][s] | ray[EAST][s] | ray[WEST][s];
    rank_neighbours[s] = (f > 0 ? bit(s - 1) : 0) | (f < 7 ? bit(s + 1) : 0);
    // The span covers the square's own file and its neighbours, strictly ahead of it. For colour 0
    // on e2 that is files d to f on ranks 3 to 8.
    Bitboard files = 0;
    for (int ff = f - 1; ff <= f + 1; ff++)
      if (ff >= 0 && ff < 8) files |= 0x0101010101010101ull << ff;
    Bitboard ahead = 0, behind = 0;
    for (int rr = r + 1; rr < 8; rr++) ahead |= 0xFFull << (8 * rr);
    for (int rr = 0; rr < r; rr++) behind |= 0xFFull << (8 * rr);
    pawn_front_span[0][s] = files & ahead;
    pawn_front_span[1][s] = files & behind;
  }
  // A second pass, because it needs the finished rays of both squares. From a1 to d4 the
  // north-east ray of a1 loses the ray of d4 and d4 itself, leaving b2 and c3. Pairs on no common
  // line keep 0, the same value as adjacent squares.
  for (int a = 0; a < 64; a++) {
    for (int b = 0; b < 64; b++) {
      between[a][b] = 0;
      for (int d = 0; d < 8; d++) {
        if (!(ray[d][a] & bit(b))) continue;
        // squares of the ray from a that lie before b
        between[a][b] = ray[d][a] & ~ray[d][b] & ~bit(b);
      }
    }
  }
}

bool is_attacked(const Position* pos, int s, int k) {
  // Looks backwards from the target: a white pawn attacks e4 from d3 or f3, exactly the squares a
  // black pawn on e4 would attack, hence k ^ 1.
  if (pawn_attacks[k ^ 1][s] & pos->bb[k][PAWN]) return true;
  if (knight_attacks[s] & pos->bb[k][KNIGHT]) return true;
  if (king_attacks[s] & pos->bb[k][KING]) return true;
  Bitboard occ = occupancy(pos);
  for (Bitboard b = (pos->bb[k][BISHOP] | pos->bb[k][QUEEN]) & bishop_empty[s]; b;) {
    if (!(between[pop_lsb(b)][s] & occ)) return true;
  }
  for (Bitboard b = (pos->bb[k][ROOK] | pos->bb[k][QUEEN]) & rook_empty[s]; b;) {
    if (!(between[pop_lsb(b)][s] & occ)) return true;
  }
  return false;
}

// Tries pawn, knight, bishop, rook, queen, then king, so the result is a least valuable attacker.
// The caller's occ decides only which lines are blocked; the pieces themselves come from pos, even
// those left out of occ.
int find_attacker(const Position* pos, int s, int k, Bitboard occ) {
  Bitboard b = pawn_attacks[k ^ 1][s] & pos->bb[k][PAWN];
  if (b) return lsb(b);
  b = knight_attacks[s] & pos->bb[k][KNIGHT];
  if (b) return lsb(b);
  for (b = pos->bb[k][BISHOP] & bishop_empty[s]; b;) {
    int a = pop_lsb(b);
    if (!(between[a][s] & occ)) return a;
  }
  for (b = pos->bb[k][ROOK] & rook_empty[s]; b;) {
    int a = pop_lsb(b);
    if (!(between[a][s] & occ)) return a;
  }
  for (b = pos->bb[k][QUEEN] & (bishop_empty[s] | rook_empty[s]); b;) {
    int a = pop_lsb(b);
    if (!(between[a][s] & occ)) return a;
  }
  b = king_attacks[s] & pos->bb[k][KING];
  return b ? lsb(b) : NO_SQUARE;
}
