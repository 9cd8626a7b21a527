#include "book/book_builder.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "board/makemove.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/book_file.h"
#include "book/polyglot.h"
#include "book/replaced_file.h"
#include "search/records.h"

namespace {

// A move stays in the book only with more than this many wins ...
constexpr uint32_t MIN_WINS = 2;
// ... and a score draws + 4 wins - 2 losses above this.
constexpr int64_t MIN_SCORE = 9;
constexpr int64_t WIN_SCORE = 4, LOSS_SCORE = 2;
constexpr double MAX_WEIGHT = 60000;
// Room left in the history so the replayed game never fills it.
constexpr int GAME_ROOM = 4;

BookNode* node_at(const BookBuilder* b, uint32_t index) {
  return &b->blocks[index / BOOK_NODE_BLOCK][index % BOOK_NODE_BLOCK];
}

uint32_t new_node(BookBuilder* b) {
  if (b->node_count >= b->node_limit) {
    b->status = BUILD_NODE_LIMIT;
    return BOOK_NO_NODE;
  }
  uint32_t block = b->node_count / BOOK_NODE_BLOCK;
  if (block >= b->block_count) {
    if (block >= b->block_capacity) {
      uint32_t cap = b->block_capacity ? b->block_capacity * 2 : 16;
      void* grown = std::realloc(b->blocks, size_t(cap) * sizeof(BookNode*));
      if (!grown) {
        b->status = BUILD_OUT_OF_MEMORY;
        return BOOK_NO_NODE;
      }
      b->blocks = static_cast<BookNode**>(grown);
      b->block_capacity = cap;
    }
    BookNode* nodes = static_cast<BookNode*>(std::malloc(sizeof(BookNode) * BOOK_NODE_BLOCK));
    if (!nodes) {
      b->status = BUILD_OUT_OF_MEMORY;
      return BOOK_NO_NODE;
    }
    b->blocks[b->block_count++] = nodes;
  }
  return b->node_count++;
}

// Adds one game outcome for (key, move); a new node goes after every node of
// the list whose key is not greater, so equal keys stay in creation order.
void count_move(BookBuilder* b, uint64_t key, Move move, uint16_t book_move, int outcome) {
  uint32_t* link = &b->heads[key >> BOOK_LIST_SHIFT];
  while (*link != BOOK_NO_NODE) {
    BookNode* n = node_at(b, *link);
    if (n->key > key) break;
    if (n->key == key && n->move == move) {
      (outcome > 0 ? n->wins : outcome < 0 ? n->losses : n->draws)++;
      return;
    }
    link = &n->next;
  }
  uint32_t index = new_node(b);
  if (index == BOOK_NO_NODE) return;
  BookNode* n = node_at(b, index);
  *n = BookNode{key, *link, 0, 0, 0, move, book_move};
  (outcome > 0 ? n->wins : outcome < 0 ? n->losses : n->draws) = 1;
  *link = index;
}

void reset_game(BookBuilder* b) {
  b->moves_entered = 0;
  b->move_line = 0;
  b->line_read = false;
  b->skip = false;
  b->td->hist_len = 0;
  b->td->ply = 1;
  set_from_fen(&b->td->pos, START_FEN);
}

int read_result(const char* line) {
  if (std::strstr(line, "1-0")) return RESULT_WHITE_WINS;
  if (std::strstr(line, "0-1")) return RESULT_BLACK_WINS;
  if (std::strstr(line, "1/2")) return RESULT_DRAW;
  return RESULT_UNKNOWN;
}

// Games that start from a set-up position are counted from there; one the
// board cannot take is left out whole.
void apply_fen(BookBuilder* b, const char* fen) {
  Position* pos = &b->td->pos;
  if (set_from_fen(pos, fen) != 0 || position_unsound_reason(pos)) {
    set_from_fen(pos, START_FEN);
    b->skip = true;
  }
}

void read_move(BookBuilder* b, const PgnItem& item) {
  // Whether a line is read is decided by the moves entered before it.
  if (item.line != b->move_line) {
    b->move_line = item.line;
    b->line_read = b->moves_entered <= BOOK_MOVES_BEFORE_LINE;
  }
  if (b->skip || !b->line_read || b->result == RESULT_UNKNOWN) return;
  Position* pos = &b->td->pos;
  uint64_t key = polyglot_key(pos);
  int outcome = b->result == RESULT_DRAW ? 0 : (b->result == RESULT_WHITE_WINS) == (pos->side == WHITE) ? 1 : -1;
  // Until the move is read and played the rest of the game is suspect.
  b->skip = true;
  Move move;
  if (item.cut || !parse_move(pos, item.text, &move)) return;
  if (b->td->hist_len >= HIST_SIZE - GAME_ROOM) return;
  uint16_t book_move = move_to_polyglot(pos, move);
  make_move(pos, move);
  b->td->ply = 1;
  b->moves_entered++;
  count_move(b, key, move, book_move, outcome);
  b->skip = false;
}

int64_t kept_score(const BookNode* n) {
  if (n->wins <= MIN_WINS) return -1;
  int64_t f = int64_t(n->draws) + WIN_SCORE * int64_t(n->wins) - LOSS_SCORE * int64_t(n->losses);
  return f > MIN_SCORE ? f : -1;
}

struct KeptEntry {
  BookEntry entry;
  int64_t score;
};

// Writes one key's kept moves, heaviest first; false on a write error.
bool write_group(FILE* f, KeptEntry* kept, int n) {
  int64_t fmax = 0;
  for (int i = 0; i < n; ++i)
    if (kept[i].score > fmax) fmax = kept[i].score;
  double scale = std::fmin(MAX_WEIGHT / double(fmax), 1.0);
  for (int i = 0; i < n; ++i) kept[i].entry.weight = uint16_t(std::trunc(double(kept[i].score) * scale));
  // Insertion sort: groups are small, and equal weights keep creation order.
  for (int i = 1; i < n; ++i) {
    KeptEntry e = kept[i];
    int j = i - 1;
    for (; j >= 0 && kept[j].entry.weight < e.entry.weight; --j) kept[j + 1] = kept[j];
    kept[j + 1] = e;
  }
  unsigned char bytes[BOOK_ENTRY_SIZE];
  for (int i = 0; i < n; ++i) {
    book_entry_encode(kept[i].entry, bytes);
    if (std::fwrite(bytes, 1, BOOK_ENTRY_SIZE, f) != size_t(BOOK_ENTRY_SIZE)) return false;
  }
  return true;
}

}  // namespace

