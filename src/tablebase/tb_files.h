// Finding table files on a path list and checking them before the library
// sees them: the library trusts its files and can abort on a damaged one.
#pragma once
#include <string>
#include <vector>

enum TbFileKind : int { TB_FILE_WDL = 0, TB_FILE_DTZ = 1 };

struct TbFile {
  std::string name;  // material, as "KQvKR"
  std::string path;  // the file found first on the path list
  TbFileKind kind;
  bool sound;  // passed the size, magic and layout checks
};

// The folders of a path list, in order; ';' and ':' both separate.
std::vector<std::string> tb_split_path(const char* path);
// Material text of a table file name ("KQvKR.rtbw" -> "KQvKR", kind WDL);
// false for any other name.
bool tb_parse_file_name(const std::string& file_name, std::string* material, TbFileKind* kind);
// True when the file has the leading bytes of its kind and a header that
// describes its material and its length.
bool tb_file_sound(const std::string& path, const std::string& material, TbFileKind kind);
// The table files on the folders: for each name the first sound file, and
// any damaged ones found before it.
std::vector<TbFile> tb_find_files(const std::vector<std::string>& folders);
