/*
 * Looks up one position in a book file of fixed-size entries sorted by key. The search works on
 * entry numbers: entry_count gives the range, read_entry seeks to one entry and decodes it, and a
 * binary search narrows down to the first match. From there entries are read in sequence until the
 * key changes. The file is opened and closed within one call, so nothing is kept between lookups.
 */
#include "book/book_file.h"
#include <cstdio>
#include "platform/input_file.h"

namespace {

uint64_t read_be(const unsigned char* p, int n) {
  uint64_t v = 0;
  // Most significant byte first: the bytes 1 and 7 give 1 * 256 + 7 = 263.
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

void write_be(unsigned char* p, uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i) {
    p[i] = static_cast<unsigned char>(v & 0xFF);
    v >>= 8;
  }
}

bool read_entry(FILE* f, int64_t index, BookEntry* out) {
  unsigned char bytes[BOOK_ENTRY_SIZE];
  if (std::fseek(f, long(index * BOOK_ENTRY_SIZE), SEEK_SET) != 0) return false;
  // A short read fails before `out` is written, so no half-read entry gets through.
  if (std::fread(bytes, 1, BOOK_ENTRY_SIZE, f) != size_t(BOOK_ENTRY_SIZE)) return false;
  *out = book_entry_decode(bytes);
  return true;
}

// Whole entries in the file; a torn last entry does not count.
int64_t entry_count(FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return 0;
  long size = std::ftell(f);
  return size > 0 ? int64_t(size) / BOOK_ENTRY_SIZE : 0;
}

}  // namespace

void book_entry_encode(const BookEntry& e, unsigned char* bytes) {
  write_be(bytes, e.key, 8);
  write_be(bytes + 8, e.move, 2);
  write_be(bytes + 10, e.weight, 2);
  write_be(bytes + 12, e.learn, 4);
}

BookEntry book_entry_decode(const unsigned char* bytes) {
  BookEntry e;
  e.key = read_be(bytes, 8);
  e.move = uint16_t(read_be(bytes + 8, 2));
  e.weight = uint16_t(read_be(bytes + 10, 2));
  e.learn = uint32_t(read_be(bytes + 12, 4));
  return e;
}

int book_read_candidates(const char* path, uint64_t key, BookCandidates* out, InputFileStatus* status) {
  out->count = 0;
  if (status) *status = INPUT_FILE_OK;
  if (!path || !path[0]) return 0;
  // A directory, pipe or device could block or read forever: only plain files.
  FILE* f = open_input_file(path, "rb", INPUT_FILE_ANY_SIZE, status);
  if (!f) return 0;
  int64_t count = entry_count(f);
  if (count < 1) {
    std::fclose(f);
    return 0;
  }
  // First entry whose key is not below `key`. In an unsorted file this
  // still ends after log2(count) reads; it may just miss.
  int64_t low = -1, high = count - 1, found = count - 1;
  BookEntry e;
  if (!read_entry(f, high, &e)) {
    std::fclose(f);
    return 0;
  }
  // Holds the entry at `high`, so the match needs no second read after the loop.
  BookEntry remembered = e;
  // With keys 3, 5, 5, 9 and key 5, mid 1 moves `high` to 1, then mid 0 moves `low` to 0, leaving
  // found = 1. An equal key moves `high`, which is what finds the first duplicate.
  while (high - low > 1) {
    int64_t mid = low + (high - low) / 2;
    if (!read_entry(f, mid, &e)) {
      std::fclose(f);
      return 0;
    }
    if (e.key < key) {
      low = mid;
    } else {
      high = mid;
      remembered = e;
      found = mid;
    }
  }
  if (remembered.key != key) {
    std::fclose(f);
    return 0;
  }
  out->entry[out->count++] = remembered;
  for (int64_t i = found + 1; i < count && out->count < BOOK_MAX_CANDIDATES; ++i) {
    // A failed read here ends the list but keeps the entries already collected.
    if (!read_entry(f, i, &e) || e.key != key) break;
    out->entry[out->count++] = e;
  }
  std::fclose(f);
  return out->count;
}
