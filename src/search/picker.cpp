/*
 * Hands out a node's moves one at a time in stages (hash move, captures and promotions, then quiet
 * moves), so an early cut-off saves generating the rest. pick_next keeps its place in the ply
 * record's pick_mode and cursor, and its lists lie one behind the other on the thread's move
 * stack. Quiet moves are ordered by history, killer and reply tables that update_quiet_stats feeds
 * from search results. The caller sets pick_mode before the first call and tests legality itself.
 */
#include "search/picker.h"
#include <cassert>

#include "board/attacks.h"
#include "board/movegen.h"
#include "board/see.h"
#include "search/records.h"

namespace {

constexpr int HISTORY_START = 2048;
constexpr int HISTORY_MAX = 16384;
constexpr int STAGE_MASK = 0x0F;

enum Stage {
  STAGE_HASH = 0,
  STAGE_CAPTURES = 1,
  STAGE_CAPTURES_ONLY = 2,
  STAGE_GOOD_CAPTURES = 4,
  STAGE_SORTED_REST = 6,
  STAGE_UNSORTED_REST = 7,
};

// The low four bits hold the stage and the bits above keep the caller's flags. A freshly set mode
// has stage 0, which starts the picker over.
void set_stage(PlyRecord* pr, int stage) { pr->pick_mode = uint16_t((pr->pick_mode & ~STAGE_MASK) | stage); }

// Closes the list at `end` and starts the next two plies' lists behind it.
void terminate_list(ThreadData* td, int ply, MoveEntry* end) {
  assert(ply >= 0 && ply < MAX_PLY && end >= td->move_stack && end + 2 < td->move_stack + MOVE_STACK_SIZE);
  end->move = MOVE_END;
  // A stage that lengthens the list must come through here again, or a child's list would start
  // inside this one and overwrite moves still to be tried.
  if (ply + 1 < MAX_PLY) td->plies[ply + 1].list_begin = end + 1;
  if (ply + 2 < MAX_PLY) td->plies[ply + 2].list_begin = end + 2;
}

// Moves the first entry of greatest score between cursor and the terminator
// to the cursor.
MoveEntry* select_best(MoveEntry* cursor) {
  // One step of a selection sort per call, so a node that cuts off early never pays for ordering
  // the tail. The cursor must not rest on the terminator, because the scan starts one entry past
  // it.
  MoveEntry* best = cursor;
  for (MoveEntry* e = cursor + 1; e->move != MOVE_END; ++e)
    if (e->score > best->score) best = e;
  if (best != cursor) {
    MoveEntry tmp = *cursor;
    *cursor = *best;
    *best = tmp;
  }
  return cursor;
}

MoveEntry* list_end(MoveEntry* e) {
  while (e->move != MOVE_END) ++e;
  return e;
}

// The entry searched at a given ply, or null when that ply made no move
// (before the root, or a null move).
const MoveEntry* played_entry(const ThreadData* td, int ply) {
  if (ply < 1) return nullptr;
  const MoveEntry* e = td->plies[ply].cursor;
  if (!e || e->move == MOVE_NONE || e->move == MOVE_END) return nullptr;
  return e;
}

void score_captures(const Position* pos, MoveEntry* begin, MoveEntry* end, bool full) {
  int side = pos->side;
  for (MoveEntry* e = begin; e != end; ++e) {
    int victim = piece_type(e->captured);
    int mover = piece_type(e->piece);
    int order = victim_order_value[victim] - mover;
    if (!full) {
      e->score = int16_t(order);
      continue;
    }
    int gain = see(pos, side, move_from(e->move), move_to(e->move));
    // Losing captures get 4 or a little more and underpromotions 15. Both miss the 150 that the
    // good-captures stage asks for, so they wait and compete with the quiet moves, yet stay above
    // the 2 at which sorting stops.
    if (gain < -49) {
      e->score = int16_t(victim + 4);
    } else if (is_promotion(e->move) && promotion_type(e->move) != QUEEN) {
      e->score = 15;
    } else {
      e->score = int16_t(gain <= 49 ? order - 6 : order);
    }
  }
}

void score_quiets(const ThreadData* td, const PlyRecord* pr, MoveEntry* begin, MoveEntry* end) {
  int ply = td->ply;
  if (ply <= 1) {
    // The root orders its own moves; keep the picker's order deterministic.
    for (MoveEntry* e = begin; e != end; ++e) e->score = 0;
    return;
  }
  const MoveEntry* m1 = played_entry(td, ply - 1);
  const MoveEntry* m2 = m1 ? played_entry(td, ply - 2) : nullptr;
  int q = m1 ? piece_type(m1->piece) : 0;
  Move c1 = 0, c2 = 0, f = 0;
  if (m1) {
    c1 = td->counter1[m1->piece & 15][move_to(m1->move)];
    c2 = td->counter2[m1->piece & 15][move_to(m1->move)];
    if (m2) f = td->followup[m2->piece & 15][move_to(m2->move)];
  }
  for (MoveEntry* e = begin; e != end; ++e) {
    int p = e->piece & 15, t = move_to(e->move);
    // The mean of the slice for the previous mover's type and the general slice 0. With 2048 in
    // both it is (8 + 8) / 2 = 8, and a first killer reaches 68. search_moves reads the score too:
    // above 31 it eases the reduction, and a quarter of it delays late-move pruning.
    int score = (td->history[q][p][t] / 256 + td->history[0][p][t] / 256) / 2;
    Move m = e->move;
    if (!pr->in_check) {
      if (m == pr->killer1) score += 60;
      else if (m == pr->killer2) score += 55;
      else if (m == c1) score += 50;
      else if (m == c2) score += 45;
      else if (m == f) score += 40;
      else if (piece_type(e->piece) == PAWN) {
        // Ranks count from 0 on the mover's own side: a black pawn landing on a3 gives 7 - 2 = 5
        // and earns the bonus.
        int rel_rank = piece_colour(e->piece) == WHITE ? square_rank(t) : 7 - square_rank(t);
        if (rel_rank == 5 || rel_rank == 6) score += 30;
      }
    } else {
      if (m == pr->evasion_killer) score += 60;
      else if (m == c1) score += 55;
      else if (m == c2) score += 50;
    }
    e->score = int16_t(score);
  }
}

// Quiet moves and castling appended at the list's terminator; the low
// captures left before them stay in the same list.
void generate_quiets(Position* pos, ThreadData* td, PlyRecord* pr) {
  MoveEntry* start = list_end(pr->cursor);
  MoveEntry* end = gen_quiets(pos, pos->side, start, pr->checker_sq);
  terminate_list(td, td->ply, end);
  // Only the new entries are scored; captures left in front of them keep the values from
  // score_captures.
  score_quiets(td, pr, start, end);
  set_stage(pr, STAGE_SORTED_REST);
}

void emit(MoveEntry* e, Move move, int piece, int captured) {
  e->move = move;
  e->score = 0;
  e->piece = uint8_t(piece);
  e->captured = uint8_t(captured);
}

}  // namespace