bool book_builder_init(BookBuilder* b, uint32_t node_limit) {
  std::memset(b, 0, sizeof *b);
  for (auto& h : b->heads) h = BOOK_NO_NODE;
  b->node_limit = node_limit;
  b->result = RESULT_UNKNOWN;
  b->td = alloc_thread_data(GAME_THREAD_INDEX);
  if (!b->td) return false;
  reset_game(b);
  return true;
}

void book_builder_free(BookBuilder* b) {
  for (uint32_t i = 0; i < b->block_count; ++i) std::free(b->blocks[i]);
  std::free(b->blocks);
  b->blocks = nullptr;
  b->block_count = b->block_capacity = b->node_count = 0;
  if (b->td) free_thread_data(b->td);
  b->td = nullptr;
}

bool book_builder_item(BookBuilder* b, const PgnItem& item) {
  if (b->status != BUILD_OK) return false;
  if (item.kind == PGN_TAG) {
    if (std::strstr(item.text, "[Result")) {
      reset_game(b);
      b->result = read_result(item.text);
      b->started = true;
      b->games++;
      if (b->pending_fen_set) apply_fen(b, b->pending_fen);
      b->pending_fen_set = false;
      return true;
    }
    if (pgn_tag_is(item.text, "FEN")) {
      pgn_tag_value(item.text, b->pending_fen, sizeof b->pending_fen);
      // The tag normally follows the result; one before it waits for the game to start.
      if (b->started && b->moves_entered == 0) apply_fen(b, b->pending_fen);
      else b->pending_fen_set = true;
    }
    return false;
  }
  if (item.kind == PGN_MOVE || item.kind == PGN_RESULT) {
    // Move text ends any header, so a FEN tag seen there is not carried on.
    b->pending_fen_set = false;
    b->started = false;
  }
  if (item.kind == PGN_MOVE) read_move(b, item);
  return false;
}

int book_builder_step(BookBuilder* b, PgnReader* r) {
  if (b->status != BUILD_OK) return BOOK_STEP_DONE;
  PgnItem item;
  pgn_read(r, &item);
  if (item.kind == PGN_END) return BOOK_STEP_DONE;
  return book_builder_item(b, item) ? BOOK_STEP_GAME : BOOK_STEP_ITEM;
}

const BookNode* book_builder_find(const BookBuilder* b, uint64_t key, Move move) {
  for (uint32_t i = b->heads[key >> BOOK_LIST_SHIFT]; i != BOOK_NO_NODE;) {
    const BookNode* n = node_at(b, i);
    if (n->key > key) break;
    if (n->key == key && n->move == move) return n;
    i = n->next;
  }
  return nullptr;
}

int64_t book_builder_write(const BookBuilder* b, const char* path) {
  ReplacedFile out;
  if (!replaced_file_open(&out, path, "wb")) return -1;
  FILE* f = out.f;
  KeptEntry* kept = nullptr;
  int kept_capacity = 0;
  int64_t written = 0;
  bool ok = true;
  for (int list = 0; list < BOOK_LIST_COUNT && ok; ++list) {
    uint32_t i = b->heads[list];
    while (i != BOOK_NO_NODE && ok) {
      uint64_t key = node_at(b, i)->key;
      int n = 0;
      for (; i != BOOK_NO_NODE && node_at(b, i)->key == key; i = node_at(b, i)->next) {
        const BookNode* node = node_at(b, i);
        int64_t score = kept_score(node);
        if (score < 0) continue;
        if (n == kept_capacity) {
          int cap = kept_capacity ? kept_capacity * 2 : 64;
          void* grown = std::realloc(kept, size_t(cap) * sizeof(KeptEntry));
          if (!grown) {
            ok = false;
            break;
          }
          kept = static_cast<KeptEntry*>(grown);
          kept_capacity = cap;
        }
        kept[n++] = KeptEntry{BookEntry{key, node->book_move, 0, 0}, score};
      }
      if (!ok) break;
      if (n == 0) continue;
      ok = write_group(f, kept, n);
      written += n;
    }
  }
  std::free(kept);
  if (!ok) {
    replaced_file_discard(&out);
    return -1;
  }
  return replaced_file_commit(&out) ? written : -1;
}
