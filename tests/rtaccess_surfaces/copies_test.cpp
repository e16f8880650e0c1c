// CopyPixels, CopyPixelsOp and Clear through rtaccess.dll: the order of the two
// checks, every operator on every pair of byte values, clipping against both surfaces
// from every side, overlapping copies within one surface in every direction against
// the same copy from an untouched duplicate, narrow depth-24 rectangles beside
// untouched bytes, padded rows, and surfaces of different depths.
//
// Expected memory comes from a small model (surface_fixture.h) applied to a snapshot
// of the whole memory, row padding included, so a byte written outside the rectangle
// shows as well as a wrong byte inside it.
#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <sstream>

#include "tests/rtaccess_surfaces/surface_fixture.h"

namespace {

using host::Value;

// Calls CopyPixels (op < 0) or CopyPixelsOp, whole-surface form or rectangle form.
struct CopyCall {
  bool rectangle;
  int32_t left, top, width, height;  // rectangle form only
  int32_t x, y;
};

class CopiesTest : public SurfaceTest {
 protected:
  void Copy(const Value& src, const Value& dest, const CopyCall& c, int op) {
    std::vector<Value> args;
    if (c.rectangle) args = {Int(c.left), Int(c.top), Int(c.width), Int(c.height)};
    args.insert(args.end(), {dest, Int(c.x), Int(c.y)});
    if (op >= 0) args.push_back(Int(op));
    Call(src, op >= 0 ? "CopyPixelsOp" : "CopyPixels", args);
  }
};

std::string Describe(const CopyCall& c, int op) {
  std::ostringstream s;
  s << (op >= 0 ? "CopyPixelsOp(" : "CopyPixels(");
  if (c.rectangle) s << c.left << ", " << c.top << ", " << c.width << ", " << c.height << ", ";
  s << "dest, " << c.x << ", " << c.y;
  if (op >= 0) s << ", " << op;
  return s.str() + ")";
}

TEST_F(CopiesTest, ChecksComeInOrderAndNothingElseRaises) {
  Value src = Surface(4, 3, 32, 0, 1);
  Value dest = Surface(4, 3, 32, 0, 2);
  const Image initial = Snapshot(dest);
  struct Case {
    const char* what;
    std::function<void()> call;
    Raises raised;
    bool changes;
  };
  const Case cases[] = {
      {"CopyPixels(nil, 0, 0)", [&] { Call(src, "CopyPixels", {Nil(), Int(0), Int(0)}); }, kNilObject, false},
      {"CopyPixels(0, 0, 2, 2, nil, 0, 0)",
       [&] { Call(src, "CopyPixels", {Int(0), Int(0), Int(2), Int(2), Nil(), Int(0), Int(0)}); }, kNilObject, false},
      {"CopyPixelsOp(nil, 0, 0, 99)", [&] { Call(src, "CopyPixelsOp", {Nil(), Int(0), Int(0), Int(99)}); }, kNilObject,
       false},
      {"CopyPixelsOp(0, 0, 0, 0, nil, 0, 0, -1)",
       [&] { Call(src, "CopyPixelsOp", {Int(0), Int(0), Int(0), Int(0), Nil(), Int(0), Int(0), Int(-1)}); },
       kNilObject, false},
      {"CopyPixelsOp(dest, 0, 0, 15)", [&] { Call(src, "CopyPixelsOp", {dest, Int(0), Int(0), Int(15)}); },
       kOutOfBounds, false},
      {"CopyPixelsOp(dest, 0, 0, -1)", [&] { Call(src, "CopyPixelsOp", {dest, Int(0), Int(0), Int(-1)}); },
       kOutOfBounds, false},
      {"CopyPixelsOp(dest, 0, 0, INT_MIN)", [&] { Call(src, "CopyPixelsOp", {dest, Int(0), Int(0), Int(INT_MIN)}); },
       kOutOfBounds, false},
      {"CopyPixelsOp(0, 0, 0, 0, dest, 0, 0, 15)",
       [&] { Call(src, "CopyPixelsOp", {Int(0), Int(0), Int(0), Int(0), dest, Int(0), Int(0), Int(15)}); },
       kOutOfBounds, false},
      {"CopyPixelsOp(dest, 99, 99, 20)", [&] { Call(src, "CopyPixelsOp", {dest, Int(99), Int(99), Int(20)}); },
       kOutOfBounds, false},
      {"CopyPixelsOp(dest, 99, 99, 14)", [&] { Call(src, "CopyPixelsOp", {dest, Int(99), Int(99), Int(14)}); }, kNone,
       false},
      {"CopyPixelsOp(dest, 0, 0, 14)", [&] { Call(src, "CopyPixelsOp", {dest, Int(0), Int(0), Int(14)}); }, kNone,
       true},
      {"CopyPixels(-5, -5, -1, -1, dest, 0, 0)",
       [&] { Call(src, "CopyPixels", {Int(-5), Int(-5), Int(-1), Int(-1), dest, Int(0), Int(0)}); }, kNone, false},
      {"CopyPixels(dest, INT_MIN, INT_MIN)", [&] { Call(src, "CopyPixels", {dest, Int(INT_MIN), Int(INT_MIN)}); },
       kNone, false},
      {"CopyPixels(dest, INT_MAX, 0)", [&] { Call(src, "CopyPixels", {dest, Int(INT_MAX), Int(0)}); }, kNone, false},
      {"CopyPixels(INT_MIN, 0, INT_MAX, 1, dest, 0, 0)",
       [&] { Call(src, "CopyPixels", {Int(INT_MIN), Int(0), Int(INT_MAX), Int(1), dest, Int(0), Int(0)}); }, kNone,
       false},
      {"CopyPixels(INT_MAX, 0, INT_MAX, 1, dest, INT_MIN, 0)",
       [&] { Call(src, "CopyPixels", {Int(INT_MAX), Int(0), Int(INT_MAX), Int(1), dest, Int(INT_MIN), Int(0)}); },
       kNone, false},
      {"CopyPixelsOp(1, 1, INT_MAX, INT_MAX, dest, -1, -1, 4)",
       [&] { Call(src, "CopyPixelsOp", {Int(1), Int(1), Int(INT_MAX), Int(INT_MAX), dest, Int(-1), Int(-1), Int(4)}); },
       kNone, true},
      {"Clear(-1, -1, -5, -5, true)",
       [&] { Call(dest, "Clear", {Int(-1), Int(-1), Int(-5), Int(-5), host::Value::Bool(true)}); }, kNone, false},
      {"Clear(INT_MIN, 0, INT_MAX, 1, true)",
       [&] { Call(dest, "Clear", {Int(INT_MIN), Int(0), Int(INT_MAX), Int(1), host::Value::Bool(true)}); }, kNone,
       false},
      {"Clear(INT_MAX, INT_MAX, INT_MAX, INT_MAX, false)",
       [&] { Call(dest, "Clear", {Int(INT_MAX), Int(INT_MAX), Int(INT_MAX), Int(INT_MAX), host::Value::Bool(false)}); },
       kNone, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restore(dest, initial);
    c.call();
    EXPECT_EQ(Raised(), c.raised);
    EXPECT_EQ(Snapshot(dest).bytes != initial.bytes, c.changes);
  }
}

TEST_F(CopiesTest, OperatorValues) {
  struct Case {
    int op, a, b, result;
  };
  const Case documented[] = {
      {5, 200, 100, 44}, {6, 200, 100, 255}, {7, 200, 100, 100}, {8, 200, 100, 100}, {9, 200, 100, 156},
      {10, 200, 100, 156}, {13, 200, 100, 79}, {14, 200, 100, 221}, {7, 10, 20, 246},  {9, 10, 20, 10},
      {13, 128, 128, 64}, {14, 128, 128, 191}, {13, 255, 255, 255}, {13, 0, 77, 0},    {0, 9, 7, 9},
      {1, 9, 7, 246},     {2, 12, 10, 8},      {3, 12, 10, 14},     {4, 12, 10, 6},    {11, 12, 10, 10},
      {12, 12, 10, 12},   {6, 100, 100, 200},  {5, 0, 0, 0},        {14, 0, 0, 0},     {14, 255, 0, 255},
  };
  Value src = host.NewSurface(1, 1, 32);
  Value dest = host.NewSurface(1, 1, 32);
  for (const Case& c : documented) {
    SCOPED_TRACE(testing::Message() << "op " << c.op << " a " << c.a << " b " << c.b);
    std::memset(Rec(src)->baseAddress, c.a, 4);
    std::memset(Rec(dest)->baseAddress, c.b, 4);
    Call(src, "CopyPixelsOp", {dest, Int(0), Int(0), Int(c.op)});
    EXPECT_EQ(Snapshot(dest).bytes, Bytes(4, static_cast<uint8_t>(c.result)));
    EXPECT_EQ(ModelOperator(c.op, c.a, c.b), c.result);  // the model agrees with the documented values
  }

  // Every pair: a depth-8 source whose byte is its column, a destination whose byte is
  // its row. Rows of 256 bytes run through the widest vector path.
  Value all = host.NewSurface(256, 256, 8);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) Rec(all)->baseAddress[y * 256 + x] = static_cast<uint8_t>(x);
  }
  for (int op = 0; op < 15; ++op) {
    SCOPED_TRACE(op);
    Value target = host.NewSurface(256, 256, 8);
    for (int y = 0; y < 256; ++y) std::memset(Rec(target)->baseAddress + y * 256, y, 256);
    Call(all, "CopyPixelsOp", {target, Int(0), Int(0), Int(op)});
    int wrong = 0;
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) wrong += Rec(target)->baseAddress[y * 256 + x] != ModelOperator(op, x, y);
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Clipping of both surfaces: a 10 x 6 source into an 8 x 5 destination, each case
// with the rectangle that must be copied (width 0: nothing).
TEST_F(CopiesTest, ClippingToBothSurfaces) {
  struct Case {
    CopyCall call;
    Area expected;
  };
  const Case cases[] = {
      {{false, 0, 0, 0, 0, -3, 0}, {3, 0, 7, 5, 0, 0}},
      {{false, 0, 0, 0, 0, 2, 1}, {0, 0, 6, 4, 2, 1}},
      {{false, 0, 0, 0, 0, -2, -3}, {2, 3, 8, 3, 0, 0}},
      {{false, 0, 0, 0, 0, 0, 0}, {0, 0, 8, 5, 0, 0}},
      {{false, 0, 0, 0, 0, 8, 0}, {0, 0, 0, 0, 0, 0}},
      {{false, 0, 0, 0, 0, -10, 0}, {0, 0, 0, 0, 0, 0}},
      {{false, 0, 0, 0, 0, 0, -6}, {0, 0, 0, 0, 0, 0}},
      {{true, 2, 0, 10, 1, 0, 0}, {2, 0, 8, 1, 0, 0}},
      {{true, -2, -1, 5, 4, 1, 1}, {0, 0, 3, 3, 1, 1}},
      {{true, -2, -1, 5, 4, -1, -1}, {1, 1, 2, 2, 0, 0}},
      {{true, 4, 2, 100, 100, 5, 3}, {4, 2, 3, 2, 5, 3}},
      {{true, 9, 5, 1, 1, 7, 4}, {9, 5, 1, 1, 7, 4}},
      {{true, 0, 0, 3, 3, -1, 0}, {1, 0, 2, 3, 0, 0}},
      {{true, 1, 1, 4, 4, -2, 2}, {3, 1, 2, 3, 0, 2}},
      {{true, 10, 0, 1, 1, 0, 0}, {0, 0, 0, 0, 0, 0}},
      {{true, 3, 3, 2, 2, -2, 0}, {0, 0, 0, 0, 0, 0}},
      {{true, -3, 0, 3, 1, 0, 0}, {0, 0, 0, 0, 0, 0}},
      {{true, 0, 6, 1, 1, 0, 0}, {0, 0, 0, 0, 0, 0}},
      {{true, 0, 0, 1, 1, 7, 4}, {0, 0, 1, 1, 7, 4}},
  };
  for (int32_t depth : {32, 24}) {
    Value src = Surface(10, 6, depth, static_cast<int32_t>(host::Host::DefaultRowBytes(10, depth)) + 4, 3);
    Value dest = Surface(8, 5, depth, 0, 4);
    const Image from = Snapshot(src), initial = Snapshot(dest);
    for (const Case& c : cases) {
      for (int op : {-1, 4, 13}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth << ": " << Describe(c.call, op));
        Restore(dest, initial);
        Copy(src, dest, c.call, op);
        EXPECT_EQ(Snapshot(dest).bytes, ModelCombine(from, initial, c.expected, op).bytes);
        EXPECT_EQ(Snapshot(src).bytes, from.bytes);
      }
    }
  }
}

