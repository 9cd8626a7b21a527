/*
 * Builds the table of evaluation parameters and fills it in layers: init_eval_params registers the
 * entries, writes the built-in values into them, then lets the lines of an optional file write
 * over those. Values are placed by position: set_next_param writes at t->cursor, and the name
 * serves as a check and, for mtl_pawn, as the signal to start again at entry 0. So register_all,
 * PARAM_DEFAULTS, the piece-square tables and the file have to agree on one order. Handles point
 * into t->entries, so code that holds one sees new values without a lookup by name.
 */
#include "eval/params.h"
#include <cstdio>
#include <cstring>
#include "board/see.h"
#include "eval/pst_defaults.h"
#include "board/text_hook.h"
#include "eval/eval_block.h"
#include "platform/input_file.h"

// Index i must mean the same table here, in h.pst and in pst_defaults. Registration and defaults
// both take their names from this list, so swapping two names here raises no mismatch between
// them, yet a file in the old order would then be reported.
const char* const PST_NAMES[PST_TABLES] = {"PST_P1", "PST_CP", "PST_DP", "PST_N1", "PST_B1", "PST_R1", "PST_Q1",
                                           "PST_K",  "PST_P2", "PST_N2", "PST_B2", "PST_R2", "PST_Q2"};

// Rows stand in the order register_all registers them. Rows that share a name fill consecutive
// array elements: the six ppawn_base rows are entries 10 to 15, so the fourth, (12, 56), lands in
// ppawn_base[3] at entry 13. The name check cannot tell the rows of one group apart, so a swap
// inside a group goes unreported.
const ParamDefault PARAM_DEFAULTS[PARAM_SCALAR_COUNT] = {
    {"mtl_pawn", 100, 100},
    {"mtl_knight", 365, 353},
    {"mtl_bishop", 365, 374},
    {"mtl_rook", 520, 659},
    {"mtl_queen", 1117, 1201},
    {"bishop_pair", 32, 57},
    {"pawn_isolated", -7, -9},
    {"pawn_weak", -6, 2},
    {"pawn_blocked", -6, -7},
    {"pawn_doubled", -5, -8},
    {"ppawn_base", -17, 22},
    {"ppawn_base", -20, 21},
    {"ppawn_base", -17, 38},
    {"ppawn_base", 12, 56},
    {"ppawn_base", 56, 87},
    {"ppawn_base", 115, 157},
    {"ppawn_mobile", 10, 3},
    {"ppawn_mobile", 15, 2},
    {"ppawn_mobile", 17, 11},
    {"ppawn_mobile", 18, 33},
    {"ppawn_mobile", 48, 46},
    {"ppawn_mobile", 40, 91},
    {"ppawn_free", -4, 1},
    {"ppawn_free", -10, 1},
    {"ppawn_free", -27, 16},
    {"ppawn_free", -16, 35},
    {"ppawn_free", 18, 60},
    {"ppawn_free", 30, 95},
    {"ppawn_fkdist", 8, 33},
    {"ppawn_fkdist", 20, 58},
    {"ppawn_fkdist", 25, 23},
    {"ppawn_fkdist", 23, 5},
    {"ppawn_fkdist", -6, -28},
    {"ppawn_fkdist", 0, -57},
    {"ppawn_fkdist", 8, -68},
    {"ppawn_fkdist", -26, -54},
    {"ppawn_ekdist", -57, -52},
    {"ppawn_ekdist", -13, -16},
    {"ppawn_ekdist", 29, -20},
    {"ppawn_ekdist", 4, 48},
    {"ppawn_ekdist", 10, 89},
    {"ppawn_ekdist", 23, 112},
    {"ppawn_ekdist", 31, 123},
    {"ppawn_ekdist", 24, 108},
    {"ppawn_connected", -5, -9},
    {"ppawn_connected", -7, -2},
    {"ppawn_connected", 1, 10},
    {"ppawn_connected", 3, 3},
    {"ppawn_connected", 13, 48},
    {"ppawn_connected", 2, 70},
    {"candidate_passer", 0, 0},
    {"candidate_passer", 0, 0},
    {"candidate_passer", 0, 45},
    {"candidate_passer", 6, 64},
    {"candidate_passer", 4, 59},
    {"candidate_passer", 0, 0},
    {"knight_mobility", -37, -22},
    {"knight_mobility", -6, -37},
    {"knight_mobility", 2, 4},
    {"knight_mobility", 11, 18},
    {"knight_mobility", 16, 25},
    {"knight_mobility", 21, 32},
    {"knight_mobility", 24, 29},
    {"knight_mobility", 26, 21},
    {"knight_mobility", 30, 4},
    {"knight_trapped", -10, -10},
    {"knight_outpost", 36, 8},
    {"knight_outpost_atk", 7, 11},
    {"bishop_mobility", -11, -44},
    {"bishop_mobility", -6, -40},
    {"bishop_mobility", 4, -15},
    {"bishop_mobility", 7, 4},
    {"bishop_mobility", 10, 14},
    {"bishop_mobility", 13, 22},
    {"bishop_mobility", 12, 28},
    {"bishop_mobility", 9, 32},
    {"bishop_mobility", 8, 33},
    {"bishop_mobility", 10, 32},
    {"bishop_mobility", 18, 27},
    {"bishop_mobility", 28, 24},
    {"bishop_mob2", 6, 2},
    {"bishop_trapped", -10, -10},
    {"bishop_outpost", 44, 0},
    {"bishop_outpost_atk", 2, 6},
    {"rook_mobility", -15, -41},
    {"rook_mobility", -5, -25},
    {"rook_mobility", 0, -6},
    {"rook_mobility", 0, 15},
    {"rook_mobility", 2, 20},
    {"rook_mobility", 4, 24},
    {"rook_mobility", 7, 29},
    {"rook_mobility", 9, 32},
    {"rook_mobility", 13, 33},
    {"rook_mobility", 15, 36},
    {"rook_mobility", 16, 39},
    {"rook_mobility", 15, 45},
    {"rook_mob2", 5, 4},
    {"rook_trapped", -10, -10},
    {"rook_openfile", 14, -2},
    {"rook_7th", 0, 24},
    {"queen_mobility", -26, -13},
    {"queen_mobility", -1, -18},
    {"queen_mobility", 6, -27},
    {"queen_mobility", 8, -23},
    {"queen_mobility", 10, -9},
    {"queen_mobility", 9, 7},
    {"queen_mobility", 9, 19},
    {"queen_mobility", 10, 28},
    {"queen_mobility", 9, 33},
    {"queen_mobility", 10, 37},
    {"queen_mobility", 11, 39},
    {"queen_mobility", 12, 41},
    {"queen_mobility", 16, 38},
    {"queen_mobility", 21, 35},
    {"queen_mobility", 26, 34},
    {"queen_mobility", 30, 34},
    {"queen_mobility", 31, 33},
    {"queen_mobility", 36, 26},
    {"queen_trapped", -10, -10},
    {"pawn_shield", 25, -17},
    {"enemy_checks", -29, -21},
    {"king_danger1", -190, 8},
    {"king_danger2", -73, 3},
    {"king_trapped", -3, -42},
    {"king_pawn_dist", 3, -75},
    {"hung_pawn", -14, -44},
    {"attacked_pawn", -1, -20},
    {"hung_minor", -58, -53},
    {"attacked_minor", -7, -23},
    {"hung_major", -61, -31},
    {"ppush_threat", -15, -22},
    {"pinned_piece", -46, -75},
    {"bishop_rampawns", -8, -16},
    {"stm_bonus", 21, 17},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
    {"ttune", 0, 0},
};

