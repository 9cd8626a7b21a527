#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <string>
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "test_support.h"
#include "shell/engine.h"

namespace {


std::string fen_of(const Position* pos, int counters = 0) {
  char buf[128];
  write_fen(pos, buf, counters);
  return buf;
}

// Legal moves of the side to move, through the generator and the legality test.
int legal_moves(Position* pos, Move* out) {
  gen_all_moves(pos);
  int n = 0;
  for (MoveEntry* m = pos->thread->plies[pos->thread->ply].list_begin; m->move != MOVE_END; m++)
    if (is_legal(pos, pos->side, m->move)) out[n++] = m->move;
  return n;
}

uint64_t simple_perft(Position* pos, int depth) {
  Move moves[256];
  int n = legal_moves(pos, moves);
  if (depth == 1) return uint64_t(n);
  uint64_t total = 0;
  for (int i = 0; i < n; i++) {
    make_move(pos, moves[i]);
    total += simple_perft(pos, depth - 1);
    unmake_move(pos);
  }
  return total;
}

// Every field that make/unmake may touch, compared as raw bytes.
void expect_same(const Position& a, const Position& b) {
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(Position))) << "position fields differ";
}

void expect_consistent(const Position* pos) {
  Position copy = *pos;
  compute_keys(&copy);
  EXPECT_EQ(copy.key, pos->key);
  EXPECT_EQ(copy.pawn_key, pos->pawn_key);
  for (int c = 0; c < 2; c++) {
    Bitboard all = 0;
    int32_t sig = 0;
    int16_t np = 0;
    for (int t = 1; t <= 6; t++) {
      all |= pos->bb[c][t];
      for (Bitboard b = pos->bb[c][t]; b;) {
        int s = pop_lsb(b);
        EXPECT_EQ(pos->board[s], make_piece(c, t));
        sig += MAT_SIG_VALUE[t];
        np += NONPAWN_VALUE[t];
      }
    }
    EXPECT_EQ(all, pos->bb[c][0]);
    EXPECT_EQ(sig, pos->mat_sig[c]);
    EXPECT_EQ(np, pos->nonpawn_mat[c]);
    // The king square names a king of that colour, or no square when none is left.
    if (pos->king_sq[c] != NO_SQUARE) {
      EXPECT_EQ(pos->board[pos->king_sq[c]], make_piece(c, KING));
    }
    if (!pos->bb[c][KING]) {
      EXPECT_EQ(pos->king_sq[c], NO_SQUARE);
    }
  }
}

}  // namespace

TEST(Zobrist, FirstKeysMatchTheGenerator) {
  init_for_tests();
  EXPECT_EQ(zobrist[0][0], 0xE708E34F294DDE49ull);
  EXPECT_EQ(zobrist[0][1], 0x6338AB3E8B29B46Dull);
  for (int i = 0; i < 1024; i++) EXPECT_GE(std::popcount((&zobrist[0][0])[i]), 24);
}

TEST(Fen, StartPositionFields) {
  TestBlock b;
  ASSERT_EQ(0, set_from_fen(b.pos(), START_FEN));
  const Position* p = b.pos();
  EXPECT_EQ(p->mat_sig[0], 74280);
  EXPECT_EQ(p->mat_sig[1], 74280);
  EXPECT_EQ(p->nonpawn_mat[0], 32);
  EXPECT_EQ(p->castle, 15);
  EXPECT_EQ(p->ep_square, NO_SQUARE);
  EXPECT_EQ(p->king_sq[0], 4);
  EXPECT_EQ(p->king_sq[1], 60);
  EXPECT_EQ(fen_of(p, 1), std::string(START_FEN) + " 0 0");
  expect_consistent(p);
}

