// Named evaluation parameters with middlegame and endgame values.
#pragma once
#include <cstdint>
#include "eval/eval_storage.h"

struct EvalParam {
  ScorePair packed;
  float mg;
  float eg;
  char name[24];
};

constexpr int PARAM_TABLE_SIZE = 998;
constexpr int PARAM_SCALAR_COUNT = 166;
constexpr int PST_TABLES = 13;

// Piece-square tables in registration order.
enum PstIndex : int {
  PST_P1 = 0,
  PST_CP,
  PST_DP,
  PST_N1,
  PST_B1,
  PST_R1,
  PST_Q1,
  PST_K,
  PST_P2,
  PST_N2,
  PST_B2,
  PST_R2,
  PST_Q2
};
extern const char* const PST_NAMES[PST_TABLES];

// Unsigned arithmetic keeps the packing defined for every 16-bit pair.
inline int16_t sp_mg(ScorePair v) { return int16_t(uint16_t(uint32_t(v))); }
inline int16_t sp_eg(ScorePair v) { return int16_t(uint16_t((uint32_t(v) + 0x8000u) >> 16)); }
inline ScorePair make_sp(int mg, int eg) { return ScorePair(uint32_t(mg) + uint32_t(eg) * 65536u); }

// Where every term finds its entry; the table positions never change, so
// these stay valid across re-initialisation.
struct ParamHandles {
  EvalParam* mtl[8];  // by piece type, pawn..queen
  EvalParam* bishop_pair;
  EvalParam* pawn_isolated;
  EvalParam* pawn_weak;
  EvalParam* pawn_blocked;
  EvalParam* pawn_doubled;
  EvalParam* ppawn_base[6];
  EvalParam* ppawn_mobile[6];
  EvalParam* ppawn_free[6];
  EvalParam* ppawn_fkdist[8];
  EvalParam* ppawn_ekdist[8];
  EvalParam* ppawn_connected[6];
  EvalParam* candidate_passer[6];
  EvalParam* knight_mobility[9];
  EvalParam* knight_trapped;
  EvalParam* knight_outpost;
  EvalParam* knight_outpost_atk;
  EvalParam* bishop_mobility[12];
  EvalParam* bishop_mob2;
  EvalParam* bishop_trapped;
  EvalParam* bishop_outpost;
  EvalParam* bishop_outpost_atk;
  EvalParam* rook_mobility[12];
  EvalParam* rook_mob2;
  EvalParam* rook_trapped;
  EvalParam* rook_openfile;
  EvalParam* rook_7th;
  EvalParam* queen_mobility[18];
  EvalParam* queen_trapped;
  EvalParam* pawn_shield;
  EvalParam* enemy_checks;
  EvalParam* king_danger1;
  EvalParam* king_danger2;
  EvalParam* king_trapped;
  EvalParam* king_pawn_dist;
  EvalParam* hung_pawn;
  EvalParam* attacked_pawn;
  EvalParam* hung_minor;
  EvalParam* attacked_minor;
  EvalParam* hung_major;
  EvalParam* ppush_threat;
  EvalParam* pinned_piece;
  EvalParam* bishop_rampawns;
  EvalParam* stm_bonus;
  EvalParam* ttune[32];
  EvalParam* pst[PST_TABLES][64];
};

struct ParamDefault {
  const char* name;
  int16_t mg;
  int16_t eg;
};
// Built-in values of the scalar entries 0..165, in table order.
extern const ParamDefault PARAM_DEFAULTS[PARAM_SCALAR_COUNT];

// The parameter table with its registration cursors and the handles into it.
struct ParamTable {
  EvalParam entries[PARAM_TABLE_SIZE];
  int count;   // entries registered
  int cursor;  // the entry the next value goes to
  ParamHandles handles;
  // The values of the last build, to tell whether a rebuild changed them.
  EvalParam previous[PARAM_TABLE_SIZE];
  bool built;
};

// Builds the table from the defaults and "params.txt". True when a table
// built before has changed: scores cached with the old values are then wrong
// (the caller clears the caches, see clear_eval_caches).
bool init_eval_params(ParamTable* t);
void register_param(ParamTable* t, EvalParam** handle, const char* name, int mg, int eg);
void register_pst(ParamTable* t, EvalParam** handles, const char* name);
void set_next_param(ParamTable* t, const char* name, int mg, int eg);
// The parameter file in the working folder, and the most it may hold: many
// complete sets of the table's 998 lines.
constexpr const char* PARAMS_FILE = "params.txt";
constexpr int64_t PARAMS_FILE_MAX_BYTES = int64_t(1) << 20;
void load_params_file(ParamTable* t);
// One line of a parameter file; returns false when the line holds no entry.
bool apply_params_line(ParamTable* t, const char* line);