// One surface copied or combined onto itself, shifted in every direction, gives what
// the same call gives from an untouched duplicate, and what the model gives.
TEST_F(CopiesTest, OverlapsWithinOneSurfaceInEveryDirection) {
  struct Shape {
    int32_t width, height, depth, rowBytes;
  };
  const Shape shapes[] = {{37, 6, 32, 37 * 4 + 8}, {29, 5, 24, 29 * 3 + 1}, {12, 4, 16, 0}};
  const std::pair<int32_t, int32_t> shifts[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {3, 2}, {-2, -1}, {1, -1}, {-1, 1}, {17, 0}, {-17, 0}};
  for (const Shape& shape : shapes) {
    Value self = Surface(shape.width, shape.height, shape.depth, shape.rowBytes, 5);
    const Image initial = Snapshot(self);
    for (auto [dx, dy] : shifts) {
      for (bool rectangle : {false, true}) {
        const CopyCall call = rectangle ? CopyCall{true, 3, 1, 20, 3, 3 + dx, 1 + dy} : CopyCall{false, 0, 0, 0, 0, dx, dy};
        for (int op = -1; op < 15; ++op) {
          SCOPED_TRACE(testing::Message() << "depth " << shape.depth << ": " << Describe(call, op));
          Restore(self, initial);
          Value duplicate = Duplicate(self);
          Value other = Duplicate(self);
          Copy(self, self, call, op);
          Copy(duplicate, other, call, op);
          EXPECT_EQ(Snapshot(self).bytes, Snapshot(other).bytes);
          // The model, with the clipping worked out here for these in-range shifts.
          Area a = rectangle ? Area{3, 1, std::min(20, shape.width - 3), 3, 3 + dx, 1 + dy}
                             : Area{0, 0, shape.width, shape.height, dx, dy};
          if (a.x < 0) a.width += a.x, a.left -= a.x, a.x = 0;
          if (a.y < 0) a.height += a.y, a.top -= a.y, a.y = 0;
          a.width = std::min(a.width, shape.width - a.x);
          a.height = std::min(a.height, shape.height - a.y);
          EXPECT_EQ(Snapshot(self).bytes, ModelCombine(initial, initial, a, op).bytes);
        }
      }
    }
    // The same start address changes nothing, whatever the operator.
    for (int op = -1; op < 15; ++op) {
      Restore(self, initial);
      Copy(self, self, {false, 0, 0, 0, 0, 0, 0}, op);
      Copy(self, self, {true, 2, 1, 5, 2, 2, 1}, op);
      EXPECT_EQ(Snapshot(self).bytes, initial.bytes) << "op " << op;
    }
  }
}