// Intersects the squares each piece can reach with those from which its type attacks the enemy
// king. Only direct checks are found this way; a move that merely uncovers another piece's line is
// not produced.
MoveEntry* gen_quiet_checks(const Position* pos, MoveEntry* list) {
  int us = pos->side, them = 1 - us;
  int ksq = pos->king_sq[them];
  if (ksq >= 64) return list;
  const Bitboard* own = pos->bb[us];
  Bitboard occ = occupancy(pos);
  Bitboard empty = ~occ;

  // Pawn pushes onto squares that attack the king; pushes onto the seventh
  // rank come with the captures already.
  Bitboard seventh = us == WHITE ? 0x00FF000000000000ULL : 0x000000000000FF00ULL;
  // Looked up with the enemy's colour: the squares a pawn of theirs on the king's square would
  // attack are those from which one of ours attacks it.
  Bitboard pawn_targets = pawn_attacks[them][ksq] & empty & ~seventh;
  int dir = us == WHITE ? 8 : -8;
  Bitboard second = us == WHITE ? 0x000000000000FF00ULL : 0x00FF000000000000ULL;
  Bitboard pawns = own[PAWN];
  while (pawns) {
    int from = pop_lsb(pawns);
    int one = from + dir;
    // A blocked first square also rules out the double push below, which may not jump over a
    // piece.
    if (one < 0 || one > 63 || !(empty & bit(one))) continue;
    if (pawn_targets & bit(one)) emit(list++, make_move_word(from, one), pos->board[from], 0);
    if (second & bit(from)) {
      int two = one + dir;
      if ((pawn_targets & bit(two))) emit(list++, make_move_word(from, two), pos->board[from], 0);
    }
  }

  Bitboard knight_targets = knight_attacks[ksq] & empty;
  Bitboard knights = own[KNIGHT];
  while (knights) {
    int from = pop_lsb(knights);
    Bitboard to = knight_attacks[from] & knight_targets;
    while (to) emit(list++, make_move_word(from, pop_lsb(to)), pos->board[from], 0);
  }

  Bitboard diag_targets = (own[BISHOP] | own[QUEEN]) ? bishop_attacks(ksq, occ) & empty : 0;
  Bitboard straight_targets = (own[ROOK] | own[QUEEN]) ? rook_attacks(ksq, occ) & empty : 0;
  for (int type = BISHOP; type <= QUEEN; ++type) {
    Bitboard pieces = own[type];
    while (pieces) {
      int from = pop_lsb(pieces);
      Bitboard to;
      if (type == BISHOP) to = bishop_attacks(from, occ) & diag_targets;
      else if (type == ROOK) to = rook_attacks(from, occ) & straight_targets;
      else  // a queen checks from either kind of line, however it got there
        to = (bishop_attacks(from, occ) | rook_attacks(from, occ)) & (diag_targets | straight_targets);
      while (to) emit(list++, make_move_word(from, pop_lsb(to)), pos->board[from], 0);
    }
  }
  return list;
}

