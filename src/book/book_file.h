// Reading the entries of one position from a Polyglot book file.
#pragma once
#include <cstdint>
#include "platform/input_file.h"

constexpr int BOOK_ENTRY_SIZE = 16;
// More entries than any position has in a real book; the rest are ignored.
constexpr int BOOK_MAX_CANDIDATES = 128;

struct BookEntry {
  uint64_t key;
  uint16_t move;
  uint16_t weight;
  uint32_t learn;
};

struct BookCandidates {
  BookEntry entry[BOOK_MAX_CANDIDATES];
  int count;
};

// Collects the entries for `key` in file order, at most BOOK_MAX_CANDIDATES.
// Returns their number: 0 when the path is empty, the file is not an ordinary
// readable file (the reason in `status`, when given), holds less than one
// entry, or does not have the key. Only whole entries inside the file are ever read.
int book_read_candidates(const char* path, uint64_t key, BookCandidates* out, InputFileStatus* status = nullptr);

// Big-endian entry bytes, as the format stores them.
void book_entry_encode(const BookEntry& e, unsigned char* bytes);
BookEntry book_entry_decode(const unsigned char* bytes);
