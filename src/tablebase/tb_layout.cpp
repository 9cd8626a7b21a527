// The header walk below follows the order in which the library reads a
// Syzygy file: the piece order of each sub-table, the Huffman set-up of each,
// the distance maps, then index, size and data sections. Every value the
// library would use as a count, an index or a shift is bounded here, and the
// sections must add up to the file's length.
#include "tablebase/tb_layout.h"
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int MAX_PIECES = 7;
constexpr int PIECE_CODES = 16;  // 1..6 White pawn..king, 9..14 Black
constexpr int BLACK_CODES = 8;
constexpr int PAWN_CODE = 1;
constexpr int MAX_SUB_TABLES = 4;  // pawn tables: one per file of the leading pawn
constexpr int MAX_SIDES = 2;
constexpr int MAP_COUNT = 4;

constexpr uint64_t MAGIC_BYTES = 4;
constexpr uint64_t CHECKSUM_BYTES = 16;
constexpr uint64_t DATA_ALIGN = 64;
constexpr uint64_t INDEX_ENTRY_BYTES = 6;
constexpr uint64_t SIZE_ENTRY_BYTES = 2;
constexpr size_t READ_CHUNK = 4096;  // most headers fit in one

// Header flags.
constexpr uint8_t FLAG_SPLIT = 0x01;      // first byte: one sub-table per side to move
constexpr uint8_t PAIRS_CONSTANT = 0x80;  // a sub-table of a single value
constexpr uint8_t DTZ_MAPPED = 0x02;
constexpr uint8_t DTZ_WIDE_MAP = 0x10;

// Placements of the leading pieces after symmetry: two kings alone, or three unique pieces.
constexpr uint64_t KK_PLACEMENTS = 462;
constexpr uint64_t UNIQUE3_PLACEMENTS = 31332;
constexpr int PAWN_SQUARES = 48;
constexpr int PAWN_RANKS = 6;
constexpr int LEAD_SQUARES_A2 = 47;  // squares left to the other pawns when the leader stands on a2

// The library's limits on its Huffman tables.
constexpr uint32_t MAX_SYMBOLS = 4096;
constexpr uint32_t LEAF = 0xFFF;
constexpr int MAX_CODE_BITS = 32;
constexpr int MAX_SYMBOL_LENGTH = 255;
constexpr int MAX_INDEX_BITS = 30;
constexpr int MAX_BLOCK_BITS = 31;
constexpr int MAX_WDL_VALUE = 4;
constexpr uint64_t MAX_MAP_INDEX = 0xFFFF;

// The file read on demand, so that only the header comes from disk.
struct HeaderReader {
  FILE* file;
  uint64_t size;
  std::vector<uint8_t> bytes;
};

bool have(HeaderReader* r, uint64_t end) {
  if (end > r->size) return false;
  if (end <= r->bytes.size()) return true;
  uint64_t want = std::min<uint64_t>(r->size, std::max<uint64_t>(end, r->bytes.size() + READ_CHUNK));
  size_t old = r->bytes.size();
  r->bytes.resize(size_t(want));
  size_t n = std::fread(r->bytes.data() + old, 1, size_t(want) - old, r->file);
  r->bytes.resize(old + n);
  return end <= r->bytes.size();
}

uint8_t u8(const HeaderReader& r, uint64_t at) { return r.bytes[size_t(at)]; }
uint16_t u16(const HeaderReader& r, uint64_t at) { return uint16_t(u8(r, at) | (u8(r, at + 1) << 8)); }
uint32_t u32(const HeaderReader& r, uint64_t at) { return uint32_t(u16(r, at)) | (uint32_t(u16(r, at + 2)) << 16); }

uint64_t align(uint64_t at, uint64_t to) { return (at + to - 1) / to * to; }

uint64_t binomial(int n, int k) {
  if (k < 0 || n < k) return 0;
  uint64_t r = 1;
  for (int i = 0; i < k; i++) r = r * uint64_t(n - i) / uint64_t(i + 1);
  return r;
}

struct Material {
  std::array<int, PIECE_CODES> count{};
  int pieces = 0;
  std::array<int, 2> pawns{};  // leading colour first
  bool has_pawns = false;
  bool two_unique = false;  // only the kings stand alone
  bool symmetric = false;   // both sides alike: one side to move covers both
};