// Keeps the packed pair and the two floats in step; a write to one form alone would leave the
// other stale.
static void write_entry(EvalParam* p, int mg, int eg) {
  p->packed = make_sp(mg, eg);
  p->mg = float(mg);
  p->eg = float(eg);
}

// Appends an entry and hands back its address. The order of calls fixes the index that
// set_next_param later relies on.
void register_param(ParamTable* t, EvalParam** handle, const char* name, int mg, int eg) {
  // When the table is full the handle still gets a valid address, the last entry, shared with
  // whatever was registered there; that entry's name and values stay as they are.
  if (t->count >= PARAM_TABLE_SIZE) {
    *handle = &t->entries[PARAM_TABLE_SIZE - 1];
    return;
  }
  EvalParam* p = &t->entries[t->count++];
  std::snprintf(p->name, sizeof p->name, "%s", name);
  write_entry(p, int16_t(mg), int16_t(eg));
  *handle = p;
}

// Takes 64 consecutive entries under one name, so square s is reached through handles[s] and its
// values must arrive as the s-th of 64 writes.
void register_pst(ParamTable* t, EvalParam** handles, const char* name) {
  for (int i = 0; i < 64; i++) register_param(t, &handles[i], name, 0, 0);
}

static void register_array(ParamTable* t, EvalParam** handles, int count, const char* name) {
  for (int i = 0; i < count; i++) register_param(t, &handles[i], name, 0, 0);
}

