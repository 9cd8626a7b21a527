// Whether a text starts with the four position fields of a FEN, written as a
// FEN writes them. The set-up reads anything and skips what it does not know;
// files that claim to hold positions are checked with this first.
#pragma once

// Null when the first four space-separated fields of `text` are a placement of
// eight ranks of eight squares, "w" or "b", "-" or castling letters from
// "KQkq", and "-" or an en-passant square on the third or sixth rank.
// Otherwise a short fixed text that says what is wrong.
const char* fen_fields_fault(const char* text);
