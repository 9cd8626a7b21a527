// Scores in move comments as match managers write them: "+0.35/20 1.2s",
// "-M5/30", "book", "eval 40, ...".
#include <cstdlib>
#include <cstring>
#include "tools/pgn_scan.h"

namespace {

// Pawns as decimal text ("+0.35", "-12.5") to centipawns, truncated, computed
// on the digits so 0.29 reads as 29 and not as 28.999...
bool pawns_to_centipawns(const char* begin, const char* end, int16_t* out) {
  const char* p = begin;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  int64_t whole = 0;
  int digits = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p, ++digits)
    if (whole < SCORE_COMMENT_LIMIT) whole = whole * 10 + (*p - '0');
  int64_t cp = whole * 100;
  if (p < end && *p == '.') {
    ++p;
    int scale = 10;
    for (; p < end && *p >= '0' && *p <= '9'; ++p, ++digits) {
      cp += (*p - '0') * scale;
      scale /= 10;
    }
  }
  if (digits == 0 || p != end) return false;
  if (cp > SCORE_COMMENT_LIMIT) cp = SCORE_COMMENT_LIMIT;
  *out = int16_t(negative ? -cp : cp);
  return true;
}

// Short form length at or below which the text before "/" is no score.
constexpr long SHORT_SCORE_TEXT = 2;

}  // namespace

int16_t comment_score(const char* comment, bool black_moved) {
  if (std::strstr(comment, "book")) return 0;
  if (const char* e = std::strstr(comment, "eval ")) {
    e += 5;
    const char* stop = std::strchr(e, ',');
    size_t len = stop ? size_t(stop - e) : std::strlen(e);
    if (len == 0) return SCORE_UNREADABLE;
    char text[32];
    if (len >= sizeof text) len = sizeof text - 1;
    std::memcpy(text, e, len);
    text[len] = 0;
    long long v = std::strtoll(text, nullptr, 10);
    if (v > SCORE_COMMENT_LIMIT) v = SCORE_COMMENT_LIMIT;
    if (v < -SCORE_COMMENT_LIMIT) v = -SCORE_COMMENT_LIMIT;
    return int16_t(black_moved ? -v : v);
  }
  if (const char* slash = std::strchr(comment, '/')) {
    const char* begin = slash;
    while (begin > comment && begin[-1] != ' ') --begin;
    if (slash - begin <= SHORT_SCORE_TEXT) return SCORE_UNREADABLE;
    // Mate forms first: "+M5" and "-M5" carry no pawn value.
    for (const char* p = begin; p + 1 < slash; ++p)
      if (p[0] == '-' && p[1] == 'M') return -SCORE_MATE_FORM;
    for (const char* p = begin; p + 1 < slash; ++p)
      if (p[0] == '+' && p[1] == 'M') return SCORE_MATE_FORM;
    int16_t cp;
    return pawns_to_centipawns(begin, slash, &cp) ? cp : SCORE_UNREADABLE;
  }
  return SCORE_UNREADABLE;
}

int result_code_of(const char* tag_value) {
  if (std::strstr(tag_value, "1-0")) return SCAN_WHITE_WINS;
  if (std::strstr(tag_value, "0-1")) return SCAN_BLACK_WINS;
  return SCAN_OTHER_RESULT;
}
