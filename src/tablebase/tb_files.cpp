/*
 * Turns a path list into candidate table files, each marked sound or not. Folders are searched in
 * list order; a directory entry must first parse as a table name, and its material and kind then
 * drive the checks on its contents. Those run from cheap to costly: file length, leading bytes,
 * then the full header walk. File system errors count as a failed check or an empty folder and are
 * not thrown.
 */
#include "tablebase/tb_files.h"
#include "tablebase/tb_layout.h"
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

// The library handles tables of up to seven pieces.
constexpr size_t TB_MAX_PIECES = 7;
// Every Syzygy file is 16 header bytes plus whole 64-byte blocks.
constexpr uintmax_t TB_FILE_ALIGN = 64;
constexpr uintmax_t TB_FILE_REMAINDER = 16;
// Indexed by TbFileKind, so the rows must stay in the order of the enum's values.
constexpr std::array<std::array<unsigned char, 4>, 2> TB_MAGIC = {{
    {0x71, 0xE8, 0x23, 0x5D},  // win/draw/loss
    {0xD7, 0x66, 0x0C, 0xA5},  // distance to zeroing
}};

std::vector<std::string> tb_split_path(const char* path) {
  std::vector<std::string> folders;
  std::string current;
  for (const char* p = path;; ++p) {
    // The terminating zero also ends a folder, so the last one needs no separator; empty entries
    // vanish: "a::b;" gives "a" and "b".
    if (*p == ';' || *p == ':' || *p == 0) {
      if (!current.empty()) folders.push_back(current);
      current.clear();
      if (*p == 0) break;
    } else {
      current += *p;
    }
  }
  return folders;
}

static bool valid_side(const std::string& side) {
  if (side.empty() || side[0] != 'K') return false;
  for (size_t i = 1; i < side.size(); i++)
    if (!std::strchr("QRBNP", side[i])) return false;
  return true;
}

// May set *kind even when it returns false, so the outputs count only on true.
bool tb_parse_file_name(const std::string& file_name, std::string* material, TbFileKind* kind) {
  constexpr size_t SUFFIX = 5;  // ".rtbw"
  if (file_name.size() <= SUFFIX) return false;
  std::string suffix = file_name.substr(file_name.size() - SUFFIX);
  if (suffix == ".rtbw") *kind = TB_FILE_WDL;
  else if (suffix == ".rtbz") *kind = TB_FILE_DTZ;
  else return false;
  std::string m = file_name.substr(0, file_name.size() - SUFFIX);
  size_t v = m.find('v');
  // One character is the 'v', the rest are pieces: "KQvKR" has 5 characters and 4 pieces. A second
  // 'v' fails in valid_side.
  if (v == std::string::npos || m.size() - 1 > TB_MAX_PIECES) return false;
  if (!valid_side(m.substr(0, v)) || !valid_side(m.substr(v + 1))) return false;
  *material = m;
  return true;
}

bool tb_file_sound(const std::string& path, const std::string& material, TbFileKind kind) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  uintmax_t size = fs::file_size(path, ec);
  // An 80-byte file passes, as 80 % 64 is 16; a copy cut to 100 bytes leaves 36 and fails.
  if (ec || size % TB_FILE_ALIGN != TB_FILE_REMAINDER) return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char head[4] = {};
  size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  if (n != sizeof head || std::memcmp(head, TB_MAGIC[kind].data(), sizeof head) != 0) return false;
  return tb_layout_sound(path, material, kind, size);
}

std::vector<TbFile> tb_find_files(const std::vector<std::string>& folders) {
  std::vector<TbFile> files;
  // Keyed by the name with its suffix, so a sound KQvKR.rtbw does not hide a later KQvKR.rtbz.
  std::set<std::string> have_sound;
  for (const std::string& folder : folders) {
    std::error_code ec;
    // A folder that cannot be opened sets ec, which skips the loop below and leaves no names.
    fs::directory_iterator it(folder, ec), end;
    // Sorted within a folder so the report does not depend on the file system's order.
    std::set<std::string> names;
    for (; !ec && it != end; it.increment(ec)) names.insert(it->path().filename().string());
    for (const std::string& file_name : names) {
      TbFile f;
      if (!tb_parse_file_name(file_name, &f.name, &f.kind)) continue;
      // A later folder's copy stands in for a damaged one found first.
      if (have_sound.count(file_name)) continue;
      f.path = (fs::path(folder) / file_name).string();
      f.sound = tb_file_sound(f.path, f.name, f.kind);
      if (f.sound) have_sound.insert(file_name);
      files.push_back(f);
    }
  }
  return files;
}
