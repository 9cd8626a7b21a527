/*
 * Plays and takes back moves on a Position, keeping board array, bitboards, material sums and hash
 * keys in step. Each move pushes a StateEntry onto the history of the position's thread block, and
 * the matching unmake pops it, so calls must nest strictly. The draw tests read the same history
 * to find repetitions. The game functions at the end wrap this for the played game: they hold ply
 * at 1 and keep the history within its limit.
 */
#include "board/makemove.h"
#include <cstring>
#include <cassert>
#include "board/attacks.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/block.h"

// When set, it is called before each move with the position still unchanged; a null move is passed
// as 0.
void (*trace_hook)(const Position* pos, Move move) = nullptr;

namespace {
// The castling bits lost when a move leaves or reaches a square. The king squares hold both bits
// of their side, 3 = 2 | 1 and 12 = 8 | 4.
constexpr uint8_t CASTLE_MASK[64] = {2, 0, 0, 0, 3, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 12, 0, 0, 4};
constexpr int PAWN_DIR[2] = {8, -8};

// XOR both sets and clears, so the caller must know whether the piece is there. Entry 0 of each
// colour is the union of its pieces and has to flip along with the piece's own board.
inline void toggle(Position* pos, int colour, int type, int sq) {
  assert(sq >= 0 && sq < 64 && type >= PAWN && type <= KING);
  pos->bb[colour][0] ^= bit(sq);
  pos->bb[colour][type] ^= bit(sq);
}

// Updates the material sums but neither the hash keys nor king_sq; those are left to the callers,
// because unmaking restores the keys from the history instead.
inline void remove_piece(Position* pos, int colour, int type, int sq) {
  pos->board[sq] = 0;
  toggle(pos, colour, type, sq);
  pos->mat_sig[colour] -= MAT_SIG_VALUE[type];
  pos->nonpawn_mat[colour] -= NONPAWN_VALUE[type];
}

inline void add_piece(Position* pos, int colour, int type, int sq) {
  pos->board[sq] = uint8_t(make_piece(colour, type));
  toggle(pos, colour, type, sq);
  pos->mat_sig[colour] += MAT_SIG_VALUE[type];
  pos->nonpawn_mat[colour] += NONPAWN_VALUE[type];
}

// The target must be empty in the bitboards: a captured piece has to be removed first, or its bit
// would remain under the mover.
inline void shift_piece(Position* pos, int colour, int type, int from, int to) {
  pos->board[to] = pos->board[from];
  pos->board[from] = 0;
  pos->bb[colour][0] ^= bit(from) | bit(to);
  pos->bb[colour][type] ^= bit(from) | bit(to);
}
}  // namespace

