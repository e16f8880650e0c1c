// In-place work on runs of bytes: reversal, and four-character type codes taken from text.
#pragma once

#include <cstddef>
#include <cstdint>

// Reverses the order of `count` bytes at `data`: the first and last change places, then
// the second and the next to last, and so on; an odd middle byte stays where it is.
void ReverseBytes(uint8_t* data, size_t count);

// The same, one byte pair at a time: the reference ReverseBytes is tested against.
void ReverseBytesRef(uint8_t* data, size_t count);

// The four bytes of a type code from `length` bytes of `text`: the first four, or the
// text padded with blanks (0x20) to four when it is shorter. No byte past the text is
// read. Returns false, writing nothing, for empty text.
bool TypeCodeFromText(const char* text, int32_t length, uint8_t code[4]);
