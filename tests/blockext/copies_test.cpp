// blockext.dll's copies and foreign blocks through the stand-in host: every copy form
// with overlaps both ways, the refusals that keep a copy inside blocks whose size is
// known, handles whose master pointer changes, and the global methods.
#include <algorithm>
#include <climits>
#include <cstring>

#include "tests/blockext/block_fixture.h"

using host::Value;

namespace {

constexpr int32_t kMax = INT32_MAX;
constexpr int32_t kMin = INT32_MIN;

// `count` bytes moved from `src` to `dest` within `bytes`, as if the source were read
// whole before the destination is written.
Bytes Moved(Bytes bytes, size_t src, size_t count, size_t dest) {
  const Bytes run(bytes.begin() + src, bytes.begin() + src + count);
  std::copy(run.begin(), run.end(), bytes.begin() + dest);
  return bytes;
}

TEST_F(BlockTest, VersionAndInit) {
  EXPECT_EQ(host.Call("QorMemoryBlockVersion", {}).AsInt(), 67072);
  const auto before = host.entryCalls();
  EXPECT_TRUE(host.Call("QorMemoryBlockInit", {}).IsVoid());
  EXPECT_EQ(host.entryCalls(), before);
}

// --- within one block

struct InBlockCase {
  int32_t srcOfs, numBytes, destOfs;
  Bytes expected;  // empty: nothing changes
};

const InBlockCase kInBlockCases[] = {
    {0, 4, 2, {1, 2, 1, 2, 3, 4}},
    {2, 4, 0, {3, 4, 5, 6, 5, 6}},
    {0, 5, 1, {1, 1, 2, 3, 4, 5}},
    {1, 5, 0, {2, 3, 4, 5, 6, 6}},
    {5, 1, 0, {6, 2, 3, 4, 5, 6}},
    {0, 1, 5, {1, 2, 3, 4, 5, 1}},
    {0, 6, 0, {}},
    {0, 0, 3, {}},
    // Refused: negative counts and offsets, ranges past the end, sums that wrap.
    {0, -1, 0, {}}, {-1, 2, 0, {}}, {0, 2, -1, {}}, {3, 4, 0, {}}, {0, 4, 3, {}}, {0, 7, 0, {}},
    {6, 1, 0, {}}, {kMax, 1, 0, {}}, {0, 1, kMax, {}}, {1, kMax, 0, {}}, {kMin, 2, 0, {}},
    {0, kMin, 0, {}},
};

// The one-block form, and the two-block form with the block itself as destBlk.
TEST_F(BlockTest, CopyBytesWithinABlock) {
  const Bytes initial = {1, 2, 3, 4, 5, 6};
  Value block = Block(initial);
  for (bool twoBlockForm : {false, true}) {
    for (const InBlockCase& c : kInBlockCases) {
      SCOPED_TRACE(testing::Message() << (twoBlockForm ? "block to itself " : "") << "CopyBytes(" << c.srcOfs << ", "
                                      << c.numBytes << ", " << c.destOfs << ")");
      Fill(block, initial);
      if (twoBlockForm) {
        Call(block, "CopyBytes", {Int(c.srcOfs), Int(c.numBytes), block, Int(c.destOfs)});
      } else {
        Call(block, "CopyBytes", {Int(c.srcOfs), Int(c.numBytes), Int(c.destOfs)});
      }
      EXPECT_EQ(Contents(block), c.expected.empty() ? initial : c.expected);
    }
  }
}

// --- between blocks

TEST_F(BlockTest, CopyBytesBetweenBlocks) {
  struct Case {
    int32_t srcOfs, numBytes, destOfs;
    bool copied;
  };
  const Case cases[] = {
      {0, 4, 0, true},  {4, 4, 0, true},   {0, 3, 1, true},   {7, 1, 3, true},  {8, 0, 4, false},
      {5, 4, 0, false}, {0, 4, 1, false},  {0, 5, 0, false},  {-1, 1, 0, false}, {0, 1, -1, false},
      {0, -1, 0, false}, {kMax, 1, 0, false}, {0, 1, kMax, false}, {1, kMax, 0, false},
  };
  const Bytes source = Pattern(8);
  const Bytes initial(4, 0xEE);
  Value src = Block(source);
  Value dest = Block(initial);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "CopyBytes(" << c.srcOfs << ", " << c.numBytes << ", dest, " << c.destOfs
                                    << ")");
    Fill(dest, initial);
    Call(src, "CopyBytes", {Int(c.srcOfs), Int(c.numBytes), dest, Int(c.destOfs)});
    Bytes expected = initial;
    if (c.copied) std::copy_n(source.begin() + c.srcOfs, c.numBytes, expected.begin() + c.destOfs);
    EXPECT_EQ(Contents(dest), expected);
    EXPECT_EQ(Contents(src), source);
  }
  Call(src, "CopyBytes", {Int(0), Int(4), Value::Nil(), Int(0)});  // a nil destination is refused
  EXPECT_EQ(Contents(src), source);
}

