#include "board/notation.h"

#include <cstring>

#include "board/attacks.h"
#include "board/movegen.h"
#include "board/block.h"
#include "board/text_hook.h"

namespace {

constexpr char PIECE_LETTER[8] = {' ', 'P', 'N', 'B', 'R', 'Q', 'K', ' '};

// Appends a square name ("e4") at p and returns the new end.
char* put_square(char* p, int sq) {
  *p++ = char('a' + square_file(sq));
  *p++ = char('1' + square_rank(sq));
  return p;
}

char promotion_letter(Move m) {
  switch (promotion_type(m)) {
    case KNIGHT: return 'N';
    case BISHOP: return 'B';
    case ROOK: return 'R';
    default: return 'Q';
  }
}

void append(char* text, const char* tail) {
  size_t n = std::strlen(text);
  size_t room = MOVE_TEXT_SIZE - 1 - n;
  size_t m = std::strlen(tail);
  if (m > room) m = room;
  std::memcpy(text + n, tail, m);
  text[n + m] = 0;
}

// Does the move leave the opponent's king attacked by the mover's pieces?
// The position after the move is rebuilt on a copy, rook of a castling and
// en-passant victim included, so discovered checks are seen too.
bool move_gives_check(const Position* pos, Move move) {
  int us = pos->side, them = 1 - us;
  int ksq = pos->king_sq[them];
  if (ksq >= 64) return false;
  int from = move_from(move), to = move_to(move);
  int mover = piece_type(pos->board[from]);
  int placed = is_promotion(move) ? promotion_type(move) : mover;

  Position after = *pos;
  Bitboard occ = occupancy(pos);
  after.bb[us][mover] &= ~bit(from);
  after.bb[us][placed] |= bit(to);
  occ = (occ & ~bit(from)) | bit(to);
  if (mover == KING && (to == from + 2 || to == from - 2)) {
    int rook_from = to > from ? from + 3 : from - 4;
    int rook_to = to > from ? from + 1 : from - 1;
    after.bb[us][ROOK] = (after.bb[us][ROOK] & ~bit(rook_from)) | bit(rook_to);
    occ = (occ & ~bit(rook_from)) | bit(rook_to);
  }
  if (mover == PAWN && to == pos->ep_square && pos->board[to] == 0) {
    int victim_sq = us == WHITE ? to - 8 : to + 8;
    occ &= ~bit(victim_sq);
  }
  return find_attacker(&after, ksq, us, occ) != NO_SQUARE;
}

// Other pieces of the mover's kind that could legally go to the same square.
Bitboard rival_pieces(const Position* pos, int from, int to, int type) {
  int us = pos->side;
  Bitboard occ = occupancy(pos) | bit(to);
  Bitboard reach = 0;
  switch (type) {
    case KNIGHT: reach = knight_attacks[to]; break;
    case BISHOP: reach = bishop_attacks(to, occ); break;
    case ROOK: reach = rook_attacks(to, occ); break;
    case QUEEN: reach = bishop_attacks(to, occ) | rook_attacks(to, occ); break;
    default: return 0;
  }
  Bitboard rivals = reach & pos->bb[us][type] & ~bit(from);
  if (pos->king_sq[us] >= 64) return rivals;  // no king to expose: every rival counts
  Bitboard legal = 0;
  while (rivals) {
    int sq = pop_lsb(rivals);
    if (is_legal(pos, us, make_move_word(sq, to))) legal |= bit(sq);
  }
  return legal;
}

// Every spelling of a move names its target square except castling and the
// short pawn capture ("ed"): other moves need no spelling written out, which
// is most of the cost of reading a game's moves.
bool may_be_spelled(const Position* pos, Move move, const char* text) {
  int from = move_from(move), to = move_to(move);
  int mover = piece_type(pos->board[from]);
  if (mover == KING && (to == from + 2 || to == from - 2)) return true;
  if (mover == PAWN && square_file(from) != square_file(to)) return true;
  char target[3] = {char('a' + square_file(to)), char('1' + square_rank(to)), 0};
  return std::strstr(text, target) != nullptr;
}

void cut_at_check(char* text) {
  char* plus = std::strchr(text, '+');
  if (plus) *plus = 0;
}

// "Nxd2" style text of a piece move (no origin, no check), empty for pawns and castling.
void piece_san_without_origin(const Position* pos, Move move, char* out) {
  out[0] = 0;
  int from = move_from(move), to = move_to(move);
  int mover = piece_type(pos->board[from]);
  if (mover < KNIGHT || mover > KING || (mover == KING && (to == from + 2 || to == from - 2))) return;
  char* p = out;
  *p++ = PIECE_LETTER[mover];
  if (pos->board[to]) *p++ = 'x';
  p = put_square(p, to);
  *p = 0;
}
}  // namespace