// Writes the entry under the cursor and moves on. It never searches by name, so a line left out of
// a set shifts the ones after it by one entry.
void set_next_param(ParamTable* t, const char* name, int mg, int eg) {
  // This is the one place that rewinds the cursor, which lets defaults and file, or several sets
  // in one file, follow each other without a separate reset.
  if (std::strcmp(name, "mtl_pawn") == 0) t->cursor = 0;
  // A file that does not start a set with mtl_pawn would run past the table.
  if (t->cursor < 0 || t->cursor >= PARAM_TABLE_SIZE) {
    emit_textf(TEXT_LINE, "error %s  (no entry left)", name);
    return;
  }
  EvalParam* p = &t->entries[t->cursor];
  // A wrong name is reported but does not stop the write: the values go to the entry at the
  // cursor, and the cursor still advances.
  if (std::strcmp(name, p->name) != 0) emit_textf(TEXT_LINE, "error %s  %s", name, p->name);
  write_entry(p, mg, eg);
  t->cursor++;
}

// Blanks are not separators, so they stay part of a token. read_number skips them in front of a
// number, but a name keeps them and would then fail the comparison.
static bool is_separator(char c) { return c == '(' || c == ')' || c == ',' || c == '"' || c == '\n'; }

// Decimal text as the file writes it: leading blanks, optional sign, digits.
// Clamped to the packable range, so hostile numbers cannot overflow.
static int read_number(const char* s, int len) {
  int i = 0;
  while (i < len && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) i++;
  bool neg = false;
  // Either sign is consumed, and only a minus sets neg. Text without digits after this point
  // yields 0, and anything behind the digits is ignored.
  if (i < len && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  long v = 0;
  while (i < len && s[i] >= '0' && s[i] <= '9') {
    v = v * 10 + (s[i++] - '0');
    // Capping inside the loop keeps v small enough for the next multiplication however many digits
    // follow, while 40000 is still outside the final range: "99999" becomes 40000 here and 32767
    // below, "-99999" ends as -32768.
    if (v > 40000) v = 40000;
  }
  if (neg) v = -v;
  if (v > 32767) v = 32767;
  if (v < -32768) v = -32768;
  return int(v);
}

// Splits one line and passes it to set_next_param. The line fset("mtl_pawn", 100, 100) gives the
// tokens fset, mtl_pawn, " 100" and " 100"; mtl_pawn,100,100 gives three and works as well. True
// means the line was handed on, not that its name matched.
bool apply_params_line(ParamTable* t, const char* line) {
  // Up to four tokens matter: an optional "fset" word, the name, two numbers.
  const char* tok[4];
  int tlen[4];
  int n = 0;
  for (const char* s = line; *s && n < 4;) {
    while (*s && is_separator(*s)) s++;
    if (!*s) break;
    const char* start = s;
    while (*s && !is_separator(*s)) s++;
    // Tokens point into the line and have no terminator, hence the separate lengths.
    tok[n] = start;
    tlen[n] = int(s - start);
    n++;
  }
  int first = 0;
  // The whole first token counts, however long: a line is at most 253 characters.
  for (int i = 0; n > 0 && i + 4 <= tlen[0]; i++)
    if (std::memcmp(tok[0] + i, "fset", 4) == 0) first = 1;
  // With the leading word four tokens are needed, without it three. Shorter lines, such as blank
  // ones, leave the cursor where it was.
  if (n < first + 3) return false;
  char name[32];
  // Cut to 31 characters so the terminator that strcmp needs still fits.
  int nl = tlen[first] < 31 ? tlen[first] : 31;
  std::memcpy(name, tok[first], nl);
  name[nl] = 0;
  int mg = read_number(tok[first + 1], tlen[first + 1]);
  int eg = read_number(tok[first + 2], tlen[first + 2]);
  set_next_param(t, name, mg, eg);
  return true;
}

// Must run after registration and defaults: lines are checked against the registered names, and
// entries the file does not reach keep their built-in values.
void load_params_file(ParamTable* t) {
  InputFileStatus status;
  FILE* f = open_input_file(PARAMS_FILE, "r", PARAMS_FILE_MAX_BYTES, &status);
  if (!f) {
    // No file is the usual case; anything else the user should hear about.
    if (status == INPUT_FILE_TOO_LARGE)
      emit_textf(TEXT_NOTICE, "%s not read: larger than %lld bytes, using the built-in values", PARAMS_FILE,
                 (long long)PARAMS_FILE_MAX_BYTES);
    else if (status != INPUT_FILE_MISSING)
      emit_textf(TEXT_NOTICE, "%s not read: %s, using the built-in values", PARAMS_FILE, input_file_reason(status));
    return;
  }
  char line[254];
  while (std::fgets(line, sizeof line, f)) {
    size_t len = std::strlen(line);
    // The tail of an over-long line is dropped, not read as a line of its own.
    if (len == sizeof line - 1 && line[len - 1] != '\n') {
      // An int, because EOF has to stay distinct from all character values.
      int c;
      while ((c = std::fgetc(f)) != EOF && c != '\n') {
      }
    }
    // The result is ignored on purpose of the format: lines that hold no parameter are passed over
    // silently.
    apply_params_line(t, line);
  }
  std::fclose(f);
}

// The order of these calls is the table's layout: 166 scalar entries first, then 64 per
// piece-square table, so square s of table i is entry 166 + 64 * i + s, for example 299 for square
// 5 of PST_DP. A new parameter needs its rows at the same place in PARAM_DEFAULTS and in any file.
// The zeros are placeholders until the defaults are written.
static void register_all(ParamTable* t) {
  ParamHandles& h = t->handles;
  register_param(t, &h.mtl[PAWN], "mtl_pawn", 0, 0);
  register_param(t, &h.mtl[KNIGHT], "mtl_knight", 0, 0);
  register_param(t, &h.mtl[BISHOP], "mtl_bishop", 0, 0);
  register_param(t, &h.mtl[ROOK], "mtl_rook", 0, 0);
  register_param(t, &h.mtl[QUEEN], "mtl_queen", 0, 0);
  register_param(t, &h.bishop_pair, "bishop_pair", 0, 0);
  register_param(t, &h.pawn_isolated, "pawn_isolated", 0, 0);
  register_param(t, &h.pawn_weak, "pawn_weak", 0, 0);
  register_param(t, &h.pawn_blocked, "pawn_blocked", 0, 0);
  register_param(t, &h.pawn_doubled, "pawn_doubled", 0, 0);
  register_array(t, h.ppawn_base, 6, "ppawn_base");
  register_array(t, h.ppawn_mobile, 6, "ppawn_mobile");
  register_array(t, h.ppawn_free, 6, "ppawn_free");
  register_array(t, h.ppawn_fkdist, 8, "ppawn_fkdist");
  register_array(t, h.ppawn_ekdist, 8, "ppawn_ekdist");
  register_array(t, h.ppawn_connected, 6, "ppawn_connected");
  register_array(t, h.candidate_passer, 6, "candidate_passer");
  register_array(t, h.knight_mobility, 9, "knight_mobility");
  register_param(t, &h.knight_trapped, "knight_trapped", 0, 0);
  register_param(t, &h.knight_outpost, "knight_outpost", 0, 0);
  register_param(t, &h.knight_outpost_atk, "knight_outpost_atk", 0, 0);
  register_array(t, h.bishop_mobility, 12, "bishop_mobility");
  register_param(t, &h.bishop_mob2, "bishop_mob2", 0, 0);
  register_param(t, &h.bishop_trapped, "bishop_trapped", 0, 0);
  register_param(t, &h.bishop_outpost, "bishop_outpost", 0, 0);
  register_param(t, &h.bishop_outpost_atk, "bishop_outpost_atk", 0, 0);
  register_array(t, h.rook_mobility, 12, "rook_mobility");
  register_param(t, &h.rook_mob2, "rook_mob2", 0, 0);
  register_param(t, &h.rook_trapped, "rook_trapped", 0, 0);
  register_param(t, &h.rook_openfile, "rook_openfile", 0, 0);
  register_param(t, &h.rook_7th, "rook_7th", 0, 0);
  register_array(t, h.queen_mobility, 18, "queen_mobility");
  register_param(t, &h.queen_trapped, "queen_trapped", 0, 0);
  register_param(t, &h.pawn_shield, "pawn_shield", 0, 0);
  register_param(t, &h.enemy_checks, "enemy_checks", 0, 0);
  register_param(t, &h.king_danger1, "king_danger1", 0, 0);
  register_param(t, &h.king_danger2, "king_danger2", 0, 0);
  register_param(t, &h.king_trapped, "king_trapped", 0, 0);
  register_param(t, &h.king_pawn_dist, "king_pawn_dist", 0, 0);
  register_param(t, &h.hung_pawn, "hung_pawn", 0, 0);
  register_param(t, &h.attacked_pawn, "attacked_pawn", 0, 0);
  register_param(t, &h.hung_minor, "hung_minor", 0, 0);
  register_param(t, &h.attacked_minor, "attacked_minor", 0, 0);
  register_param(t, &h.hung_major, "hung_major", 0, 0);
  register_param(t, &h.ppush_threat, "ppush_threat", 0, 0);
  register_param(t, &h.pinned_piece, "pinned_piece", 0, 0);
  register_param(t, &h.bishop_rampawns, "bishop_rampawns", 0, 0);
  register_param(t, &h.stm_bonus, "stm_bonus", 0, 0);
  register_array(t, h.ttune, 32, "ttune");
  for (int i = 0; i < PST_TABLES; i++) register_pst(t, h.pst[i], PST_NAMES[i]);
}

// sizeof covers the whole tables only while both members are arrays; turned into pointers, they
// would have just a few bytes cleared.
void clear_eval_caches(EvalBlock* block) {
  std::memset(block->eval.eval_cache, 0, sizeof block->eval.eval_cache);
  std::memset(block->eval.pawn_table, 0, sizeof block->eval.pawn_table);
}

// Rebuilds the table from scratch and tells whether its contents differ from the previous build.
// Entries pass through zero on the way, so nothing may evaluate with them meanwhile. The caches
// are not cleared here; that is left to the caller.
bool init_eval_params(ParamTable* t) {
  t->count = 0;
  register_all(t);
  // The cursor is not reset above; the first row, mtl_pawn, does that. The piece-square values
  // then continue where the scalars stop.
  for (const ParamDefault& d : PARAM_DEFAULTS) set_next_param(t, d.name, d.mg, d.eg);
  for (int i = 0; i < PST_TABLES; i++)
    for (int s = 0; s < 64; s++) set_next_param(t, PST_NAMES[i], pst_defaults[i][s][0], pst_defaults[i][s][1]);
  load_params_file(t);
  set_see_piece_values();
  // The first build reports no change, since there is nothing to compare with. Later ones compare
  // raw bytes, so a file that sets the same values again also counts as unchanged. The snapshot
  // must be replaced after this comparison, not before.
  bool changed = t->built && std::memcmp(t->previous, t->entries, sizeof t->previous) != 0;
  std::memcpy(t->previous, t->entries, sizeof t->previous);
  t->built = true;
  return changed;
}