// Depth-24 rows of 3 and 15 bytes (and a few wider) combine exactly the rectangle's
// bytes, between surfaces and within one. The destination's rows are exactly 12 bytes
// (no padding), so its last pixel is the last byte before the guard page.
TEST_F(CopiesTest, NarrowDepth24RowsTouchNothingBeside) {
  Value src = Surface(9, 4, 24, 0, 6);
  Value dest = Surface(4 + 5, 3, 24, 27, 7);  // 27 bytes a row: no padding at all
  const Image from = Snapshot(src), initial = Snapshot(dest);
  for (int32_t width : {1, 5, 6, 9}) {
    for (int op = -1; op < 15; ++op) {
      const int32_t x = 9 - width;  // against the right edge, last row included
      const CopyCall calls[] = {{true, 0, 1, width, 2, x, 1}, {true, 9 - width, 0, width, 3, x, 0}};
      for (const CopyCall& c : calls) {
        SCOPED_TRACE(Describe(c, op));
        Restore(dest, initial);
        Copy(src, dest, c, op);
        EXPECT_EQ(Snapshot(dest).bytes, ModelCombine(from, initial, {c.left, c.top, width, c.height, c.x, c.y}, op).bytes);
      }
      SCOPED_TRACE(testing::Message() << "within one surface, width " << width << " op " << op);
      Restore(dest, initial);
      Copy(dest, dest, {true, 0, 0, width, 2, 9 - width, 1}, op);
      EXPECT_EQ(Snapshot(dest).bytes, ModelCombine(initial, initial, {0, 0, width, 2, 9 - width, 1}, op).bytes);
    }
  }
}