void move_to_text_raw(Move move, char* buffer, MoveTextStyle style) {
  char* p = put_square(buffer, move_from(move));
  p = put_square(p, move_to(move));
  if (is_promotion(move)) {
    char letter = promotion_letter(move);
    if (style == MOVE_TEXT_UCI) {
      *p++ = char(letter - 'A' + 'a');
    } else {
      *p++ = '=';
      *p++ = letter;
    }
  }
  *p = 0;
}

void move_to_text(Move move, char* buffer, MoveTextStyle style) {
  if (move == MOVE_NONE) {
    std::strcpy(buffer, "null");
    return;
  }
  move_to_text_raw(move, buffer, style);
}

void move_to_san(const Position* pos, Move move, char* coord, char* san, char* san_file, char* san_rank) {
  int from = move_from(move), to = move_to(move);
  int mover = piece_type(pos->board[from]);
  bool capture = pos->board[to] != 0;
  // A promotion is rewritten with "=X" below, so the style does not matter.
  move_to_text(move, coord, MOVE_TEXT_CONSOLE);
  san[0] = san_file[0] = san_rank[0] = 0;

  char sq_to[3] = {char('a' + square_file(to)), char('1' + square_rank(to)), 0};
  char from_file[2] = {char('a' + square_file(from)), 0};
  char from_rank[2] = {char('1' + square_rank(from)), 0};

  if (mover == PAWN) {
    bool takes = capture || (to == pos->ep_square && square_file(from) != square_file(to));
    if (takes) {
      char text[5] = {from_file[0], 'x', sq_to[0], sq_to[1], 0};
      std::strcpy(san, text);
      char short_form[3] = {from_file[0], sq_to[0], 0};
      std::strcpy(san_file, short_form);
    } else {
      std::strcpy(san, sq_to);
    }
    if (is_promotion(move)) {
      char suffix[3] = {'=', promotion_letter(move), 0};
      coord[4] = 0;
      append(coord, suffix);
      append(san, suffix);
      if (san_file[0]) append(san_file, suffix);
    }
  } else if (mover == KING && (to == from + 2 || to == from - 2)) {
    // SAN first in the standard spelling; the others are accepted on input.
    bool king_side = to > from;
    std::strcpy(san, king_side ? "O-O" : "O-O-O");
    std::strcpy(san_file, king_side ? "o-o" : "o-o-o");
    std::strcpy(san_rank, king_side ? "0-0" : "0-0-0");
  } else if (mover >= KNIGHT && mover <= KING) {
    char letter[2] = {PIECE_LETTER[mover], 0};
    std::strcpy(san, letter);
    std::strcpy(san_file, letter);
    std::strcpy(san_rank, letter);
    append(san_file, from_file);
    append(san_rank, from_rank);
    Bitboard rivals = rival_pieces(pos, from, to, mover);
    if (rivals) {
      Bitboard file_mask = Bitboard(0x0101010101010101ULL) << square_file(from);
      Bitboard rank_mask = Bitboard(0xFFULL) << (8 * square_rank(from));
      if (!(rivals & file_mask)) {
        append(san, from_file);
      } else if (!(rivals & rank_mask)) {
        append(san, from_rank);
      } else {
        append(san, from_file);
        append(san, from_rank);
      }
    }
    if (capture) {
      append(san, "x");
      append(san_file, "x");
      append(san_rank, "x");
    }
    append(san, sq_to);
    append(san_file, sq_to);
    append(san_rank, sq_to);
  }

  if (mover != 0 && move_gives_check(pos, move)) {
    append(coord, "+");
    if (san[0]) append(san, "+");
    if (san_file[0]) append(san_file, "+");
    if (san_rank[0]) append(san_rank, "+");
  }
}

