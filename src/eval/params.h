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

inline int16_t sp_mg(ScorePair v) { return int16_t(uint16_t(uint32_t(v))); }
inline int16_t sp_eg(ScorePair v) { return int16_t((v + 0x8000) >> 16); }
inline ScorePair make_sp(int mg, int eg) { return ScorePair(mg + eg * 65536); }

extern EvalParam param_table[PARAM_TABLE_SIZE];
extern int param_count;
extern int param_cursor;

void init_eval_params();
void register_param(EvalParam** handle, const char* name, int mg, int eg);
void register_pst(EvalParam** handles, const char* name);
void set_next_param(const char* name, int mg, int eg);
void load_params_file();