// Each call steps past the entry handed out last and resumes at the stored stage; a stage that
// runs dry goes on to the next within the same call. The cursor stays on the returned entry while
// its move is searched, which is how played_entry finds the moves that led to a node.
MoveEntry* pick_next(Position* pos) {
  ThreadData* td = thread_of(pos);
  int ply = td->ply;
  PlyRecord* pr = &td->plies[ply];
  int mode = pr->pick_mode;
  int stage = mode & STAGE_MASK;
  // After "none" the cursor rests on the terminator, so asking again gives none again.
  if (stage != STAGE_HASH && pr->cursor->move != MOVE_END) ++pr->cursor;
  bool full = (mode & PICK_FULL) != 0;

  switch (stage) {
    case STAGE_HASH:
      pr->cursor = pr->list_begin;
      if ((mode & PICK_HASH) && pr->hash_move) {
        Move m = pr->hash_move;
        MoveEntry* e = pr->list_begin;
        e->move = m;
        e->score = 255;
        e->piece = pos->board[move_from(m)];
        e->captured = pos->board[move_to(m)];
        // The next call steps onto this terminator and generates captures from there. The hash
        // move can come up again in a later stage; search_moves skips that repeat through
        // hash_seen.
        terminate_list(td, ply, e + 1);
        set_stage(pr, STAGE_CAPTURES);
        return e;
      }
      [[fallthrough]];
    case STAGE_CAPTURES: {
      MoveEntry* start = pr->cursor;
      MoveEntry* end = gen_captures(pos, pos->side, start, pr->checker_sq);
      end = gen_promotions(pos, pos->side, end, full);
      end = gen_seventh_pushes(pos, pos->side, end);
      terminate_list(td, ply, end);
      score_captures(pos, start, end, full);
      if (!full) {
        set_stage(pr, STAGE_CAPTURES_ONLY);
        goto captures_only;
      }
      set_stage(pr, STAGE_GOOD_CAPTURES);
      goto good_captures;
    }
    case STAGE_CAPTURES_ONLY:
    captures_only:
      if (pr->cursor->move == MOVE_END) {
        // With the flag set, quiet checks are written from the terminator on and handed out in
        // generation order, as they all score alike. The stage change keeps them from being
        // generated a second time.
        if (!(pr->pick_mode & PICK_CHECKS)) return nullptr;
        MoveEntry* start = pr->cursor;
        MoveEntry* end = gen_quiet_checks(pos, start);
        for (MoveEntry* e = start; e != end; ++e) e->score = 100;
        terminate_list(td, ply, end);
        set_stage(pr, STAGE_UNSORTED_REST);
        return start == end ? nullptr : start;
      }
      return select_best(pr->cursor);
    case STAGE_GOOD_CAPTURES:
    good_captures:
      if (pr->cursor->move != MOVE_END) {
        MoveEntry* e = select_best(pr->cursor);
        if (e->score > 150) return e;
      }
      // The entry that missed the mark is still under the cursor, so it is not lost: it competes
      // again among the quiet moves.
      generate_quiets(pos, td, pr);
      goto sorted_rest;
    case STAGE_SORTED_REST:
    sorted_rest : {
      if (pr->cursor->move == MOVE_END) return nullptr;
      MoveEntry* e = select_best(pr->cursor);
      // The best entry left scores 2 or less, so the others do too; they are handed out as they
      // stand, saving a scan per move.
      if (e->score <= 2) set_stage(pr, STAGE_UNSORTED_REST);
      return e;
    }
    case STAGE_UNSORTED_REST: return pr->cursor->move == MOVE_END ? nullptr : pr->cursor;
    default: return nullptr;
  }
}