bool parse_material(const std::string& name, Material* m) {
  const char* letters = "PNBRQK";
  int colour_base = 0;
  for (char c : name) {
    if (c == 'v') {
      colour_base = BLACK_CODES;
      continue;
    }
    const char* at = std::strchr(letters, c);
    if (!at || c == 0) return false;
    m->count[size_t(colour_base + int(at - letters) + 1)]++;
    m->pieces++;
  }
  if (m->pieces > MAX_PIECES) return false;
  int white = m->count[PAWN_CODE], black = m->count[BLACK_CODES + PAWN_CODE];
  m->has_pawns = white + black > 0;
  m->pawns = {white, black};
  if (black && (!white || white > black)) m->pawns = {black, white};
  int unique = 0;
  for (int c : m->count) unique += c == 1;
  m->two_unique = unique == 2;
  m->symmetric = true;
  for (int c = 0; c < BLACK_CODES; c++) m->symmetric &= m->count[size_t(c)] == m->count[size_t(c + BLACK_CODES)];
  return true;
}

uint64_t lead_pawn_placements(int lead, int file) {
  uint64_t n = 0;
  for (int r = 0; r < PAWN_RANKS; r++) n += binomial(LEAD_SQUARES_A2 - 2 * (PAWN_RANKS * file + r), lead - 1);
  return n;
}

// Positions of one sub-table from its piece order; 0 when the order does not
// list exactly the material or does not place every group.
uint64_t sub_table_positions(const HeaderReader& r, uint64_t at, const Material& m, int shift, int file) {
  bool more_pawns = m.has_pawns && m.pawns[1] > 0;
  std::array<int, MAX_PIECES> code{};
  for (int i = 0; i < m.pieces; i++)
    code[size_t(i)] = (u8(r, at + 1 + uint64_t(more_pawns) + uint64_t(i)) >> shift) & 0xF;
  int order = (u8(r, at) >> shift) & 0xF;
  int order2 = more_pawns ? (u8(r, at + 1) >> shift) & 0xF : 0xF;

  // Each code once, in one run as long as the material's count of it.
  std::array<int, MAX_PIECES> run{};
  std::array<bool, PIECE_CODES> seen{};
  for (int i = 0; i < m.pieces;) {
    int c = code[size_t(i)], j = i;
    while (j < m.pieces && code[size_t(j)] == c) j++;
    if (seen[size_t(c)] || m.count[size_t(c)] != j - i) return 0;
    seen[size_t(c)] = true;
    run[size_t(i)] = j - i;
    i = j;
  }
  int lead = m.has_pawns ? m.pawns[0] : m.two_unique ? 2 : 3;
  if (m.has_pawns) {
    if ((code[0] & 7) != PAWN_CODE || run[0] != lead) return 0;
    if (more_pawns && ((code[size_t(lead)] & 7) != PAWN_CODE || run[size_t(lead)] != m.pawns[1])) return 0;
  } else {
    for (int i = 0; i < lead; i++)
      if (run[size_t(i)] != 1) return 0;
  }

  int k = lead + (more_pawns ? m.pawns[1] : 0);
  int free_squares = 64 - k;
  uint64_t positions = 1;
  bool lead_placed = false, second_placed = !more_pawns;
  for (int i = 0; k < m.pieces || i == order || i == order2; i++) {
    if (i == order) {
      positions *= m.has_pawns ? lead_pawn_placements(lead, file) : m.two_unique ? KK_PLACEMENTS : UNIQUE3_PLACEMENTS;
      lead_placed = true;
    } else if (i == order2) {
      positions *= binomial(PAWN_SQUARES - lead, m.pawns[1]);
      second_placed = true;
    } else {
      positions *= binomial(free_squares, run[size_t(k)]);
      free_squares -= run[size_t(k)];
      k += run[size_t(k)];
    }
  }
  return lead_placed && second_placed ? positions : 0;
}

struct Pairs {
  uint8_t flags = 0;
  uint64_t index_bytes = 0, size_bytes = 0, data_bytes = 0;
  int max_value = 0;  // largest value a leaf symbol holds
};

