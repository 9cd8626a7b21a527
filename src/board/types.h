// Basic board vocabulary shared by every subsystem.
#pragma once
#include <cstdint>

using Bitboard = uint64_t;
using Move = uint16_t;
using Score = int16_t;

// n rounded up to a whole number of steps (sizes for aligned allocation).
constexpr uint64_t round_up(uint64_t n, uint64_t step) { return (n + step - 1) / step * step; }

// Score bounds and marks, from the side to move's view: mate at ply p scores
// p - MATE_SCORE, a tablebase result p - 9801 or TB_WIN_SCORE - p.
constexpr int SCORE_INF = 10001;
constexpr int MATE_SCORE = 10000;
constexpr int TB_WIN_SCORE = 9800;
constexpr int MATE_LIKE = 9799;  // |score| from here on is a mate or tablebase result

struct BoardBlock;

enum Colour : int { WHITE = 0, BLACK = 1 };
enum PieceType : int { NO_TYPE = 0, PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6 };

constexpr int NO_SQUARE = 64;

constexpr int make_piece(int colour, int type) { return colour * 8 + type; }
constexpr int piece_colour(int code) { return (code >> 3) & 1; }
constexpr int piece_type(int code) { return code & 7; }
constexpr int square_file(int sq) { return sq & 7; }
constexpr int square_rank(int sq) { return sq >> 3; }
constexpr Bitboard bit(int sq) { return Bitboard(1) << sq; }

// Files and ranks as bitboards.
constexpr Bitboard FILE_A = 0x0101010101010101ull;
constexpr Bitboard FILE_H = FILE_A << 7;
constexpr Bitboard RANK_1 = 0xFFull;
constexpr Bitboard RANK_2 = RANK_1 << 8;
constexpr Bitboard RANK_3 = RANK_1 << 16;
constexpr Bitboard RANK_4 = RANK_1 << 24;
constexpr Bitboard RANK_5 = RANK_1 << 32;
constexpr Bitboard RANK_6 = RANK_1 << 40;
constexpr Bitboard RANK_7 = RANK_1 << 48;
constexpr Bitboard RANK_8 = RANK_1 << 56;

// Move word: to in bits 0-5, from in bits 8-13, one promotion bit.
constexpr Move PROMO_QUEEN = 0x0040;
constexpr Move PROMO_KNIGHT = 0x0080;
constexpr Move PROMO_BISHOP = 0x4000;
constexpr Move PROMO_ROOK = 0x8000;
constexpr Move PROMO_MASK = 0xC0C0;
constexpr Move MOVE_NONE = 0;
constexpr Move MOVE_END = 0xFFFF;

constexpr int move_from(Move m) { return (m >> 8) & 63; }
constexpr int move_to(Move m) { return m & 63; }
constexpr bool is_promotion(Move m) { return (m & PROMO_MASK) != 0; }
constexpr Move make_move_word(int from, int to) { return Move(from * 256 + to); }
// Piece type a promotion move creates (queen when no other bit is set).
constexpr int promotion_type(Move m) {
  return (m & PROMO_KNIGHT) ? KNIGHT : (m & PROMO_BISHOP) ? BISHOP : (m & PROMO_ROOK) ? ROOK : QUEEN;
}

struct MoveEntry {
  Move move;
  int16_t score;
  uint8_t piece;
  uint8_t captured;
};

struct StateEntry {
  uint64_t key;
  uint64_t pawn_key;
  Move move;
  uint8_t captured;
  uint8_t ep_square;
  uint8_t fifty;
  uint8_t castle;
};

struct Position {
  BoardBlock* thread;  // the block whose history this position keeps
  uint8_t board[65];
  Bitboard bb[2][8];
  uint64_t key;
  uint64_t pawn_key;
  int32_t mat_sig[2];
  int16_t nonpawn_mat[2];
  uint8_t side;
  uint8_t fifty;
  uint8_t castle;
  uint8_t ep_square;
  uint8_t king_sq[2];
};

// Fixed sizes of the per-thread block.
constexpr int HIST_SIZE = 900;
constexpr int MAX_PLY = 70;
// Room for every ply's list: 70 plies of up to 384 entries each (above the
// most pseudo-legal moves any position can have, plus hash move and terminator),
// so the generators never need a bound check.
constexpr int MOVE_STACK_SIZE = 2 + MAX_PLY * 384;
// Game moves kept below the history size so a search always has room.
constexpr int GAME_HIST_LIMIT = HIST_SIZE - MAX_PLY - 10;

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