void update_quiet_stats(ThreadData* td, int ply, const MoveEntry* entry, int depth, int score, int alpha) {
  if (depth < 0) depth = 0;
  if (depth >= MAX_PLY) depth = MAX_PLY - 1;
  int w = hist_bonus[depth];
  int p = entry->piece & 15, t = move_to(entry->move);
  const MoveEntry* m1 = played_entry(td, ply - 1);
  const MoveEntry* m2 = m1 ? played_entry(td, ply - 2) : nullptr;
  int q = m1 ? piece_type(m1->piece) : 0;
  int16_t& h = td->history[0][p][t];
  int16_t& g = td->history[q][p][t];

  if (score <= alpha) {
    h = int16_t(h - h * w / 2048);
    g = int16_t(g - g * w / 2048);
    return;
  }
  // With w = 64 a cell at 2048 rises by 14336 * 64 / 1024 = 896 to 2944, while a failure above
  // takes off 64. Steps shrink towards either end, so weights up to 1024 keep cells between 0 and
  // HISTORY_MAX.
  h = int16_t(h + (HISTORY_MAX - h) * w / 1024);
  g = int16_t(g + (HISTORY_MAX - g) * w / 1024);

  PlyRecord* pr = &td->plies[ply];
  Move m = entry->move;
  if (pr->in_check) {
    pr->evasion_killer = m;
  } else if (m != pr->killer1) {
    pr->killer2 = pr->killer1;
    pr->killer1 = m;
  }
  if (m1) {
    int pc = m1->piece & 15, to = move_to(m1->move);
    if (m != td->counter1[pc][to]) {
      td->counter2[pc][to] = td->counter1[pc][to];
      td->counter1[pc][to] = m;
    }
    if (m2) td->followup[m2->piece & 15][move_to(m2->move)] = m;
  }
}

void forget_killers(ThreadData* td) {
  for (auto& pr : td->plies) {
    pr.hash_move = 0;
    pr.killer1 = pr.killer2 = 0;
    pr.evasion_killer = 0;
  }
}

void reset_ordering(ThreadData* td) {
  // Starting at 2048 instead of 0 gives an untried quiet move a score of 8, above the picker's
  // sorting limit, and leaves room to fall.
  for (auto& slice : td->history)
    for (auto& row : slice)
      for (auto& cell : row) cell = HISTORY_START;
  for (int p = 0; p < 16; ++p)
    for (int s = 0; s < 64; ++s) td->counter1[p][s] = td->counter2[p][s] = td->followup[p][s] = 0;
  forget_killers(td);
}
