// Checking the header of a table file before the library maps it. The
// library trusts every count, code and offset it finds there: a damaged or
// mislabelled header makes it assert, read past its mapping or loop.
#pragma once
#include <cstdint>
#include <string>
#include "tablebase/tb_files.h"

// True when the header of the file (`size` bytes long) describes the
// material of its name in a form the library can follow, and a file of
// exactly `size` bytes. Reads the header only, not the compressed data.
bool tb_layout_sound(const std::string& path, const std::string& material, TbFileKind kind, uint64_t size);