TEST(Fen, RoundTripsAndKeyTerms) {
  TestBlock b;
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6",
      "4k3/8/8/8/8/8/8/4K3 b - -",
  };
  for (const char* f : fens) {
    ASSERT_EQ(0, set_from_fen(b.pos(), f)) << f;
    EXPECT_EQ(fen_of(b.pos()), f);
    expect_consistent(b.pos());
  }
  // The en-passant term and the side bit are separate parts of the key.
  set_from_fen(b.pos(), "4k3/8/8/8/3pP3/8/8/4K3 b - e3");
  EXPECT_EQ(b.pos()->ep_square, 20);
  uint64_t with_ep = b.pos()->key;
  set_from_fen(b.pos(), "4k3/8/8/8/3pP3/8/8/4K3 b - -");
  EXPECT_EQ(with_ep ^ b.pos()->key, zobrist[0][20] & ~1ull);
  uint64_t black = b.pos()->key;
  set_from_fen(b.pos(), "4k3/8/8/8/3pP3/8/8/4K3 w - -");
  EXPECT_EQ(black ^ b.pos()->key, 1ull);
  // No castling rights still hashes the castle term for value 0.
  Position p = *b.pos();
  uint64_t k = 0;
  for (int s = 0; s < 64; s++)
    if (p.board[s]) k ^= zobrist[p.board[s]][s];
  EXPECT_EQ(p.key, ((k ^ zobrist[0][0]) & ~1ull) + 0);
}

TEST(Fen, LenientReadingAndCastlingCheck) {
  TestBlock b;
  EXPECT_EQ(0, set_from_fen(b.pos(), "8/8/8/8/8/8/8/8 w - -"));
  EXPECT_EQ(b.pos()->king_sq[0], NO_SQUARE);
  EXPECT_EQ(b.pos()->castle, 0);
  // A notice like any other: "info string" first for a GUI, bare at the console.
  int16_t protocol = engine.shell_state.protocol;
  engine.shell_state.protocol = PROTOCOL_UCI;
  testing::internal::CaptureStdout();
  EXPECT_EQ(-1, set_from_fen(b.pos(), "4k3/8/8/8/8/8/8/4K3 w KQkq -"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "info string Illegal EPD - 4k3/8/8/8/8/8/8/4K3 w KQkq -\n");
  engine.shell_state.protocol = PROTOCOL_CONSOLE;
  testing::internal::CaptureStdout();
  EXPECT_EQ(-1, set_from_fen(b.pos(), "4k3/8/8/8/8/8/8/4K3 w KQkq -"));
  std::string out = testing::internal::GetCapturedStdout();
  engine.shell_state.protocol = protocol;
  EXPECT_EQ(out, "Illegal EPD - 4k3/8/8/8/8/8/8/4K3 w KQkq -\n");
  EXPECT_EQ(b.pos()->castle, 15);
  // Rights kept from such a text never produce a castling without its rook.
  gen_all_moves(b.pos());
  for (MoveEntry* m = b.td->plies[1].list_begin; m->move != MOVE_END; m++)
    EXPECT_FALSE(m->move == mv("e1", "g1") || m->move == mv("e1", "c1")) << std::hex << m->move;
  // A side field other than b, or none, is White: the previous side never leaks in.
  for (const char* text : {"4k3/8/8/8/8/8/8/4K3 x - -", "4k3/8/8/8/8/8/8/4K3"}) {
    set_from_fen(b.pos(), "4k3/8/8/8/8/8/8/4K3 b - -");
    set_from_fen(b.pos(), text);
    EXPECT_EQ(b.pos()->side, 0) << text;
  }
  // Unknown characters are skipped; an overlong rank spills without writing past the board.
  set_from_fen(b.pos(), "4k3/8/8/8/8/8/8/4K3Z9xx w - -");
  EXPECT_EQ(b.pos()->king_sq[0], 4);
  set_from_fen(b.pos(), "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr/8/8/8/8/8/8/8 w - -");
  EXPECT_EQ(b.pos()->board[64], 0);
  // A rank digit without a file letter points nowhere.
  set_from_fen(b.pos(), "4k3/8/8/8/8/8/8/4K3 w - 8");
  EXPECT_EQ(b.pos()->ep_square, NO_SQUARE);
}

TEST(Fen, FieldCornerCases) {
  TestBlock b;
  struct {
    const char* text;
    const char* written;  // read after a position with white to move
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K3  b  Kq  e3", "4k3/8/8/8/8/8/8/4K3 b Kq -"},  // doubled spaces
      {"  4k3/8/8/8/8/8/8/4K3 b - -", "4k3/8/8/8/8/8/8/4K3 b - -"},
      {"r3k3/8/8/8/8/8/8/4K2R   b   Kq", "r3k3/8/8/8/8/8/8/4K2R b Kq -"},
      {"r7/pppppppppp/8/8/8/8/8/4K2k w - -", "rp6/pppppppp/8/8/8/8/8/4K2k w - -"},  // spill keeps a8
      {"4k3/8/8/8/8/8/8/4K3", "4k3/8/8/8/8/8/8/4K3 w - -"},                         // ends after the placement
      {"4k3/8/8/8/8/8/8/4K3 ", "4k3/8/8/8/8/8/8/4K3 w - -"},
      {"4k3/8/8/8/8/8/8/4K3 b", "4k3/8/8/8/8/8/8/4K3 b - -"},
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
       "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3"},
      // En-passant squares no double step explains are dropped, and so are
      // those no pawn of the side to move can take on.
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -"},
      {"4k3/8/8/8/4P3/8/8/4K3 w - e3", "4k3/8/8/8/4P3/8/8/4K3 w - -"},      // wrong side to move
      {"4k3/8/8/8/8/8/8/4K3 b - e3", "4k3/8/8/8/8/8/8/4K3 b - -"},          // no pawn passed
      {"4k3/8/8/8/4P3/4N3/8/4K3 b - e3", "4k3/8/8/8/4P3/4N3/8/4K3 b - -"},  // square occupied
      {"3r3k/4P3/8/8/8/8/8/K7 w - d8", "3r3k/4P3/8/8/8/8/8/K7 w - -"},      // last rank
      {"4k3/8/8/8/8/8/8/4K3 w - e", "4k3/8/8/8/8/8/8/4K3 w - -"},           // file only: e1
      {"4k3/8/8/3Pp3/8/8/8/4K3 w - 3e6", "4k3/8/8/3Pp3/8/8/8/4K3 w - e6"},  // a letter restarts
  };
  for (auto& c : cases) {
    set_from_fen(b.pos(), "4k3/8/8/8/8/8/8/4K3 w - -");
    testing::internal::CaptureStdout();
    set_from_fen(b.pos(), c.text);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(fen_of(b.pos()), c.written) << c.text;
    expect_consistent(b.pos());
  }
  // A refused text is echoed whole, not cut short.
  std::string long_text = "4k3/8/8/8/8/8/8/4K3 w KQ - " + std::string(600, 'x');
  int16_t protocol = engine.shell_state.protocol;
  engine.shell_state.protocol = PROTOCOL_CONSOLE;
  testing::internal::CaptureStdout();
  EXPECT_EQ(-1, set_from_fen(b.pos(), long_text.c_str()));
  std::string out = testing::internal::GetCapturedStdout();
  engine.shell_state.protocol = protocol;
  EXPECT_EQ(out, "Illegal EPD - " + long_text + "\n");
}