int parse_move(Position* pos, const char* text, Move* out) {
  *out = MOVE_NONE;
  if (!text || !pos || !pos->thread) return 0;
  // No spelling of a move is longer than this; anything longer is not a move.
  constexpr size_t MAX_MOVE_INPUT = 20;
  size_t len = strnlen(text, MAX_MOVE_INPUT + 1);
  if (len == 0 || len > MAX_MOVE_INPUT) return 0;

  char raw[MAX_MOVE_INPUT + 2];
  std::memcpy(raw, text, len);
  raw[len] = 0;
  // Check, mate and annotation marks carry no move information.
  raw[std::strcspn(raw, "+#!?")] = 0;
  len = std::strlen(raw);
  if (len == 0) return 0;

  // Promotion letter normalised to "=X"; the text as typed is also tried
  // when it ends in b, so a short pawn capture like "ab" still reads.
  char promo[MAX_MOVE_INPUT + 3];
  std::strcpy(promo, raw);
  char last = raw[len - 1];
  char upper = (last >= 'a' && last <= 'z') ? char(last - 'a' + 'A') : last;
  bool try_raw = false;
  if (upper == 'B' || upper == 'N' || upper == 'Q' || upper == 'R') {
    if (len >= 2 && raw[len - 2] == '=') {
      promo[len - 1] = upper;
    } else {
      promo[len - 1] = '=';
      promo[len] = upper;
      promo[len + 1] = 0;
    }
    try_raw = last == 'b';
  }
  for (char* p = promo; *p; ++p)
    if (*p == 'O' || *p == '0') *p = 'o';
  for (char* p = raw; *p; ++p)
    if (*p == 'O' || *p == '0') *p = 'o';

  BoardBlock* td = pos->thread;
  if (pos->king_sq[pos->side] >= 64) return 0;
  int saved_ply = td->ply;
  if (td->ply < 1 || td->ply > MAX_PLY - 3) td->ply = 1;
  gen_all_moves(pos);

  int count = 0, short_count = 0;
  Move found = MOVE_NONE;
  for (MoveEntry* e = td->plies[td->ply].list_begin; e->move != MOVE_END; ++e) {
    if (e->move == MOVE_NONE || !may_be_spelled(pos, e->move, raw)) continue;
    char texts[4][MOVE_TEXT_SIZE];
    move_to_san(pos, e->move, texts[0], texts[1], texts[2], texts[3]);
    bool match = false;
    for (auto& t : texts) {
      cut_at_check(t);
      if (!t[0]) continue;
      if (std::strcmp(t, promo) == 0 || (try_raw && std::strcmp(t, raw) == 0)) match = true;
    }
    if (e->move == MOVE_NONE || !is_legal(pos, pos->side, e->move)) continue;
    if (match) {
      if (e->move != found) ++count;
      found = e->move;
    }
    // A piece move typed without the origin its SAN needs ("Nd2" for Nbd2 and Nfd2).
    char short_san[MOVE_TEXT_SIZE];
    piece_san_without_origin(pos, e->move, short_san);
    if (short_san[0] && std::strcmp(short_san, promo) == 0) ++short_count;
  }
  if (count == 0 && short_count >= 2) count = short_count;
  td->ply = int16_t(saved_ply);

  if (count == 1) {
    *out = found;
    return 1;
  }
  if (count >= 2) emit_text(TEXT_NOTICE, "ambiguous move");
  return 0;
}
