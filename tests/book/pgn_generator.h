// Writes PGN files of made-up but legal games for the book tests: openings
// repeat often enough to pass the book's filter, the moves are standard
// algebraic with check marks, castling and promotions as they come, and each
// move carries a comment the way match managers write them.
#pragma once
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "test_support.h"

struct GeneratedGames {
  std::string pgn;
  // Results of the first move from the start position: wins, losses, draws
  // of White, by the move's coordinate text.
  std::map<std::string, std::array<int, 3>> first_moves;
};

inline GeneratedGames generate_games(int games, int plies, uint32_t seed) {
  TestBlock b;
  GeneratedGames out;
  uint32_t rng = seed;
  auto next = [&rng]() {
    rng = rng * 1664525u + 1013904223u;
    return rng >> 8;
  };
  char line[4096];
  for (int g = 0; g < games; ++g) {
    uint32_t roll = next() % 100;
    const char* result = roll < 40 ? "1-0" : roll < 70 ? "0-1" : roll < 95 ? "1/2-1/2" : "*";
    std::snprintf(line, sizeof line,
                  "[Event \"gen\"]\n[Site \"?\"]\n[Round \"%d\"]\n[White \"a\"]\n[Black \"b\"]\n"
                  "[Result \"%s\"]\n\n",
                  g + 1, result);
    out.pgn += line;
    set_from_fen(b.pos(), START_FEN);
    b.td->hist_len = 0;
    std::string text;
    for (int ply = 0; ply < plies; ++ply) {
      Position* pos = b.pos();
      b.td->ply = 1;
      gen_all_moves(pos);
      std::vector<std::pair<std::string, Move>> legal;
      for (MoveEntry* e = b.td->plies[1].list_begin; e->move != MOVE_END; ++e) {
        if (e->move == MOVE_NONE || !is_legal(pos, pos->side, e->move)) continue;
        legal.push_back({"", e->move});
      }
      if (legal.empty()) break;
      // A fixed order per position, so games that meet there often go on
      // alike; castling comes first when it is there.
      for (auto& [order, m] : legal) {
        uint64_t h = (pos->key ^ (uint64_t(m) * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
        bool castles = piece_type(pos->board[move_from(m)]) == KING &&
                       (move_to(m) == move_from(m) + 2 || move_to(m) + 2 == move_from(m));
        char text[24];
        std::snprintf(text, sizeof text, "%d%016llx", castles ? 0 : 1, (unsigned long long)(h >> 1));
        order = text;
      }
      std::sort(legal.begin(), legal.end());
      legal.erase(std::unique(legal.begin(), legal.end()), legal.end());
      // Mostly the first few moves, so lines repeat.
      uint32_t r = next() % 100;
      size_t pick = r < 45 ? 0 : r < 70 ? 1 : r < 85 ? 2 : next() % legal.size();
      if (ply == 0) pick = std::min<size_t>(pick, 3);
      pick = std::min(pick, legal.size() - 1);
      Move m = legal[pick].second;
      char coord[MOVE_TEXT_SIZE], san[MOVE_TEXT_SIZE], by_file[MOVE_TEXT_SIZE], by_rank[MOVE_TEXT_SIZE];
      move_to_san(pos, m, coord, san, by_file, by_rank);
      if (ply == 0 && std::strcmp(result, "*") != 0) {
        char first[MOVE_TEXT_SIZE];
        move_to_text_raw(m, first, MOVE_TEXT_UCI);
        auto& rec = out.first_moves[first];
        rec[std::strcmp(result, "1-0") == 0 ? 0 : std::strcmp(result, "0-1") == 0 ? 1 : 2]++;
      }
      if (pos->side == WHITE) text += std::to_string(ply / 2 + 1) + ". ";
      text += san;
      std::snprintf(line, sizeof line, " {%+.2f/%d %.3fs} ", double(int(next() % 200) - 100) / 100.0,
                    int(next() % 20) + 1, double(next() % 1000) / 1000.0);
      text += line;
      if (ply % 6 == 5) text += "\n";
      make_move(pos, m);
    }
    out.pgn += text + result + "\n\n";
  }
  return out;
}
