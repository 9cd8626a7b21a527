// File names and path lists in the fixed fields of the settings and the tools.
#pragma once

// Copies `text` into a field of `size` bytes only when all of it fits: a cut
// name would name another file, or lose a folder of a path list. False, with
// the field unchanged, when it does not fit.
bool store_path(char* field, int size, const char* text);