// Does not test legality; a move that leaves the own king attacked is played all the same.
void make_move(Position* pos, Move move) {
  if (trace_hook) trace_hook(pos, move);
  BoardBlock* td = pos->thread;
  // The history entry written here and the ply record after the move must exist.
  assert(td->hist_len < HIST_SIZE && td->ply + 1 < MAX_PLY);
  int from = move_from(move), to = move_to(move);
  int mover = pos->board[from], victim = pos->board[to];
  int us = pos->side, them = us ^ 1;
  int type = piece_type(mover);

  StateEntry* e = &td->states[td->hist_len];
  e->key = pos->key;
  e->pawn_key = pos->pawn_key;
  e->move = move;
  // Only the type is stored, as the colour follows from the side to move. An en-passant capture
  // stores 0 because its target square is empty; unmake_move recognises it by the saved en-passant
  // square.
  e->captured = uint8_t(victim & 7);
  e->ep_square = pos->ep_square;
  e->fifty = pos->fifty;
  e->castle = pos->castle;
  td->hist_len++;
  td->ply++;
  td->last_move = move;

  int old_ep = pos->ep_square, old_castle = pos->castle;
  uint64_t key = pos->key;
  pos->ep_square = NO_SQUARE;
  // The target square counts too: capturing a rook on its home square also ends that castling
  // right.
  pos->castle = uint8_t(old_castle & ~(CASTLE_MASK[from] | CASTLE_MASK[to]));
  // Saturates: a long game without progress must not wrap to a fresh count.
  if (pos->fifty < 255) pos->fifty++;
  pos->side = uint8_t(them);
  // Row 0 of zobrist belongs to no piece and serves both uses: the four castling bits index
  // entries 0 to 15, en-passant squares 16 to 23 or 40 to 47, so they do not collide.
  if (old_ep != NO_SQUARE) key ^= zobrist[0][old_ep];
  if (pos->castle != old_castle) key ^= zobrist[0][old_castle] ^ zobrist[0][pos->castle];

  if (victim) {
    int vt = piece_type(victim);
    remove_piece(pos, them, vt, to);
    // Only an unsound set-up lets a king be taken; its square must not keep
    // pointing at the capturing piece.
    if (vt == KING && pos->king_sq[them] == to) pos->king_sq[them] = NO_SQUARE;
    key ^= zobrist[victim][to];
    if (vt == PAWN) pos->pawn_key ^= zobrist[victim][to];
    pos->fifty = 0;
  }
  shift_piece(pos, us, type, from, to);
  key ^= zobrist[mover][from];

  if (type != PAWN) {
    key ^= zobrist[mover][to];
    if (type == KING) {
      // Castling is encoded as a king move of two squares. From e1 (4) to g1 (6) the rook goes
      // from 7 to 5; to c1 (2) it goes from 0 to 3.
      if (to == from + 2 || to == from - 2) {
        int rf = to == from + 2 ? from + 3 : from - 4;
        int rt = to == from + 2 ? from + 1 : from - 1;
        int rook = make_piece(us, ROOK);
        shift_piece(pos, us, ROOK, rf, rt);
        key ^= zobrist[rook][rf] ^ zobrist[rook][rt];
        pos->fifty = 0;
      }
      pos->king_sq[us] = uint8_t(to);
    }
  } else {
    int dir = PAWN_DIR[us];
    pos->pawn_key ^= zobrist[mover][from] ^ zobrist[mover][to];
    key ^= zobrist[mover][to];
    pos->fifty = 0;
    if (to == from + 2 * dir) {
      // Only a square an enemy pawn can take on is part of the position: a
      // double step nobody can answer en passant repeats the same position
      // as any other way of reaching it, as GUIs count repetitions.
      if (pawn_attacks[us][from + dir] & pos->bb[them][PAWN]) {
        // After e2-e4 (12 to 28) this is e3, 20. The test above looks at d4 and f4, the squares
        // from which a black pawn could take there.
        pos->ep_square = uint8_t(from + dir);
        key ^= zobrist[0][from + dir];
      }
    } else if (to == old_ep) {
      // The comparison uses old_ep since the field was cleared earlier. The victim stands behind
      // the target: a white pawn taking on d6 (43) removes the pawn on d5 (35).
      int vsq = to - dir;
      int vp = make_piece(them, PAWN);
      remove_piece(pos, them, PAWN, vsq);
      key ^= zobrist[vp][vsq];
      pos->pawn_key ^= zobrist[vp][vsq];
    } else if (square_rank(to) == 0 || square_rank(to) == 7) {
      // The pawn has already been moved to the last rank and hashed in there, so board and both
      // keys must drop it again before the new piece is added.
      remove_piece(pos, us, PAWN, to);
      key ^= zobrist[mover][to];
      pos->pawn_key ^= zobrist[mover][to];
      int pt = promotion_type(move);
      add_piece(pos, us, pt, to);
      key ^= zobrist[make_piece(us, pt)][to];
    }
  }
  // Bit 0 of the key is reserved for the side to move, so equal placements with different sides to
  // move never share a key.
  pos->key = (key & ~uint64_t(1)) + pos->side;
}

