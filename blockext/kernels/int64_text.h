// Signed 64-bit integers as decimal text, without the C library: no locale, no stdio.
#pragma once

#include <cstdint>

// The longest text FormatInt64 writes: a sign and 19 digits.
constexpr int32_t kInt64TextMax = 20;

// Writes `value` in decimal to `out` (room for kInt64TextMax bytes, no NUL added):
// a "-" for negative values, no "+", no leading zeros ("0" for zero). Returns the
// number of bytes written.
int32_t FormatInt64(int64_t value, char* out);

// Reads a decimal integer from the first `length` bytes of `text`: white space (blank,
// tab, line feed, vertical tab, form feed, carriage return) is skipped, one "+" or "-"
// is taken, then digits up to the first other byte or the end. A value beyond the
// signed 64-bit range gives the nearest limit. Returns false, leaving `value` alone,
// when no digit follows.
bool ParseInt64(const char* text, int32_t length, int64_t* value);
