// Replacing the tables in use: find and check the files, hand the sound ones
// to the library, and open every table at once.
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

static std::atomic<int> largest_in_use{0};

int tb_largest() { return largest_in_use.load(std::memory_order_relaxed); }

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

// A legal position of the table's material with White to move, neither king
// in check, drawn from a generator seeded by the name so every run is alike.
static bool place_material(const std::string& material, uint32_t attempt, Position* pos) {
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
  pos->side = WHITE;
  if (distance(pos->king_sq[WHITE], pos->king_sq[BLACK]) < 2) return false;
  if (is_attacked(pos, pos->king_sq[WHITE], BLACK) || is_attacked(pos, pos->king_sq[BLACK], WHITE)) return false;
  // No capture for White either: a capture would make the probe read a
  // smaller table, which may be missing.
  Bitboard occ = occupancy(pos);
  for (int sq = 0; sq < 64; sq++) {
    int piece = pos->board[sq];
    if (!piece || piece_colour(piece) != WHITE) continue;
    if (piece_attacks(piece_type(piece), WHITE, sq, occ) & pos->bb[BLACK][0]) return false;
  }
  return true;
}

// Opening a table means one probe of its material. After this no probe
// changes the library's state, which has no locks of its own as packaged.
static bool open_table(const TbFile& f) {
  Position pos;
  for (uint32_t attempt = 0; attempt < PLACEMENT_TRIES; attempt++) {
    if (!place_material(f.name, attempt, &pos)) continue;
    if (f.kind == TB_FILE_WDL) return library_probe_wdl(&pos) >= 0;
    TbRootResult r = library_probe_root(&pos);
    if (r.outcome == TB_ROOT_FAILED) return false;
    if (r.outcome == TB_ROOT_FOUND) return true;
  }
  return false;
}

static int piece_count(const std::string& material) { return int(material.size()) - 1; }

// A private folder of links to the sound files, so the library never opens a
// damaged one; removed once every table is open.
static std::string make_staging_folder(const std::vector<TbFile>& files) {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) return "";
  std::random_device rd;
  for (int tries = 0; tries < 16; tries++) {
    fs::path dir = base / ("rilk-tb-" + std::to_string(rd()));
    if (!fs::create_directory(dir, ec)) continue;
    for (const TbFile& f : files) {
      if (!f.sound) continue;
      fs::create_symlink(fs::absolute(f.path, ec), dir / (f.name + (f.kind == TB_FILE_WDL ? ".rtbw" : ".rtbz")), ec);
      if (ec) {
        fs::remove_all(dir, ec);
        return "";
      }
    }
    return dir.string();
  }
  return "";
}

static void note_rejected(TbInitReport* report, const std::string& path) {
  if (report->rejected++ == 0) {
    std::strncpy(report->first_rejected, path.c_str(), sizeof report->first_rejected - 1);
    report->first_rejected[sizeof report->first_rejected - 1] = 0;
  }
}

TbTrialRunner tb_trial_runner = nullptr;

struct LoadRequest {
  const std::vector<TbFile>* files;
  const std::vector<std::string>* folders;  // null: always through a private folder
  TbInitReport* report;                     // null in a trial
};

// Hands the sound files to the library and opens every table; false when the
// library could not be given them safely.
static bool load_files(const LoadRequest& req) {
  bool any_unsound = false;
  for (const TbFile& f : *req.files) any_unsound |= !f.sound;
  std::string staging, library_path;
  if (any_unsound || !req.folders) {
    staging = make_staging_folder(*req.files);
    if (staging.empty()) return false;
    library_path = staging;
  } else {
    for (const std::string& folder : *req.folders) library_path += (library_path.empty() ? "" : ":") + folder;
  }
  library_init(library_path.c_str());

  int largest = 0;
  for (const TbFile& f : *req.files) {
    if (!f.sound) continue;
    bool ok = open_table(f);
    if (f.kind != TB_FILE_WDL || !req.report) continue;
    if (!ok) {
      note_rejected(req.report, f.path);
      continue;
    }
    req.report->found++;
    largest = std::max(largest, piece_count(f.name));
  }
  if (!staging.empty()) {
    std::error_code ec;
    fs::remove_all(staging, ec);
  }
  if (req.report) req.report->largest = std::min(largest, library_largest());
  return true;
}

static void trial_load(void* arg) { load_files(*static_cast<LoadRequest*>(arg)); }

static bool survives_loading(const std::vector<TbFile>& files, const std::vector<std::string>* folders) {
  LoadRequest req{&files, folders, nullptr};
  return tb_trial_runner(trial_load, &req);
}

TbInitReport tb_init(const char* path) {
  TbInitReport report{};
  largest_in_use.store(0, std::memory_order_relaxed);
  std::vector<std::string> folders;
  if (std::strcmp(path, "<empty>") != 0) folders = tb_split_path(path);
  if (folders.empty()) return report;

  std::vector<TbFile> files = tb_find_files(folders);
  for (const TbFile& f : files)
    if (!f.sound) note_rejected(&report, f.path);

  // A file can pass the checks and still make the library crash as it opens
  // it: try the load in a separate process first, and when that dies, find
  // the files that kill it one at a time.
  if (tb_trial_runner && !files.empty() && !survives_loading(files, &folders)) {
    for (TbFile& f : files) {
      if (!f.sound || survives_loading({f}, nullptr)) continue;
      f.sound = false;
      note_rejected(&report, f.path);
    }
  }

  LoadRequest req{&files, &folders, &report};
  // Without a private folder the damaged files cannot be kept from the
  // library: play without tables rather than risk it.
  if (!load_files(req)) {
    library_init("");
    report.found = report.largest = 0;
    return report;
  }
  largest_in_use.store(report.largest, std::memory_order_relaxed);
  return report;
}
