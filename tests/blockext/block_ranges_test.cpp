// The range tests of the MemoryBlock members at their boundaries: offsets at and just
// past the end, negative ones, and values near the Integer limit whose sums would wrap
// in 32 bits.
#include <gtest/gtest.h>

#include <climits>

#include "blockext/block_ranges.h"

namespace {

constexpr int32_t kMax = INT32_MAX;
constexpr int32_t kMin = INT32_MIN;

TEST(BlockRangesTest, FieldFits) {
  struct Case {
    int32_t size, offset, width;
    bool fits;
  };
  const Case cases[] = {
      // An address may point just past the end, no further.
      {16, 16, 0, true}, {16, 17, 0, false}, {16, 0, 0, true}, {16, -1, 0, false},
      {16, kMax, 0, false}, {16, kMin, 0, false},
      // Eight-byte fields: the last one starts at size - 8.
      {16, 8, 8, true}, {16, 9, 8, false}, {16, 16, 8, false}, {16, -1, 8, false},
      {16, kMax - 7, 8, false},  // offset + 8 wraps to kMin in 32 bits
      {16, kMax, 8, false}, {16, kMin, 8, false}, {7, 0, 8, false}, {8, 0, 8, true},
      // Four-byte fields.
      {16, 12, 4, true}, {16, 13, 4, false}, {16, kMax - 3, 4, false}, {3, 0, 4, false},
      // Single bytes: the offset must name a byte of the block.
      {16, 15, 1, true}, {16, 16, 1, false}, {1, 0, 1, true}, {16, kMax, 1, false},
      // Fields at the far end of a block as large as an Integer allows.
      {kMax, kMax - 8, 8, true}, {kMax, kMax - 7, 8, false}, {kMax, kMax - 1, 1, true},
      {kMax, kMax, 1, false}, {kMax, kMax, 0, true},
      // No size: only negative offsets are refused.
      {0, 0, 8, true}, {0, 1000, 8, true}, {0, kMax, 8, true}, {0, kMax, 0, true},
      {0, -1, 8, false}, {0, kMin, 1, false}, {0, -1, 0, false},
      // A negative size (never reported by a sound host) lets nothing through.
      {-16, 0, 1, false}, {-16, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " offset " << c.offset << " width " << c.width);
    EXPECT_EQ(FieldFits(c.size, c.offset, c.width), c.fits);
  }
}

TEST(BlockRangesTest, ReadableRunClipsAtTheEnd) {
  struct Case {
    int32_t size, offset, count, run;  // run -1: refused
  };
  const Case cases[] = {
      {16, 10, 100, 6}, {16, 16, 5, 0}, {16, 17, 1, -1}, {16, 0, -1, -1}, {16, -1, 1, -1},
      {16, 0, 16, 16}, {16, 0, 0, 0}, {16, 16, 0, 0}, {16, 15, kMax, 1}, {16, kMax, 1, -1},
      {16, 0, kMin, -1}, {16, kMin, 0, -1}, {kMax, 1, kMax, kMax - 1},
      // No size: nothing is clipped.
      {0, 1000, 50, 50}, {0, kMax, kMax, kMax}, {0, -1, 1, -1}, {0, 0, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " offset " << c.offset << " count " << c.count);
    EXPECT_EQ(ReadableRun(c.size, c.offset, c.count), c.run);
  }
}

TEST(BlockRangesTest, WritableRunNeedsAByteOfTheBlock) {
  struct Case {
    int32_t size, offset, count, run;  // run 0: refused
  };
  const Case cases[] = {
      {16, 13, 6, 3}, {16, 14, 4, 2}, {16, 0, 16, 16}, {16, 0, 17, 16}, {16, 15, 1, 1},
      {16, 16, 1, 0}, {16, 0, 0, 0}, {16, 0, -1, 0}, {16, -1, 2, 0}, {16, 3, kMax, 13},
      {16, kMax, 1, 0}, {16, kMin, 4, 0}, {16, 0, kMin, 0},
      {0, 5000, 7, 7}, {0, kMax, kMax, kMax}, {0, -1, 1, 0}, {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " offset " << c.offset << " count " << c.count);
    EXPECT_EQ(WritableRun(c.size, c.offset, c.count), c.run);
  }
}

TEST(BlockRangesTest, CopyRangeFitsWholeOrNotAtAll) {
  struct Case {
    int32_t size, offset, count;
    bool fits;
  };
  const Case cases[] = {
      {6, 0, 6, true}, {6, 2, 4, true}, {6, 3, 4, false}, {6, 6, 0, true}, {6, 7, 0, false},
      {6, 0, 0, true}, {6, -1, 1, false}, {6, -1, 0, false}, {6, 0, -1, false},
      {6, kMax, 1, false}, {6, 1, kMax, false}, {6, kMax, kMax, false}, {6, kMin, 2, false},
      // No size: any offset, but never a negative count.
      {0, -100, 4, true}, {0, kMax, kMax, true}, {0, 0, -1, false}, {0, 0, kMin, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " offset " << c.offset << " count " << c.count);
    EXPECT_EQ(CopyRangeFits(c.size, c.offset, c.count), c.fits);
  }
}

}  // namespace
