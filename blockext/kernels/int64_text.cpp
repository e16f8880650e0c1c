// Decimal text for 64-bit integers.
//
// Formatting works on the magnitude as an unsigned number, so the most negative value
// needs no special case, and writes the digits from the last one backwards into a
// scratch buffer. Parsing accumulates the magnitude unsigned and stops growing it at
// the limit of its sign (2^63 - 1, or 2^63 for a negative number), which gives the
// saturation without ever overflowing.
#include "blockext/kernels/int64_text.h"

namespace {

constexpr bool IsSpace(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

int32_t FormatInt64(int64_t value, char* out) {
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char digits[kInt64TextMax];
  int32_t first = kInt64TextMax;
  do {
    digits[--first] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  int32_t n = 0;
  if (value < 0) out[n++] = '-';
  while (first < kInt64TextMax) out[n++] = digits[first++];
  return n;
}

bool ParseInt64(const char* text, int32_t length, int64_t* value) {
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  const uint8_t* end = p + (length > 0 ? length : 0);
  while (p < end && IsSpace(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == end || !IsDigit(*p)) return false;

  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  uint64_t magnitude = 0;
  for (; p < end && IsDigit(*p); ++p) {
    const uint64_t digit = *p - '0';
    // magnitude * 10 + digit > limit, asked without forming the product.
    if (magnitude > (limit - digit) / 10) {
      magnitude = limit;
    } else {
      magnitude = magnitude * 10 + digit;
    }
  }
  *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}
