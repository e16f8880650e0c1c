// Decimal text of 64-bit integers: written like the C library's "%lld", read like its
// "%lld" conversion, with out-of-range numbers held at the nearest limit. The C
// library itself is the oracle for the round trips.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "blockext/kernels/int64_text.h"

namespace {

std::string Format(int64_t v) {
  char out[kInt64TextMax + 8];
  std::memset(out, '#', sizeof out);
  const int32_t n = FormatInt64(v, out);
  EXPECT_GE(n, 1);
  EXPECT_LE(n, kInt64TextMax);
  EXPECT_EQ(out[n], '#') << "wrote past its length";
  return std::string(out, static_cast<size_t>(n));
}

std::string LibcFormat(int64_t v) {
  char out[32];
  std::snprintf(out, sizeof out, "%" PRId64, v);
  return out;
}

TEST(Int64TextTest, FormatsLikeTheCLibrary) {
  const int64_t cases[] = {0, 1, -1, 9, 10, -10, 99, 100, 4294967295LL, 4294967296LL, -4294967296LL,
                           999999999999999999LL, 1000000000000000000LL, -1000000000000000000LL,
                           INT64_MAX, INT64_MIN, INT64_MIN + 1, INT32_MIN, INT32_MAX};
  for (int64_t v : cases) EXPECT_EQ(Format(v), LibcFormat(v));
  EXPECT_EQ(Format(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(Format(0), "0");

  std::mt19937_64 rng(6);
  for (int i = 0; i < 20000; ++i) {
    // Spread the magnitudes: shift a random word right by a random amount.
    const int64_t v = static_cast<int64_t>(rng()) >> (rng() % 64);
    ASSERT_EQ(Format(v), LibcFormat(v));
  }
}

TEST(Int64TextTest, Parses) {
  constexpr int64_t kUnchanged = 0x5A5A5A5A5A5A5A5ALL;
  struct Case {
    std::string text;
    int64_t value;  // kUnchanged: no number
  };
  const Case cases[] = {
      {"0", 0}, {"-1", -1}, {"-42", -42}, {"+42", 42}, {"0042", 42}, {"-0", 0},
      {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
      // Out of range: the nearest limit.
      {"9223372036854775808", INT64_MAX}, {"-9223372036854775809", INT64_MIN},
      {"18446744073709551616", INT64_MAX}, {"-99999999999999999999999999", INT64_MIN},
      {"000000000000000000000000009223372036854775807", INT64_MAX},
      // Leading white space, then digits up to the first other byte.
      {"  17xyz", 17}, {"\t\n\v\f\r 5", 5}, {"12 34", 12}, {"1e5", 1}, {"0x10", 0}, {"7-", 7},
      {std::string("3\0" "9", 3), 3},
      // No digit: nothing read.
      {"", kUnchanged}, {" ", kUnchanged}, {"abc", kUnchanged}, {"-", kUnchanged}, {"+", kUnchanged},
      {"+-1", kUnchanged}, {"--1", kUnchanged}, {"- 1", kUnchanged}, {"\xA0" "5", kUnchanged},
      {std::string("\0" "5", 2), kUnchanged}, {"x1", kUnchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    int64_t v = kUnchanged;
    const bool found = ParseInt64(c.text.data(), static_cast<int32_t>(c.text.size()), &v);
    EXPECT_EQ(found, c.value != kUnchanged);
    EXPECT_EQ(v, c.value);
  }
}

// The reader stops at the given length even where the text goes on.
TEST(Int64TextTest, ReadsOnlyTheGivenLength) {
  int64_t v = -5;
  EXPECT_TRUE(ParseInt64("12345", 3, &v));
  EXPECT_EQ(v, 123);
  EXPECT_FALSE(ParseInt64("  9", 2, &v));
  EXPECT_FALSE(ParseInt64("-9", 1, &v));
  EXPECT_FALSE(ParseInt64("9", 0, &v));
  EXPECT_FALSE(ParseInt64("9", -1, &v));
  EXPECT_EQ(v, 123);
}

TEST(Int64TextTest, RoundTripsEveryMagnitude) {
  for (int64_t p = 1, i = 0; i < 19; ++i, p *= 10) {
    for (int64_t v : {p - 1, p, p + 1, -p, -p + 1, -p - 1}) {
      const std::string text = Format(v);
      int64_t back = 0;
      ASSERT_TRUE(ParseInt64(text.data(), static_cast<int32_t>(text.size()), &back)) << text;
      EXPECT_EQ(back, v) << text;
    }
  }
  for (int64_t v : {INT64_MAX, INT64_MIN}) {
    const std::string text = Format(v);
    int64_t back = 0;
    ASSERT_TRUE(ParseInt64(text.data(), static_cast<int32_t>(text.size()), &back));
    EXPECT_EQ(back, v);
  }
}

}  // namespace
