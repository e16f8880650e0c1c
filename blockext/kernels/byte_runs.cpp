// Byte reversal and type codes.
//
// ReverseBytes takes four bytes from each end of the run per step and puts each word,
// byte-swapped, where the other came from; once fewer than eight bytes lie between the
// ends, the middle is finished a pair at a time. The words are moved with memcpy, which
// the compiler turns into plain unaligned loads and stores: offsets in a block carry no
// alignment.
#include "blockext/kernels/byte_runs.h"

#include <cstring>

void ReverseBytes(uint8_t* data, size_t count) {
  uint8_t* p = data;
  uint8_t* q = data + count;  // one past the last byte not yet placed
  while (q - p >= 8) {
    uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, q - 4, 4);
    low = __builtin_bswap32(low);
    high = __builtin_bswap32(high);
    std::memcpy(p, &high, 4);
    std::memcpy(q - 4, &low, 4);
    p += 4;
    q -= 4;
  }
  ReverseBytesRef(p, static_cast<size_t>(q - p));
}

void ReverseBytesRef(uint8_t* data, size_t count) {
  if (count < 2) return;
  for (uint8_t *p = data, *q = data + count - 1; p < q; ++p, --q) {
    const uint8_t t = *p;
    *p = *q;
    *q = t;
  }
}

bool TypeCodeFromText(const char* text, int32_t length, uint8_t code[4]) {
  if (length <= 0) return false;
  for (int32_t i = 0; i < 4; ++i) code[i] = i < length ? static_cast<uint8_t>(text[i]) : ' ';
  return true;
}