TEST_F(CopiesTest, ClearFillsEveryByteOfTheClippedRectangle) {
  struct Case {
    int32_t left, top, width, height;
    Area expected;  // left, top, width, height used
  };
  const Case cases[] = {
      {-2, -2, 4, 4, {0, 0, 2, 2, 0, 0}},  {5, 0, 5, 1, {5, 0, 1, 1, 0, 0}},        {2, 1, 2, 2, {2, 1, 2, 2, 0, 0}},
      {6, 0, 1, 1, {0, 0, 0, 0, 0, 0}},    {0, 0, -1, 3, {0, 0, 0, 0, 0, 0}},       {0, 4, 1, 1, {0, 0, 0, 0, 0, 0}},
      {-1, -1, INT_MAX, INT_MAX, {0, 0, 6, 4, 0, 0}}, {-7, 0, 7, 1, {0, 0, 0, 0, 0, 0}},
  };
  for (int32_t depth : {32, 24, 16}) {
    Value s = Surface(6, 4, depth, static_cast<int32_t>(host::Host::DefaultRowBytes(6, depth)) + 3, 8);
    const Image initial = Snapshot(s);
    for (const Case& c : cases) {
      for (bool white : {true, false}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth << ": Clear(" << c.left << ", " << c.top << ", "
                                        << c.width << ", " << c.height << ", " << white << ")");
        Restore(s, initial);
        Call(s, "Clear", {Int(c.left), Int(c.top), Int(c.width), Int(c.height), host::Value::Bool(white)});
        Image expected = initial;
        for (int32_t y = c.expected.top; y < c.expected.top + c.expected.height; ++y) {
          std::memset(expected.At(c.expected.left, y), white ? 0xFF : 0, static_cast<size_t>(c.expected.width) * expected.Bpp());
        }
        EXPECT_EQ(Snapshot(s).bytes, expected.bytes);
      }
    }
    // The whole surface, its fourth bytes included; padding stays. Only the low byte
    // of the Boolean counts.
    for (auto [bits, fill] : {std::pair{1u, 0xFF}, std::pair{0x100u, 0x00}, std::pair{0xFFFFFF01u, 0xFF}}) {
      SCOPED_TRACE(testing::Message() << "depth " << depth << ": Clear(" << bits << ")");
      Restore(s, initial);
      Call(s, "Clear", {host::Value::BoolBits(bits)});
      Image expected = initial;
      for (int32_t y = 0; y < 4; ++y) std::memset(expected.At(0, y), fill, 6u * expected.Bpp());
      EXPECT_EQ(Snapshot(s).bytes, expected.bytes);
    }
  }
  EXPECT_EQ(Raised(), kNone);
}