// Texts no GUI would send: whatever set_from_fen makes of them, generation
// and make/unmake must keep the board, bitboards, material and keys in step.
TEST(Fen, HostileTextNeverCorruptsPlay) {
  TestBlock b;
  std::mt19937 rng(5);
  const char* piece_letters = "PNBRQKpnbrqk";
  const char* castles[] = {"-", "KQkq", "K", "Qk", "q", "KQ"};
  Move moves[512];
  for (int i = 0; i < 3000; i++) {
    std::string text;
    if (i % 3 == 2) {
      // Raw bytes, slashes and digits: only must not crash or spill.
      int len = int(rng() % 300);
      for (int j = 0; j < len; j++) {
        int r = int(rng() % 4);
        text += r == 0 ? '/' : r == 1 ? char('0' + rng() % 10) : char(1 + rng() % 255);
      }
    } else {
      // A well-formed placement with random pieces, kings often at home,
      // and random castling and en-passant fields.
      char cells[64] = {};
      for (int s = 0; s < 64; s++)
        if (rng() % 5 == 0) cells[s] = piece_letters[rng() % 12];
      if (rng() % 2) cells[4] = 'K';
      if (rng() % 2) cells[60] = 'k';
      for (int r = 7; r >= 0; r--) {
        int empty = 0;
        for (int f = 0; f < 8; f++) {
          char c = cells[r * 8 + f];
          if (!c) {
            empty++;
            continue;
          }
          if (empty) text += char('0' + empty);
          empty = 0;
          text += c;
        }
        if (empty) text += char('0' + empty);
        if (r) text += '/';
      }
      text += rng() % 2 ? " w " : " b ";
      text += castles[rng() % 6];
      int ep = int(rng() % 80);
      text += ep >= 64 ? std::string(" -") : std::string(" ") + char('a' + ep % 8) + char('1' + ep / 8);
    }
    testing::internal::CaptureStdout();
    set_from_fen(b.pos(), text.c_str());
    testing::internal::GetCapturedStdout();
    SCOPED_TRACE(text);
    ASSERT_EQ(b.pos()->board[64], 0);
    expect_consistent(b.pos());
    Position before = *b.pos();
    gen_all_moves(b.pos());
    int n = 0;
    for (MoveEntry* m = b.td->plies[1].list_begin; m->move != MOVE_END && n < 512; m++) moves[n++] = m->move;
    for (int j = 0; j < n; j++) {
      if (!is_legal(b.pos(), b.pos()->side, moves[j])) continue;
      make_move(b.pos(), moves[j]);
      expect_consistent(b.pos());
      unmake_move(b.pos());
      expect_same(before, *b.pos());
      if (testing::Test::HasFailure()) return;
    }
  }
}