void unmake_move(Position* pos) {
  BoardBlock* td = pos->thread;
  assert(td->hist_len > 0 && td->ply > 0);  // a move to take back
  // After the decrement hist_len indexes the entry that make_move wrote. Side and en-passant
  // square are restored before the pieces, because the steps below rely on their values from
  // before the move.
  td->hist_len--;
  td->ply--;
  const StateEntry* e = &td->states[td->hist_len];
  td->last_move = td->hist_len > 0 ? td->states[td->hist_len - 1].move : 0;
  pos->ep_square = e->ep_square;
  pos->castle = e->castle;
  pos->fifty = e->fifty;
  pos->side ^= 1;
  int us = pos->side, them = us ^ 1;
  Move move = e->move;
  int from = move_from(move), to = move_to(move);
  // After a promotion this is the promoted piece, not the pawn; it travels back to the start
  // square and is exchanged for a pawn there further down.
  int type = piece_type(pos->board[to]);
  shift_piece(pos, us, type, to, from);
  // Has to follow the shift, which clears the target square in the board array.
  if (e->captured) {
    add_piece(pos, them, e->captured, to);
    if (e->captured == KING && pos->king_sq[them] == NO_SQUARE) pos->king_sq[them] = uint8_t(to);
  }
  if (type == PAWN && to == pos->ep_square) add_piece(pos, them, PAWN, to - PAWN_DIR[us]);
  if (type == KING) {
    if (to == from + 2 || to == from - 2) {
      int rf = to == from + 2 ? from + 3 : from - 4;
      int rt = to == from + 2 ? from + 1 : from - 1;
      shift_piece(pos, us, ROOK, rt, rf);
    }
    pos->king_sq[us] = uint8_t(from);
  }
  if (is_promotion(move)) {
    remove_piece(pos, us, type, from);
    add_piece(pos, us, PAWN, from);
  }
  // The saved keys are copied back, which is why none of the piece changes above touches them.
  pos->key = e->key;
  pos->pawn_key = e->pawn_key;
}

// Passes the turn without moving a piece. The pawn key is not saved, since it cannot change, so
// the entry must be taken back with unmake_null: unmake_move would read that unset field and treat
// 0 as a real move.
void make_null(Position* pos) {
  if (trace_hook) trace_hook(pos, 0);
  BoardBlock* td = pos->thread;
  assert(td->hist_len < HIST_SIZE && td->ply + 1 < MAX_PLY);
  StateEntry* e = &td->states[td->hist_len];
  e->key = pos->key;
  e->move = 0;
  e->captured = 0;
  e->ep_square = pos->ep_square;
  e->fifty = pos->fifty;
  e->castle = pos->castle;
  td->hist_len++;
  td->ply++;
  pos->side ^= 1;
  uint64_t key = pos->key;
  // The chance to take en passant lasts one turn, so passing gives it up and its hash term must go
  // too.
  if (pos->ep_square != NO_SQUARE) key ^= zobrist[0][pos->ep_square];
  pos->ep_square = NO_SQUARE;
  td->last_move = 0;
  pos->key = (key & ~uint64_t(1)) + pos->side;
}

void unmake_null(Position* pos) {
  BoardBlock* td = pos->thread;
  assert(td->hist_len > 0 && td->ply > 0);
  td->hist_len--;
  td->ply--;
  const StateEntry* e = &td->states[td->hist_len];
  pos->ep_square = e->ep_square;
  pos->castle = e->castle;
  pos->fifty = e->fifty;
  pos->key = e->key;
  pos->side ^= 1;
  td->last_move = td->hist_len > 0 ? td->states[td->hist_len - 1].move : 0;
}

// Presents the null move as a list of one move plus its end mark. The next ply's list begins right
// after these two entries, and the one after that leaves it a single entry.
void set_null_list(BoardBlock* td) {
  PlyRecord* pr = &td->plies[td->ply];
  MoveEntry* list = pr->list_begin;
  list[0].move = 0;
  list[0].score = 0;
  list[0].piece = 0;
  list[0].captured = 0;
  list[1].move = MOVE_END;
  pr->cursor = list;
  if (td->ply + 1 < MAX_PLY) td->plies[td->ply + 1].list_begin = list + 2;
  if (td->ply + 2 < MAX_PLY) td->plies[td->ply + 2].list_begin = list + 3;
}

