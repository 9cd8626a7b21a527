// Replacing the tables in use: find and check the files, hand the sound ones
// to the library, and open every table at once.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include "board/attacks.h"
#include "board/position.h"
#include "tablebase/tablebase.h"
#include "tablebase/tb_files.h"
#include "tablebase/tb_library.h"

namespace fs = std::filesystem;

int tb_largest(const TablebaseState& tb) { return tb.largest_in_use.load(std::memory_order_relaxed); }

// Placements tried per table before giving up on opening it ahead of time.
constexpr int PLACEMENT_TRIES = 256;

static Bitboard piece_attacks(int type, int colour, int sq, Bitboard occ) {
  switch (type) {
    case PAWN: return pawn_attacks[colour][sq];
    case KNIGHT: return knight_attacks[sq];
    case BISHOP: return bishop_attacks(sq, occ);
    case ROOK: return rook_attacks(sq, occ);
    case QUEEN: return bishop_attacks(sq, occ) | rook_attacks(sq, occ);
    default: return king_attacks[sq];
  }
}

// Probes of each table in a trial beyond the one that opens it, over both
// sides to move: a damaged block the first probe misses is met while its
// own table is being opened, not later through a larger table that reaches it.
constexpr int TRIAL_WDL_PROBES = 16;
constexpr int TRIAL_DTZ_PROBES = 2;

// A legal position of the table's material with `side` to move, neither king
// in check, drawn from a generator seeded by the name so every run is alike.
static bool place_material(const std::string& material, uint32_t attempt, int side, Position* pos) {
  std::memset(static_cast<void*>(pos), 0, sizeof *pos);
  pos->ep_square = NO_SQUARE;
  pos->king_sq[WHITE] = pos->king_sq[BLACK] = NO_SQUARE;
  uint32_t seed = attempt * 2654435761u;
  for (char c : material) seed = seed * 31u + uint8_t(c);
  std::minstd_rand rng(seed | 1u);
  int colour = WHITE;
  for (char c : material) {
    if (c == 'v') {
      colour = BLACK;
      continue;
    }
    const char* letters = "PNBRQK";
    int type = int(std::strchr(letters, c) - letters) + PAWN;
    Bitboard allowed = ~(pos->bb[WHITE][0] | pos->bb[BLACK][0]);
    if (type == PAWN) allowed &= ~(RANK_1 | RANK_8);
    int sq;
    do sq = int(rng() % 64);
    while (!(allowed & bit(sq)));
    put_piece(pos, colour, type, sq);
  }
  pos->side = side;
  if (distance(pos->king_sq[WHITE], pos->king_sq[BLACK]) < 2) return false;
  if (is_attacked(pos, pos->king_sq[WHITE], BLACK) || is_attacked(pos, pos->king_sq[BLACK], WHITE)) return false;
  // No capture for the side to move either: a capture would make the probe
  // read a smaller table, which may be missing.
  Bitboard occ = occupancy(pos);
  for (int sq = 0; sq < 64; sq++) {
    int piece = pos->board[sq];
    if (!piece || piece_colour(piece) != side) continue;
    if (piece_attacks(piece_type(piece), side, sq, occ) & pos->bb[side ^ 1][0]) return false;
  }
  return true;
}

// Opening a table means one probe of its material. After this no probe
// changes the library's state, which has no locks of its own as packaged.
static bool open_table(const TbFile& f) {
  Position pos;
  for (uint32_t attempt = 0; attempt < PLACEMENT_TRIES; attempt++) {
    if (!place_material(f.name, attempt, WHITE, &pos)) continue;
    if (f.kind == TB_FILE_WDL) return library_probe_wdl(&pos) >= 0;
    TbRootResult r = library_probe_root(&pos);
    if (r.outcome == TB_ROOT_FAILED) return false;
    if (r.outcome == TB_ROOT_FOUND) return true;
  }
  return false;
}

static void probe_further(const TbFile& f) {
  int wanted = f.kind == TB_FILE_WDL ? TRIAL_WDL_PROBES : TRIAL_DTZ_PROBES;
  Position pos;
  int done = 0;
  for (uint32_t attempt = 0; attempt < PLACEMENT_TRIES && done < wanted; attempt++) {
    if (!place_material(f.name, attempt, attempt % 2 ? BLACK : WHITE, &pos)) continue;
    if (f.kind == TB_FILE_WDL) library_probe_wdl(&pos);
    else library_probe_root(&pos);
    done++;
  }
}

static int piece_count(const std::string& material) { return int(material.size()) - 1; }

static int pawn_count(const std::string& material) { return int(std::count(material.begin(), material.end(), 'P')); }

// Smaller tables first, and of one size those with fewer pawns first, each
// win/draw/loss file before its distance file: a probe reaches smaller tables
// (captures) and tables with fewer pawns (promotions), which are then already
// open, so the table being opened is the one a crash or a stall points to.
static void sort_for_opening(std::vector<TbFile>* files) {
  std::stable_sort(files->begin(), files->end(), [](const TbFile& a, const TbFile& b) {
    int pa = piece_count(a.name), pb = piece_count(b.name);
    if (pa != pb) return pa < pb;
    int wa = pawn_count(a.name), wb = pawn_count(b.name);
    if (wa != wb) return wa < wb;
    if (a.name != b.name) return a.name < b.name;
    return a.kind < b.kind;
  });
}

static std::string table_file_name(const TbFile& f) { return f.name + (f.kind == TB_FILE_WDL ? ".rtbw" : ".rtbz"); }

