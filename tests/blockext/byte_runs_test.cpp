// Byte reversal (the word-at-a-time version against the pairwise reference, at every
// length and alignment, with sentinels on both sides) and type codes from short text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "blockext/kernels/byte_runs.h"

namespace {

TEST(ByteRunsTest, ReverseBytesMatchesReference) {
  constexpr size_t kPad = 8;
  for (size_t align = 0; align < 8; ++align) {
    for (size_t count = 0; count <= 70; ++count) {
      SCOPED_TRACE(testing::Message() << "align " << align << " count " << count);
      std::vector<uint8_t> fast(align + count + kPad, 0xEE);
      for (size_t i = 0; i < count; ++i) fast[align + i] = static_cast<uint8_t>(i + 1);
      std::vector<uint8_t> ref = fast;
      std::vector<uint8_t> expected = fast;
      std::reverse(expected.begin() + align, expected.begin() + align + count);
      ReverseBytes(fast.data() + align, count);
      ReverseBytesRef(ref.data() + align, count);
      EXPECT_EQ(fast, expected);
      EXPECT_EQ(ref, expected);
    }
  }
}

TEST(ByteRunsTest, TypeCodeFromText) {
  struct Case {
    std::string text;
    bool stored;
    std::string code;
  };
  const Case cases[] = {
      {"", false, "...."}, {"A", true, "A   "}, {"AB", true, "AB  "}, {"ABC", true, "ABC "},
      {"TEXT", true, "TEXT"}, {"TEXTS", true, "TEXT"}, {std::string("\0\1", 2), true, std::string("\0\1  ", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    uint8_t code[4] = {'.', '.', '.', '.'};
    EXPECT_EQ(TypeCodeFromText(c.text.data(), static_cast<int32_t>(c.text.size()), code), c.stored);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(code), 4), c.code);
  }
}

}  // namespace
