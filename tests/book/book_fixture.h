// Small Polyglot book files written by the tests.
#pragma once
#include <cstdio>
#include <string>
#include <vector>
#include "book/book_file.h"

// Encodes moves and writes or reads whole book files, so tests can compare them with the code
// under test. Squares count from a1 = 0, with the target in the low six bits: e2 to e4 is 28 + 12
// * 64 = 796.
inline uint16_t book_move_code(const char* from, const char* to, int promo = 0) {
  int f = (from[1] - '1') * 8 + (from[0] - 'a'), t = (to[1] - '1') * 8 + (to[0] - 'a');
  return uint16_t(t | (f << 6) | (promo << 12));
}

inline void write_book(const std::string& path, const std::vector<BookEntry>& entries, size_t extra_bytes = 0) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  unsigned char bytes[BOOK_ENTRY_SIZE];
  for (const BookEntry& e : entries) {
    book_entry_encode(e, bytes);
    std::fwrite(bytes, 1, BOOK_ENTRY_SIZE, f);
  }
  // Extra bytes after the last entry imitate a torn file; read_book stops at such an incomplete
  // entry.
  for (size_t i = 0; i < extra_bytes; ++i) std::fputc(0xAB, f);
  std::fclose(f);
}

inline std::vector<BookEntry> read_book(const std::string& path) {
  std::vector<BookEntry> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  unsigned char bytes[BOOK_ENTRY_SIZE];
  while (std::fread(bytes, 1, BOOK_ENTRY_SIZE, f) == size_t(BOOK_ENTRY_SIZE)) out.push_back(book_entry_decode(bytes));
  std::fclose(f);
  return out;
}