// Expanded lengths of the symbols, each built of two earlier ones or a leaf;
// false on a reference out of range, a cycle or a length the library cannot hold.
bool symbols_sound(const HeaderReader& r, uint64_t patterns, uint32_t count, TbFileKind kind, int* max_value) {
  std::vector<int> length(count, -1);  // -1 not yet known, -2 being expanded
  std::vector<uint32_t> stack;
  for (uint32_t s0 = 0; s0 < count; s0++) {
    stack.assign(1, s0);
    while (!stack.empty()) {
      uint32_t s = stack.back();
      if (length[s] >= 0) {
        stack.pop_back();
        continue;
      }
      uint64_t w = patterns + 3 * uint64_t(s);
      uint32_t right = (uint32_t(u8(r, w + 2)) << 4) | (u8(r, w + 1) >> 4);
      uint32_t left = ((uint32_t(u8(r, w + 1)) & 0xF) << 8) | u8(r, w);
      if (right == LEAF) {
        int value = kind == TB_FILE_WDL ? u8(r, w) : int(left);
        if (kind == TB_FILE_WDL && value > MAX_WDL_VALUE) return false;
        *max_value = std::max(*max_value, value);
        length[s] = 0;
        stack.pop_back();
        continue;
      }
      if (left >= count || right >= count) return false;
      if (length[left] >= 0 && length[right] >= 0) {
        int len = length[left] + length[right] + 1;
        if (len > MAX_SYMBOL_LENGTH) return false;
        length[s] = len;
        stack.pop_back();
        continue;
      }
      if (length[s] == -2) return false;  // a part of itself
      length[s] = -2;
      if (length[left] == -2 || length[right] == -2) return false;
      if (length[left] < 0) stack.push_back(left);
      if (length[right] < 0) stack.push_back(right);
    }
  }
  return true;
}

// The canonical Huffman code: every code the decoder can meet must name a symbol.
bool codes_sound(const HeaderReader& r, uint64_t offsets, int min_len, int lengths, uint32_t symbols) {
  std::array<uint64_t, MAX_CODE_BITS> base{};
  base[size_t(lengths - 1)] = 0;
  for (int i = lengths - 2; i >= 0; i--)
    base[size_t(i)] =
        (base[size_t(i + 1)] + u16(r, offsets + 2 * uint64_t(i)) - u16(r, offsets + 2 * uint64_t(i + 1))) / 2;
  for (int i = 0; i < lengths; i++) base[size_t(i)] <<= 64 - (min_len + i);
  bool unbounded = true;  // no shorter code limits this length from above
  uint64_t upper = 0;
  for (int i = 0; i < lengths; i++) {
    int len = min_len + i;
    if (unbounded || upper > base[size_t(i)]) {
      uint64_t span = (unbounded ? ~base[size_t(i)] : upper - 1 - base[size_t(i)]) >> (64 - len);
      if (u16(r, offsets + 2 * uint64_t(i)) + span >= symbols) return false;
    }
    if (unbounded || base[size_t(i)] < upper) upper = base[size_t(i)];
    unbounded = false;
  }
  return true;
}

bool read_pairs(HeaderReader* r, uint64_t* at, uint64_t positions, TbFileKind kind, Pairs* p) {
  if (!have(r, *at + 2)) return false;
  p->flags = u8(*r, *at);
  if (p->flags & PAIRS_CONSTANT) {
    if (kind == TB_FILE_WDL && u8(*r, *at + 1) > MAX_WDL_VALUE) return false;
    *at += 2;
    return true;
  }
  constexpr uint64_t FIXED = 12;
  if (!have(r, *at + FIXED)) return false;
  int block_bits = u8(*r, *at + 1), index_bits = u8(*r, *at + 2);
  uint64_t real_blocks = u32(*r, *at + 4), blocks = real_blocks + u8(*r, *at + 3);
  int max_len = u8(*r, *at + 8), min_len = u8(*r, *at + 9);
  if (block_bits > MAX_BLOCK_BITS || index_bits < 1 || index_bits > MAX_INDEX_BITS) return false;
  if (min_len < 1 || max_len < min_len || max_len > MAX_CODE_BITS || blocks > UINT32_MAX) return false;
  int lengths = max_len - min_len + 1;
  uint64_t offsets = *at + 10;
  if (!have(r, offsets + 2 * uint64_t(lengths) + 2)) return false;
  uint32_t symbols = u16(*r, offsets + 2 * uint64_t(lengths));
  uint64_t patterns = offsets + 2 * uint64_t(lengths) + 2;
  if (symbols == 0 || symbols >= MAX_SYMBOLS || !have(r, patterns + 3 * uint64_t(symbols))) return false;
  if (!symbols_sound(*r, patterns, symbols, kind, &p->max_value)) return false;
  if (!codes_sound(*r, offsets, min_len, lengths, symbols)) return false;
  *at = patterns + 3 * uint64_t(symbols) + (symbols & 1);
  p->index_bytes = INDEX_ENTRY_BYTES * ((positions + (uint64_t(1) << index_bits) - 1) >> index_bits);
  p->size_bytes = SIZE_ENTRY_BYTES * blocks;
  p->data_bytes = real_blocks << block_bits;
  return true;
}