TEST(Fen, CheckedReadingRefusesUnsearchablePositions) {
  TestBlock b;
  ASSERT_EQ(0, set_from_fen(b.pos(), START_FEN));
  Position before = *b.pos();
  const char* bad[] = {
      "8/8/8/8/8/8/8/8 w - -",                   // no kings
      "4k3/8/8/8/8/8/8/3KK3 w - -",              // two white kings
      "P3k3/8/8/8/8/8/8/4K3 w - -",              // pawn on the last rank
      "4k3/8/8/8/8/8/PPPPPPPP/P3K3 w - -",       // pawn on the first rank
      "4k3/pppppppp/p7/8/8/8/8/4K3 w - -",       // nine pawns
      "4k3/8/8/8/8/8/8/4K2r b - -",              // side not to move in check
      "qqqqkqqq/qqqqqqqq/q7/8/8/8/8/4K3 w - -",  // seventeen black pieces
  };
  for (const char* f : bad) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(-2, set_from_fen_checked(b.pos(), f)) << f;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("position refused: "), std::string::npos) << f;
    expect_same(before, *b.pos());
  }
  EXPECT_EQ(0, set_from_fen_checked(b.pos(), "4k3/8/8/8/8/8/8/4K2r w - -"));
  // An en-passant square with no pawn behind it is dropped, not trusted.
  EXPECT_EQ(0, set_from_fen_checked(b.pos(), "4k3/8/8/3P4/8/8/8/4K3 w - e6"));
  EXPECT_EQ(b.pos()->ep_square, NO_SQUARE);
  EXPECT_EQ(0, set_from_fen_checked(b.pos(), "4k3/8/8/3Pp3/8/8/8/4K3 w - e6"));
  EXPECT_EQ(b.pos()->ep_square, sq("e6"));
}

TEST(Attacks, TablesAndSliders) {
  init_for_tests();
  EXPECT_EQ(popcount(rook_attacks(0, 0)), 14);
  EXPECT_EQ(rook_attacks(0, bit(sq("a3")) | bit(sq("c1"))),
            bit(sq("a2")) | bit(sq("a3")) | bit(sq("b1")) | bit(sq("c1")));
  EXPECT_EQ(bishop_attacks(sq("d4"), ~0ull), bit(sq("c3")) | bit(sq("e3")) | bit(sq("c5")) | bit(sq("e5")));
  Bitboard diag = 0;
  for (int s = 9; s <= 54; s += 9) diag |= bit(s);
  EXPECT_EQ(between[0][63], diag);
  EXPECT_EQ(between[0][sq("b3")], 0u);
  EXPECT_EQ(between[sq("e4")][sq("e4")], 0u);
  EXPECT_EQ(between[sq("e1")][sq("e2")], 0u);
  EXPECT_EQ(pawn_attacks[0][sq("h7")], bit(sq("g8")));
  EXPECT_EQ(pawn_attacks[0][sq("e8")], 0u);
  EXPECT_EQ(pawn_attacks[1][sq("a2")], bit(sq("b1")));
  EXPECT_EQ(popcount(knight_attacks[0]), 2);
  EXPECT_EQ(popcount(king_attacks[sq("e4")]), 8);
  EXPECT_EQ(rank_neighbours[0], bit(1));
  EXPECT_EQ(pawn_front_span[0][sq("a6")], bit(sq("a7")) | bit(sq("a8")) | bit(sq("b7")) | bit(sq("b8")));
  EXPECT_EQ(pawn_front_span[1][sq("h2")], bit(sq("h1")) | bit(sq("g1")));
  // Random occupancies: the ray-XOR slider matches a plain walk.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 2000; i++) {
    Bitboard occ = rng() & rng();
    int s = int(rng() % 64);
    Bitboard slow_r = 0, slow_b = 0;
    const int dirs[8][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (int d = 0; d < 8; d++) {
      for (int f = s % 8 + dirs[d][0], r = s / 8 + dirs[d][1]; f >= 0 && f < 8 && r >= 0 && r < 8;
           f += dirs[d][0], r += dirs[d][1]) {
        (d < 4 ? slow_r : slow_b) |= bit(r * 8 + f);
        if (occ & bit(r * 8 + f)) break;
      }
    }
    ASSERT_EQ(rook_attacks(s, occ), slow_r);
    ASSERT_EQ(bishop_attacks(s, occ), slow_b);
  }
}