bool fifty_move_draw(Position* pos) {
  if (pos->fifty < FIFTY_MOVE_PLIES) return false;
  // Only a mate outlives the rule; out of check the side has a move or is stalemated.
  int king = pos->king_sq[pos->side];
  if (king == NO_SQUARE || !is_attacked(pos, king, pos->side ^ 1)) return true;
  // Reached only in check: with a legal move the game is drawn, without one it is mate, and the
  // result is false.
  return first_legal_move(pos) != MOVE_NONE;
}

bool is_draw(Position* pos, int r) {
  BoardBlock* td = pos->thread;
  int n = td->hist_len, f = pos->fifty;
  // A position cannot recur in fewer than four plies without a capture or pawn move.
  if (f <= 3) return false;
  if (f >= FIFTY_MOVE_PLIES) return fifty_move_draw(pos);
  bool seen = false;
  // states[i] holds the position before move i, and steps of two keep the same side to move. With
  // n = 20, f = 12 and r = 6 the scan visits 16, 14, 12, 10 and 8. A match at 16 is a draw at
  // once, being within the last r plies; one at 12 needs a second match further back.
  for (int i = n - 4; i >= 0 && i >= n - f; i -= 2) {
    const StateEntry* e = &td->states[i];
    // A null move among the scanned entries ends the search without a draw.
    if (e->move == 0) return false;
    if (e->key == pos->key) {
      if (i >= n - r || seen) return true;
      seen = true;
    }
  }
  return false;
}

// Entries a trimmed history keeps: every position that can still repeat
// lies within the fifty-move count, and from 100 on the rule alone decides.
constexpr int GAME_HIST_KEEP = FIFTY_MOVE_PLIES;
// Keeps the number of dropped entries positive whenever play_game_move trims.
static_assert(GAME_HIST_KEEP < GAME_HIST_LIMIT);

static void record_game_move(Position* pos, Move move) {
  make_move(pos, move);
  // The count would wrap in its byte after 255 quiet moves; past 100 every
  // count means the same.
  if (pos->fifty > FIFTY_MOVE_PLIES) pos->fifty = uint8_t(FIFTY_MOVE_PLIES);
  // Played moves do not deepen the search tree; without this reset a long game would run past the
  // ply records.
  pos->thread->ply = 1;
}

bool game_make_move(Position* pos, Move move) {
  // Refuses the move and leaves the position unchanged when the history is full, whereas
  // play_game_move makes room by dropping the oldest entries.
  if (pos->thread->hist_len >= GAME_HIST_LIMIT) return false;
  record_game_move(pos, move);
  return true;
}

void play_game_move(Position* pos, Move move) {
  BoardBlock* td = pos->thread;
  if (td->hist_len >= GAME_HIST_LIMIT) {
    // The newest entries move to the front, with memmove because the ranges may overlap. What
    // hist_len loses, hist_dropped gains, so game_plies gives the same total before and after the
    // trim.
    int drop = td->hist_len - GAME_HIST_KEEP;
    std::memmove(td->states, td->states + drop, sizeof(StateEntry) * GAME_HIST_KEEP);
    td->hist_len = int16_t(GAME_HIST_KEEP);
    td->hist_dropped += drop;
  }
  record_game_move(pos, move);
}

int game_plies(const BoardBlock* td) { return td->hist_dropped + td->hist_len; }

bool game_unmake_move(Position* pos) {
  BoardBlock* td = pos->thread;
  // Entries dropped by a trim are gone, so takebacks end at states[0] even if game_plies is still
  // above zero.
  if (td->hist_len <= 0) return false;
  unmake_move(pos);
  // unmake_move has lowered ply from 1 to 0; the next takeback asserts that it is above zero.
  td->ply = 1;
  return true;
}