// Two blocks over overlapping memory: a copy either way comes out as if the source had
// been read whole first. A block reporting no size accepts negative offsets, its memory
// being the caller's to vouch for.
TEST_F(BlockTest, CopyBytesBetweenOverlappingBlocks) {
  GuardedBytes memory(32);
  const Bytes initial = Pattern(32);
  Value low = BlockOver(memory.data(), 16);
  Value high = BlockOver(memory.data() + 4, 16);
  Value unsized = BlockOver(memory.data() + 16, 0);
  struct Case {
    const char* what;
    Value* from;
    int32_t srcOfs, numBytes;
    Value* to;
    int32_t destOfs;
    size_t src, dest;  // in memory
  };
  const Case cases[] = {
      {"up", &low, 0, 12, &high, 0, 0, 4},
      {"down", &high, 0, 12, &low, 0, 4, 0},
      {"up by one", &low, 3, 13, &high, 0, 3, 4},
      {"down by one", &high, 1, 12, &low, 4, 5, 4},
      {"unsized, negative offsets", &unsized, -16, 10, &unsized, -12, 0, 4},
      {"unsized source", &unsized, -3, 8, &low, 8, 13, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memcpy(memory.data(), initial.data(), 32);
    Call(*c.from, "CopyBytes", {Int(c.srcOfs), Int(c.numBytes), *c.to, Int(c.destOfs)});
    EXPECT_EQ(memory.Read(0, 32), Moved(initial, c.src, static_cast<size_t>(c.numBytes), c.dest));
  }
}

class SpiedCopyTest : public BlockTest {
 protected:
  void PrepareHost() override { InstallSpy(); }
};

TEST_F(SpiedCopyTest, TwoBlockCopyAsksForTheSourceFirst) {
  Value src = Block(Pattern(8));
  Value dest = Block(Bytes(8, 0));
  Call(src, "CopyBytes", {Int(0), Int(8), dest, Int(0)});
  std::vector<const host::ObjectRec*> asked;
  for (const EntrySpy::Call& c : spy.calls) {
    if (c.entry == "memoryBlockGetPtr") asked.push_back(c.block);
  }
  EXPECT_EQ(asked, (std::vector<const host::ObjectRec*>{src.obj(), dest.obj()}));
  EXPECT_EQ(Contents(dest), Pattern(8));
}

// --- foreign pointers

TEST_F(BlockTest, CopyBytesToAndFromPointers) {
  const Bytes pattern = Pattern(16);
  Value block = Block(pattern);
  GuardedBytes foreign(16);
  const Bytes zeros(16, 0);

  Call(block, "CopyBytesToMacPtr", {Int(4), Int(8), Int(foreign.address(8))});
  EXPECT_EQ(foreign.Read(8, 8), Bytes(pattern.begin() + 4, pattern.begin() + 12));
  std::memset(foreign.data(), 0x11, 16);
  Call(block, "CopyBytesFromMacPtr", {Int(foreign.address(12)), Int(4), Int(12)});
  EXPECT_EQ(Contents(block), (Bytes(pattern.begin(), pattern.begin() + 12) + Bytes(4, 0x11)));

  // Refused: nothing moves either way.
  struct Case {
    const char* method;
    int32_t a, numBytes, b;
  };
  const Case refused[] = {
      {"CopyBytesToMacPtr", 9, 8, foreign.address()},   // past the block's end
      {"CopyBytesToMacPtr", -1, 4, foreign.address()},
      {"CopyBytesToMacPtr", 0, -1, foreign.address()},
      {"CopyBytesToMacPtr", 0, 4, 0},                  // null pointer
      {"CopyBytesToMacPtr", kMax, 1, foreign.address()},
      {"CopyBytesFromMacPtr", foreign.address(), 4, 13},
      {"CopyBytesFromMacPtr", foreign.address(), 1, -1},
      {"CopyBytesFromMacPtr", foreign.address(), -4, 0},
      {"CopyBytesFromMacPtr", 0, 4, 0},
      {"CopyBytesFromMacPtr", foreign.address(), 1, kMax},
      {"CopyBytesFromMacPtr", foreign.address(), 0, 0},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(testing::Message() << c.method << "(" << c.a << ", " << c.numBytes << ", " << c.b << ")");
    Fill(block, pattern);
    std::memset(foreign.data(), 0, 16);
    Call(block, c.method, {Int(c.a), Int(c.numBytes), Int(c.b)});
    EXPECT_EQ(Contents(block), pattern);
    EXPECT_EQ(foreign.Read(0, 16), zeros);
  }
}

// A pointer into the block's own memory: overlaps both ways.
TEST_F(BlockTest, CopyBytesThroughPointersIntoTheSameMemory) {
  GuardedBytes memory(24);
  const Bytes initial = Pattern(24);
  Value block = BlockOver(memory.data(), 16);
  struct Case {
    const char* method;
    int32_t a, numBytes, b;
    size_t src, dest;
  };
  const Case cases[] = {
      {"CopyBytesToMacPtr", 0, 10, memory.address(3), 0, 3},
      {"CopyBytesToMacPtr", 6, 10, memory.address(1), 6, 1},
      {"CopyBytesFromMacPtr", memory.address(2), 12, 0, 2, 0},
      {"CopyBytesFromMacPtr", memory.address(0), 12, 4, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << "(" << c.a << ", " << c.numBytes << ", " << c.b << ")");
    std::memcpy(memory.data(), initial.data(), 24);
    Call(block, c.method, {Int(c.a), Int(c.numBytes), Int(c.b)});
    EXPECT_EQ(memory.Read(0, 24), Moved(initial, c.src, static_cast<size_t>(c.numBytes), c.dest));
  }
}

// --- handles

TEST_F(BlockTest, HandleCopiesFollowTheMasterPointerOfEachCall) {
  const Bytes pattern = Pattern(16);
  Value block = Block(pattern);
  GuardedBytes first(8), second(8);
  GuardedBytes handle(4);
  auto Point = [&](const GuardedBytes* m) {
    const int32_t master = m ? m->address() : 0;
    std::memcpy(handle.data(), &master, 4);
  };

  Point(&first);
  Call(block, "CopyBytesToMacHandle", {Int(0), Int(4), Int(handle.address())});
  EXPECT_EQ(first.Read(0, 8), (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0, 0, 0, 0}));
  Point(&second);
  Call(block, "CopyBytesToMacHandle", {Int(8), Int(8), Int(handle.address())});
  EXPECT_EQ(second.Read(0, 8), Bytes(pattern.begin() + 8, pattern.end()));
  EXPECT_EQ(first.Read(4, 4), Bytes(4, 0));

  std::memset(first.data(), 0x11, 8);
  std::memset(second.data(), 0x22, 8);
  Point(&first);
  Call(block, "CopyBytesFromMacHandle", {Int(handle.address()), Int(2), Int(0)});
  Point(&second);
  Call(block, "CopyBytesFromMacHandle", {Int(handle.address()), Int(8), Int(8)});
  EXPECT_EQ(Contents(block), (Bytes{0x11, 0x11} + Bytes(pattern.begin() + 2, pattern.begin() + 8) + Bytes(8, 0x22)));

  // Null handles, empty handles and ranges past the block's end move nothing.
  Fill(block, pattern);
  Point(nullptr);
  Call(block, "CopyBytesToMacHandle", {Int(0), Int(4), Int(handle.address())});
  Call(block, "CopyBytesFromMacHandle", {Int(handle.address()), Int(4), Int(0)});
  Call(block, "CopyBytesToMacHandle", {Int(0), Int(4), Int(0)});
  Call(block, "CopyBytesFromMacHandle", {Int(0), Int(4), Int(0)});
  Point(&first);
  Call(block, "CopyBytesToMacHandle", {Int(12), Int(8), Int(handle.address())});
  Call(block, "CopyBytesFromMacHandle", {Int(handle.address()), Int(8), Int(9)});
  Call(block, "CopyBytesToMacHandle", {Int(0), Int(-1), Int(handle.address())});
  Call(block, "CopyBytesFromMacHandle", {Int(handle.address()), Int(-1), Int(0)});
  EXPECT_EQ(Contents(block), pattern);
  EXPECT_EQ(first.Read(0, 8), Bytes(8, 0x11));
}