TEST(Attacks, QueriesSeeOnlyUnblockedAttackers) {
  TestBlock b;
  set_from_fen(b.pos(), "4k3/8/8/8/2P5/8/r2R3K/8 w - -");
  // Rook d2 attacks d8's file; the black rook a2 is blocked by d2 from h2.
  EXPECT_FALSE(is_attacked(b.pos(), sq("h2"), BLACK));
  EXPECT_TRUE(is_attacked(b.pos(), sq("c2"), BLACK));
  // b5 attacked by the pawn c4 and nothing else white: the pawn is reported.
  set_from_fen(b.pos(), "4k3/8/8/8/2P5/8/8/1R2K3 w - -");
  EXPECT_EQ(find_attacker(b.pos(), sq("b5"), WHITE, occupancy(b.pos())), sq("c4"));
  EXPECT_EQ(find_attacker(b.pos(), sq("h5"), WHITE, occupancy(b.pos())), NO_SQUARE);
}

TEST(MoveGen, ListsAndOrder) {
  TestBlock b;
  Move moves[256];
  set_from_fen(b.pos(), START_FEN);
  gen_all_moves(b.pos());
  int count = 0;
  MoveEntry* m = b.td->plies[1].list_begin;
  for (; m->move != MOVE_END; m++) count++;
  EXPECT_EQ(count, 20);
  EXPECT_EQ(b.td->plies[2].list_begin, m + 1);
  EXPECT_EQ(b.td->plies[3].list_begin, m + 2);
  // Eight promotion entries, queen first, for a pawn on e7 with a rook on d8.
  set_from_fen(b.pos(), "3r3k/4P3/8/8/8/8/8/K7 w - -");
  MoveEntry list[32];
  MoveEntry* end = gen_promotions(b.pos(), WHITE, list, true);
  ASSERT_EQ(end - list, 8);
  EXPECT_EQ(list[0].move, mv("e7", "e8", PROMO_QUEEN));
  EXPECT_EQ(list[4].move, mv("e7", "d8", PROMO_QUEEN));
  EXPECT_EQ(list[4].captured, make_piece(BLACK, ROOK));
  EXPECT_EQ(gen_promotions(b.pos(), WHITE, list, false) - list, 2);
  // En passant is a capture with captured 0.
  set_from_fen(b.pos(), "4k3/8/8/3pP3/8/8/8/4K3 w - d6");
  end = gen_captures(b.pos(), WHITE, list, NO_SQUARE);
  ASSERT_EQ(end - list, 1);
  EXPECT_EQ(list[0].move, mv("e5", "d6"));
  EXPECT_EQ(list[0].captured, 0);
  // In check by one piece: captures of it and king captures, interpositions and king moves.
  set_from_fen(b.pos(), "4k3/8/8/8/1b6/8/3N4/4K1r1 w - -");
  int checker = find_attacker(b.pos(), 4, BLACK, occupancy(b.pos()));
  EXPECT_EQ(checker, sq("g1"));
  end = gen_captures(b.pos(), WHITE, list, checker);
  for (MoveEntry* e = list; e < end; e++) EXPECT_TRUE(move_to(e->move) == checker || move_from(e->move) == 4);
  end = gen_quiets(b.pos(), WHITE, list, checker);
  for (MoveEntry* e = list; e < end; e++)
    EXPECT_TRUE(move_from(e->move) == 4 || move_to(e->move) == sq("f1")) << e->move;
  // Pinned knight d2 (bishop b4) may not move; the king may not take a defended piece.
  set_from_fen(b.pos(), "4k3/8/8/8/1b6/8/3N4/4K3 w - -");
  EXPECT_FALSE(is_legal(b.pos(), WHITE, mv("d2", "f3")));
  set_from_fen(b.pos(), "4k3/8/8/8/8/4p3/3p4/4K3 w - -");
  EXPECT_FALSE(is_legal(b.pos(), WHITE, mv("e1", "d2")));
  EXPECT_TRUE(is_legal(b.pos(), WHITE, mv("e1", "f1")));
  // En passant that uncovers a rook on the rank.
  set_from_fen(b.pos(), "8/8/8/K2pP2r/8/8/8/7k w - d6");
  EXPECT_FALSE(is_legal(b.pos(), WHITE, mv("e5", "d6")));
  EXPECT_EQ(legal_moves(b.pos(), moves) > 0, true);
}

