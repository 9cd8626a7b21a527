// The book-building tool behind "-mkbook".
#pragma once
#include <cstdint>

constexpr const char* BOOK_OUTPUT_FILE = "tmp_book.bin";

// Builds "tmp_book.bin" in the working directory from the games of the PGN
// file. Returns the exit code: 0 when the book was written, 1 when it was not.
int build_book(const char* pgn_path, uint32_t node_limit);