// Equal depths other than 32 and 24 are copied as raw bytes; between 32 and 24 each
// pixel is converted; other mixes, and every combining copy across depths, do nothing.
TEST_F(CopiesTest, SurfacesOfDifferentDepths) {
  // Raw bytes at depth 16 (2 per pixel); nothing at all below depth 8.
  {
    Value src = Surface(7, 3, 16, 0, 9), dest = Surface(5, 4, 16, 0, 10);
    const Image from = Snapshot(src), initial = Snapshot(dest);
    Call(src, "CopyPixels", {dest, Int(-1), Int(1)});
    EXPECT_EQ(Snapshot(dest).bytes, ModelCombine(from, initial, {1, 0, 5, 3, 0, 1}, -1).bytes);
    Restore(dest, initial);
    Call(src, "CopyPixelsOp", {Int(2), Int(0), Int(3), Int(3), dest, Int(1), Int(0), Int(6)});
    EXPECT_EQ(Snapshot(dest).bytes, ModelCombine(from, initial, {2, 0, 3, 3, 1, 0}, 6).bytes);
    Value bits = Surface(16, 2, 1, 0, 11), bits2 = Surface(16, 2, 1, 0, 12);
    const Image bitsInitial = Snapshot(bits2);
    Call(bits, "CopyPixels", {bits2, Int(0), Int(0)});
    Call(bits, "CopyPixelsOp", {bits2, Int(0), Int(0), Int(1)});
    Call(bits2, "Clear", {host::Value::Bool(true)});
    EXPECT_EQ(Snapshot(bits2).bytes, bitsInitial.bytes);
  }
  // 32 <-> 24: blue, green, red kept; the fourth byte written as 0. Clipped as usual.
  for (auto [fromDepth, toDepth] : {std::pair{32, 24}, std::pair{24, 32}}) {
    SCOPED_TRACE(testing::Message() << fromDepth << " to " << toDepth);
    Value src = Surface(40, 3, fromDepth, 0, 13), dest = Surface(36, 4, toDepth, 36 * toDepth / 8 + 5, 14);
    const Image from = Snapshot(src), initial = Snapshot(dest);
    Call(src, "CopyPixels", {dest, Int(-2), Int(1)});
    Image expected = initial;
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 0; x < 36; ++x) {
        const uint8_t* p = from.At(x + 2, y);
        uint8_t* q = expected.At(x, y + 1);
        q[0] = p[0], q[1] = p[1], q[2] = p[2];
        if (toDepth == 32) q[3] = 0;
      }
    }
    EXPECT_EQ(Snapshot(dest).bytes, expected.bytes);
    Restore(dest, initial);
    Call(src, "CopyPixelsOp", {dest, Int(0), Int(0), Int(0)});
    EXPECT_EQ(Snapshot(dest).bytes, initial.bytes);
  }
  // Any other mix changes nothing, and still checks its arguments.
  for (auto [fromDepth, toDepth] : {std::pair{32, 16}, std::pair{16, 32}, std::pair{24, 8}, std::pair{8, 24}}) {
    SCOPED_TRACE(testing::Message() << fromDepth << " to " << toDepth);
    Value src = Surface(8, 2, fromDepth, 0, 15), dest = Surface(8, 2, toDepth, 0, 16);
    const Image initial = Snapshot(dest);
    Call(src, "CopyPixels", {dest, Int(0), Int(0)});
    Call(src, "CopyPixelsOp", {Int(0), Int(0), Int(2), Int(2), dest, Int(0), Int(0), Int(3)});
    EXPECT_EQ(Raised(), kNone);
    Call(src, "CopyPixelsOp", {dest, Int(0), Int(0), Int(15)});
    EXPECT_EQ(Raised(), kOutOfBounds);
    EXPECT_EQ(Snapshot(dest).bytes, initial.bytes);
  }
}

}  // namespace