TEST_F(BlockTest, HandleIntoTheBlockItself) {
  GuardedBytes memory(16);
  const Bytes initial = Pattern(16);
  Value block = BlockOver(memory.data(), 16);
  GuardedBytes handle(4);
  const int32_t master = memory.address(2);
  std::memcpy(handle.data(), &master, 4);

  std::memcpy(memory.data(), initial.data(), 16);
  Call(block, "CopyBytesToMacHandle", {Int(0), Int(12), Int(handle.address())});  // up
  EXPECT_EQ(memory.Read(0, 16), Moved(initial, 0, 12, 2));
  std::memcpy(memory.data(), initial.data(), 16);
  Call(block, "CopyBytesFromMacHandle", {Int(handle.address()), Int(12), Int(0)});  // down
  EXPECT_EQ(memory.Read(0, 16), Moved(initial, 2, 12, 0));
}

// The master pointer is read once, as the call begins: the handle is re-pointed while
// the plug-in asks the host for the block's address, and the copy still uses the
// memory the handle named at the start.
TEST_F(SpiedCopyTest, MasterPointerIsReadOnceAtTheStart) {
  const Bytes pattern = Pattern(8);
  Value block = Block(pattern);
  GuardedBytes first(8), second(8, 0x22), handle(4);
  auto Point = [&](const GuardedBytes& m) {
    const int32_t master = m.address();
    std::memcpy(handle.data(), &master, 4);
  };
  spy.onGetPtr = [&] { Point(second); };

  Point(first);
  Call(block, "CopyBytesToMacHandle", {Int(0), Int(8), Int(handle.address())});
  EXPECT_EQ(first.Read(0, 8), pattern);
  EXPECT_EQ(second.Read(0, 8), Bytes(8, 0x22));

  std::memset(first.data(), 0x11, 8);
  Point(first);
  Call(block, "CopyBytesFromMacHandle", {Int(handle.address()), Int(8), Int(0)});
  EXPECT_EQ(Contents(block), Bytes(8, 0x11));
}