TEST(MoveGen, StoredMoveTest) {
  TestBlock b;
  set_from_fen(b.pos(), "4k3/8/8/8/8/4p3/4P3/R3K2R w KQ -");
  EXPECT_FALSE(is_pseudo_legal(b.pos(), mv("e2", "e4")));  // passes over a piece
  EXPECT_FALSE(is_pseudo_legal(b.pos(), mv("a1", "a8", PROMO_QUEEN)));
  EXPECT_FALSE(is_pseudo_legal(b.pos(), mv("e2", "e4", PROMO_KNIGHT)));
  EXPECT_TRUE(is_pseudo_legal(b.pos(), mv("e1", "g1")));
  EXPECT_TRUE(is_pseudo_legal(b.pos(), mv("e1", "c1")));
  EXPECT_FALSE(is_pseudo_legal(b.pos(), mv("e2", "e3")));  // blocked push
  EXPECT_TRUE(is_pseudo_legal(b.pos(), mv("a1", "a7")));
  // Castling without the right, and a knight move that is no knight jump.
  set_from_fen(b.pos(), "4k3/8/8/8/8/8/8/RN2K2R w K -");
  EXPECT_FALSE(is_pseudo_legal(b.pos(), mv("e1", "c1")));
  EXPECT_FALSE(is_pseudo_legal(b.pos(), mv("b1", "b3")));
  EXPECT_TRUE(is_pseudo_legal(b.pos(), mv("b1", "c3")));
  // Every legal move passes, and a sample of random words never crashes or lies.
  set_from_fen(b.pos(), "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
  Move moves[256];
  int n = legal_moves(b.pos(), moves);
  for (int i = 0; i < n; i++) EXPECT_TRUE(is_pseudo_legal(b.pos(), moves[i]));
  std::mt19937 rng(3);
  for (int i = 0; i < 200000; i++) {
    Move m = Move(rng());
    if (!is_pseudo_legal(b.pos(), m)) continue;
    bool listed = false;
    for (int j = 0; j < n; j++) listed |= moves[j] == m;
    ASSERT_TRUE(listed) << std::hex << m;
  }
}

TEST(MakeMove, EveryKindRestoresBitForBit) {
  TestBlock b;
  struct Case {
    const char* fen;
    const char* from;
    const char* to;
    Move promo;
  } cases[] = {
      {START_FEN, "g1", "f3", 0},
      {START_FEN, "e2", "e4", 0},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", "e4", "d5", 0},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5", "d6", 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1", "g1", 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1", "c1", 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8", "g8", 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8", "c8", 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "a1", "a8", 0},
      {"3r3k/4P3/8/8/8/8/8/K7 w - -", "e7", "e8", PROMO_QUEEN},
      {"3r3k/4P3/8/8/8/8/8/K7 w - -", "e7", "e8", PROMO_KNIGHT},
      {"3r3k/4P3/8/8/8/8/8/K7 w - -", "e7", "d8", PROMO_BISHOP},
      {"3r3k/4P3/8/8/8/8/8/K7 w - -", "e7", "d8", PROMO_ROOK},
      {"k7/8/8/8/8/8/4p3/3R3K b - -", "e2", "d1", PROMO_KNIGHT},
  };
  for (const Case& c : cases) {
    set_from_fen(b.pos(), c.fen);
    Position before = *b.pos();
    make_move(b.pos(), mv(c.from, c.to, c.promo));
    expect_consistent(b.pos());
    unmake_move(b.pos());
    expect_same(before, *b.pos());
  }
  // Rights, counters and material after particular moves.
  set_from_fen(b.pos(), "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  b.pos()->fifty = 7;
  make_move(b.pos(), mv("e1", "g1"));
  EXPECT_EQ(b.pos()->fifty, 0);
  EXPECT_EQ(b.pos()->castle, 12);
  EXPECT_EQ(b.pos()->board[sq("f1")], make_piece(WHITE, ROOK));
  make_move(b.pos(), mv("a8", "a1"));
  EXPECT_EQ(b.pos()->castle, 4);
  // A double step sets the en-passant square only when an enemy pawn can take there.
  set_from_fen(b.pos(), START_FEN);
  make_move(b.pos(), mv("e2", "e4"));
  EXPECT_EQ(b.pos()->ep_square, NO_SQUARE);
  expect_consistent(b.pos());
  set_from_fen(b.pos(), "4k3/8/8/8/5p2/8/4P3/4K3 w - -");
  make_move(b.pos(), mv("e2", "e4"));
  EXPECT_EQ(b.pos()->ep_square, 20);
  expect_consistent(b.pos());
  unmake_move(b.pos());
  EXPECT_EQ(b.pos()->ep_square, NO_SQUARE);
  // The fifty-move count stops at its largest value instead of wrapping.
  set_from_fen(b.pos(), "4k3/8/8/8/8/8/8/4K2R w - -");
  b.pos()->fifty = 254;
  make_move(b.pos(), mv("h1", "h2"));
  make_move(b.pos(), mv("e8", "d8"));
  EXPECT_EQ(b.pos()->fifty, 255);
  unmake_move(b.pos());
  unmake_move(b.pos());
  EXPECT_EQ(b.pos()->fifty, 254);
  set_from_fen(b.pos(), "3r3k/4P3/8/8/8/8/8/K7 w - -");
  make_move(b.pos(), mv("e7", "e8", PROMO_KNIGHT));
  EXPECT_EQ(b.pos()->mat_sig[0], 16);
  EXPECT_EQ(b.pos()->nonpawn_mat[0], 3);
}

TEST(MakeMove, RandomGamesStayConsistent) {
  TestBlock b;
  std::mt19937 rng(11);
  Move moves[256];
  const char* starts[] = {START_FEN, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
                          "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -"};
  for (int game = 0; game < 60; game++) {
    set_from_fen(b.pos(), starts[game % 3]);
    Position snapshots[60];
    int made = 0;
    for (; made < 60; made++) {
      int n = legal_moves(b.pos(), moves);
      if (!n) break;
      snapshots[made] = *b.pos();
      if (rng() % 8 == 0 && !is_attacked(b.pos(), b.pos()->king_sq[b.pos()->side], b.pos()->side ^ 1)) {
        make_null(b.pos());
        expect_consistent(b.pos());
        unmake_null(b.pos());
        expect_same(snapshots[made], *b.pos());
      }
      make_move(b.pos(), moves[rng() % n]);
      b.td->ply = 1;
    }
    expect_consistent(b.pos());
    while (made > 0) {
      unmake_move(b.pos());
      b.td->ply = 1;
      made--;
      expect_same(snapshots[made], *b.pos());
    }
  }
}

TEST(MakeMove, NullMoveTouchesOnlyEpAndSide) {
  TestBlock b;
  set_from_fen(b.pos(), "4k3/8/8/8/3pP3/8/8/4K3 b - e3");
  b.pos()->fifty = 9;
  uint64_t key = b.pos()->key;
  make_null(b.pos());
  EXPECT_EQ(b.pos()->key, (key ^ zobrist[0][20]) ^ 1);
  EXPECT_EQ(b.pos()->fifty, 9);
  EXPECT_EQ(b.pos()->ep_square, NO_SQUARE);
}

// The move last made, as the reply tables read it, through every kind of take-back.
TEST(MakeMove, LastMoveFollowsTheHistory) {
  TestBlock b;
  set_from_fen(b.pos(), START_FEN);
  Move e4 = mv("e2", "e4"), e5 = mv("e7", "e5");
  make_move(b.pos(), e4);
  EXPECT_EQ(b.td->last_move, e4);
  make_move(b.pos(), e5);
  make_null(b.pos());
  EXPECT_EQ(b.td->last_move, 0);
  unmake_null(b.pos());
  EXPECT_EQ(b.td->last_move, e5);
  make_null(b.pos());
  make_move(b.pos(), mv("g8", "f6"));
  unmake_move(b.pos());
  EXPECT_EQ(b.td->last_move, 0);  // the entry before is the pass
  unmake_null(b.pos());
  unmake_move(b.pos());
  EXPECT_EQ(b.td->last_move, e4);
  unmake_move(b.pos());
  EXPECT_EQ(b.td->last_move, 0);
  EXPECT_EQ(b.td->ply, 1);
  EXPECT_EQ(b.td->hist_len, 0);
}

TEST(Draw, RepetitionAndFiftyMoves) {
  TestBlock b;
  set_from_fen(b.pos(), START_FEN);
  const char* seq[][2] = {{"g1", "f3"}, {"g8", "f6"}, {"f3", "g1"}, {"f6", "g8"}};
  for (auto& m : seq) game_make_move(b.pos(), mv(m[0], m[1]));
  EXPECT_FALSE(is_draw(b.pos(), 0));
  EXPECT_TRUE(is_draw(b.pos(), 4));
  for (auto& m : seq) game_make_move(b.pos(), mv(m[0], m[1]));
  EXPECT_TRUE(is_draw(b.pos(), 0));  // third occurrence
  // The scan reaches back exactly `fifty` plies: the first occurrence lies 8 back.
  b.pos()->fifty = 7;
  EXPECT_FALSE(is_draw(b.pos(), 0));
  b.pos()->fifty = 8;
  EXPECT_TRUE(is_draw(b.pos(), 0));
  // A null move in between ends the scan.
  set_from_fen(b.pos(), START_FEN);
  game_make_move(b.pos(), mv("g1", "f3"));
  game_make_move(b.pos(), mv("g8", "f6"));
  make_null(b.pos());
  make_null(b.pos());
  game_make_move(b.pos(), mv("f3", "g1"));
  game_make_move(b.pos(), mv("f6", "g8"));
  EXPECT_FALSE(is_draw(b.pos(), 10));
}

TEST(MakeMove, FiftyMoveRuleDrawsFromTheHundredthHalfMoveUnlessItMates) {
  TestBlock b;
  struct Case {
    const char* fen;
    int fifty;
    bool draw;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K2R w - -", 99, false},
      {"4k3/8/8/8/8/8/8/4K2R w - -", 100, true},
      {"4k3/8/8/8/8/8/8/4K2R w - -", 101, true},
      {"4k3/8/8/8/8/8/8/4K2R b - -", 100, true},  // in check with a way out
      {"7k/5Q2/6K1/8/8/8/8/8 b - -", 100, true},  // stalemate
      {"k6R/8/1K6/8/8/8/8/8 b - -", 100, false},  // mated on the hundredth half-move
      {"k6R/8/1K6/8/8/8/8/8 b - -", 140, false},
  };
  for (const Case& c : cases) {
    for (int r : {0, 1, 6}) {
      set_from_fen(b.pos(), c.fen);
      b.pos()->fifty = uint8_t(c.fifty);
      EXPECT_EQ(is_draw(b.pos(), r), c.draw) << c.fen << " fifty " << c.fifty << " r " << r;
      EXPECT_EQ(fifty_move_draw(b.pos()), c.draw) << c.fen << " fifty " << c.fifty;
    }
  }
}

TEST(MakeMove, GameHistoryIsBounded) {
  TestBlock b;
  set_from_fen(b.pos(), START_FEN);
  const char* seq[][2] = {{"g1", "f3"}, {"g8", "f6"}, {"f3", "g1"}, {"f6", "g8"}};
  int made = 0;
  for (int i = 0; i < 2000; i++)
    if (game_make_move(b.pos(), mv(seq[i % 4][0], seq[i % 4][1]))) made++;
  EXPECT_EQ(made, GAME_HIST_LIMIT);
  EXPECT_EQ(b.td->ply, 1);
  EXPECT_EQ(b.td->hist_len, GAME_HIST_LIMIT);
  while (game_unmake_move(b.pos())) {
  }
  EXPECT_EQ(fen_of(b.pos()), START_FEN);
}

TEST(MoveGen, PerftThroughPlainGeneration) {
  TestBlock b;
  struct {
    const char* fen;
    int depth;
    uint64_t nodes;
  } cases[] = {
      {START_FEN, 4, 197281},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 3, 97862},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 5, 674624},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -", 4, 422333},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -", 3, 62379},
      {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -", 3, 89890},
  };
  for (auto& c : cases) {
    set_from_fen(b.pos(), c.fen);
    EXPECT_EQ(simple_perft(b.pos(), c.depth), c.nodes) << c.fen;
  }
}