// The distance maps of the sub-tables that have them; every read through a
// map must stay inside the file.
bool read_maps(HeaderReader* r, uint64_t* at, const std::vector<Pairs>& pairs) {
  uint64_t start = *at;
  for (const Pairs& p : pairs) {
    if (!(p.flags & DTZ_MAPPED)) continue;
    bool wide = p.flags & DTZ_WIDE_MAP;
    if (wide) *at += *at & 1;
    for (int i = 0; i < MAP_COUNT; i++) {
      if (!have(r, *at + (wide ? 2 : 1))) return false;
      uint64_t index = *at + 1 - start;
      if (index > MAX_MAP_INDEX) return false;
      uint64_t last = wide ? start + 2 * (index + uint64_t(p.max_value)) + 2
                           : start + index + uint64_t(p.max_value) + 1;
      if (last > r->size) return false;
      *at += wide ? 2 + 2 * uint64_t(u16(*r, *at)) : 1 + uint64_t(u8(*r, *at));
    }
  }
  *at += *at & 1;
  return true;
}

bool walk(HeaderReader* r, const Material& m, TbFileKind kind) {
  uint64_t at = MAGIC_BYTES;
  if (!have(r, at + 1)) return false;
  bool split = kind == TB_FILE_WDL && (u8(*r, at) & FLAG_SPLIT);
  // The library reads the second side's sub-table of any table that is not symmetric.
  if (kind == TB_FILE_WDL && !m.symmetric && !split) return false;
  int sides = split ? MAX_SIDES : 1;
  int tables = m.has_pawns ? MAX_SUB_TABLES : 1;
  at++;

  std::array<std::array<uint64_t, MAX_SIDES>, MAX_SUB_TABLES> positions{};
  uint64_t order_bytes = uint64_t(m.pieces) + 1 + uint64_t(m.has_pawns && m.pawns[1] > 0);
  for (int t = 0; t < tables; t++) {
    if (!have(r, at + order_bytes)) return false;
    for (int s = 0; s < sides; s++) {
      positions[size_t(t)][size_t(s)] = sub_table_positions(*r, at, m, 4 * s, t);
      if (positions[size_t(t)][size_t(s)] == 0) return false;
    }
    at += order_bytes;
  }
  at += at & 1;

  std::vector<Pairs> pairs;
  for (int t = 0; t < tables; t++)
    for (int s = 0; s < sides; s++) {
      Pairs p;
      if (!read_pairs(r, &at, positions[size_t(t)][size_t(s)], kind, &p)) return false;
      pairs.push_back(p);
    }
  if (kind == TB_FILE_DTZ && !read_maps(r, &at, pairs)) return false;

  for (const Pairs& p : pairs) at += p.index_bytes;
  for (const Pairs& p : pairs) at += p.size_bytes;
  for (const Pairs& p : pairs) {
    if (at > r->size) return false;
    at = align(at, DATA_ALIGN) + p.data_bytes;
  }
  return at <= r->size && align(at, DATA_ALIGN) + CHECKSUM_BYTES == r->size;
}

}  // namespace

bool tb_layout_sound(const std::string& path, const std::string& material, TbFileKind kind, uint64_t size) {
  Material m;
  if (!parse_material(material, &m)) return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  HeaderReader r{f, size, {}};
  bool ok = walk(&r, m, kind);
  std::fclose(f);
  return ok;
}