// --- blocks over foreign memory

TEST_F(BlockTest, MacPtrToMemoryBlock) {
  GuardedBytes memory(8);
  std::memcpy(memory.data(), "ABCDEFGH", 8);
  Value block = host.Call("MacPtrToMemoryBlock", {Int(memory.address())});
  ASSERT_EQ(block.ClassName(), "MemoryBlock");
  EXPECT_EQ(Data(block), memory.data());
  EXPECT_EQ(host.Get(block, "Size").AsInt(), 0);
  EXPECT_EQ(Call(block, "GetString", {Int(2), Int(6)}).Text(), "CDEFGH");

  // Address 0 goes to the host unchanged; what it makes of it is its own affair.
  const int before = host.entryCalls().at("PtrToMemoryBlock");
  Value nullBlock = host.Call("MacPtrToMemoryBlock", {Int(0)});
  EXPECT_EQ(host.entryCalls().at("PtrToMemoryBlock"), before + 1);
  ASSERT_FALSE(nullBlock.IsNil());
  EXPECT_EQ(Data(nullBlock), nullptr);
}

TEST_F(BlockTest, MacHandleToMemoryBlock) {
  GuardedBytes memory(8);
  std::memcpy(memory.data(), "ABCDEFGH", 8);
  GuardedBytes handle(4);
  const int32_t master = memory.address();
  std::memcpy(handle.data(), &master, 4);

  Value block = host.Call("MacHandleToMemoryBlock", {Int(handle.address())});
  ASSERT_EQ(block.ClassName(), "MemoryBlock");
  EXPECT_EQ(Data(block), memory.data());
  EXPECT_EQ(Call(block, "OSType", {Int(4)}).Text(), "EFGH");
  EXPECT_EQ(host.entryCalls().at("PtrToMemoryBlock"), 1);

  // A null handle and an empty one give nil without asking the host for a block.
  std::memset(handle.data(), 0, 4);
  EXPECT_TRUE(host.Call("MacHandleToMemoryBlock", {Int(handle.address())}).IsNil());
  EXPECT_TRUE(host.Call("MacHandleToMemoryBlock", {Int(0)}).IsNil());
  EXPECT_EQ(host.entryCalls().at("PtrToMemoryBlock"), 1);
}

// --- the guard pages

// The blocks of these tests end at a guard page, so a member reading one byte too far
// faults. Here the host is made to report one byte more than the block holds, and the
// access at the last reported byte kills the process: the guard is live, and every
// test above that passes has stayed inside its blocks.
TEST_F(SpiedCopyTest, AnAccessPastTheEndWouldFault) {
  GTEST_FLAG_SET(death_test_style, "fast");
  Value block = Block(Pattern(16));
  spy.sizeAnswers[block.obj()] = 17;
  EXPECT_TRUE(Call(block, "Bool", {Int(15)}).AsBool());
  EXPECT_DEATH(Call(block, "Bool", {Int(16)}), "");
}

}  // namespace