// A private folder of links to the files to load, so the library never
// opens any other; empty when it cannot be made.
static std::string make_staging_folder(const std::vector<TbFile>& files) {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) return "";
  std::random_device rd;
  for (int tries = 0; tries < 16; tries++) {
    fs::path dir = base / ("rilk-tb-" + std::to_string(rd()));
    if (!fs::create_directory(dir, ec)) continue;
    for (const TbFile& f : files) {
      fs::create_symlink(fs::absolute(f.path, ec), dir / table_file_name(f), ec);
      if (ec) {
        fs::remove_all(dir, ec);
        return "";
      }
    }
    return dir.string();
  }
  return "";
}

static void remove_folder(const std::string& dir) {
  std::error_code ec;
  if (!dir.empty()) fs::remove_all(dir, ec);
}

static void note_path(int* count, char* first, const std::string& path) {
  if ((*count)++ == 0) {
    std::strncpy(first, path.c_str(), TB_REPORT_PATH_SIZE - 1);
    first[TB_REPORT_PATH_SIZE - 1] = 0;
  }
}

static void note_rejected(TbInitReport* report, const std::string& path) {
  note_path(&report->rejected, report->first_rejected, path);
}

// The files to load, in opening order, and the folder list that shows the
// library exactly those.
struct LoadPlan {
  std::vector<TbFile> files;
  std::string library_path;
  std::string staging;  // the private folder, when one is needed
  TbHost host;
};

static void init_library(const TbHost& host, const char* path) {
  if (!host.run_quietly) {
    library_init(path);
    return;
  }
  host.run_quietly([](void* p) { library_init(static_cast<const char*>(p)); }, const_cast<char*>(path));
}

// Hands the files to the library and opens every table, reporting each step
// before it is taken.
static void open_tables(const LoadPlan& plan, TbInitReport* report, TbTrialStep step, void* context) {
  init_library(plan.host, plan.library_path.c_str());
  int largest = 0;
  for (size_t i = 0; i < plan.files.size(); i++) {
    const TbFile& f = plan.files[i];
    if (step) step(context, int(i));
    bool ok = open_table(f);
    if (step) probe_further(f);
    if (f.kind != TB_FILE_WDL || !report) continue;
    if (!ok) {
      note_rejected(report, f.path);
      continue;
    }
    report->found++;
    largest = std::max(largest, piece_count(f.name));
  }
  if (report) report->largest = std::min(largest, library_largest());
}

static void trial_work(void* arg, TbTrialStep step, void* context) {
  open_tables(*static_cast<const LoadPlan*>(arg), nullptr, step, context);
}

// Points the plan at a private folder of its files, unless every file on the
// path list is going to be loaded; false when no folder could be made.
static bool prepare_plan(LoadPlan* plan, const std::vector<std::string>& folders, bool all_files) {
  remove_folder(plan->staging);
  plan->staging.clear();
  if (all_files) {
    plan->library_path.clear();
    for (const std::string& folder : folders) plan->library_path += (plan->library_path.empty() ? "" : ":") + folder;
    return true;
  }
  plan->staging = make_staging_folder(plan->files);
  plan->library_path = plan->staging;
  return !plan->staging.empty();
}

static TbInitReport tables_off(TbInitReport report, LoadPlan* plan) {
  remove_folder(plan->staging);
  init_library(plan->host, "");
  report.found = report.largest = 0;
  return report;
}

TbInitReport load_tablebases(TablebaseState& tb, const char* path) {
  TbInitReport report{};
  tb.largest_in_use.store(0, std::memory_order_relaxed);
  std::vector<std::string> folders;
  if (std::strcmp(path, "<empty>") != 0) folders = tb_split_path(path);
  if (folders.empty()) {
    init_library(tb.host, "");
    return report;
  }

  LoadPlan plan;
  plan.host = tb.host;
  std::vector<TbFile> found = tb_find_files(folders);
  bool all_files = true;
  for (const TbFile& f : found) {
    if (f.sound) plan.files.push_back(f);
    else note_rejected(&report, f.path);
    all_files &= f.sound;
  }
  sort_for_opening(&plan.files);
  // Without a private folder the damaged files cannot be kept from the
  // library: play without tables rather than risk it.
  if (!prepare_plan(&plan, folders, all_files)) return tables_off(report, &plan);

  // A file can pass the checks and still crash or stall the library as it
  // opens it. The load is tried in a separate process first, of exactly
  // the files that will be loaded; the file it stopped at is left out and
  // the rest tried again.
  while (tb.host.run_trial && !plan.files.empty()) {
    const char* scratch = plan.staging.empty() ? nullptr : plan.staging.c_str();
    TbTrialResult r = tb.host.run_trial(trial_work, &plan, TB_OPEN_LIMIT_MS, scratch);
    if (r.end == TB_TRIAL_CLEAN) break;
    if (r.end == TB_TRIAL_NOT_RUN || r.step < 0 || r.step >= int(plan.files.size())) return tables_off(report, &plan);
    const TbFile& culprit = plan.files[size_t(r.step)];
    note_rejected(&report, culprit.path);
    if (r.end == TB_TRIAL_STALLED) note_path(&report.stalled, report.first_stalled, culprit.path);
    plan.files.erase(plan.files.begin() + r.step);
    if (!prepare_plan(&plan, folders, false)) return tables_off(report, &plan);
  }

  open_tables(plan, &report, nullptr, nullptr);
  // Every table is open: the library needs its folder no longer.
  remove_folder(plan.staging);
  tb.largest_in_use.store(report.largest, std::memory_order_relaxed);
  return report;
}
