// RGBSurface geometry and triples moved to and from strings and memory through
// rtaccess.dll: the documented byte layouts, round trips at widths that reach every
// row path, padded rows, the order of the checks and their exceptions, the memory
// forms against sized blocks, sizes that would wrap in 32 bits, unsupported depths,
// the Pict reference, and the Window extension's surface.
#include <climits>
#include <cstring>

#include "tests/rtaccess_surfaces/surface_fixture.h"

namespace {

using host::Value;

struct Rect {
  int32_t left, top, width, height;
};

// The triples of `r` as the language defines them: R, G, B per pixel.
Bytes ModelTriples(const Image& image, const Rect& r) {
  Bytes out;
  for (int32_t y = r.top; y < r.top + r.height; ++y) {
    for (int32_t x = r.left; x < r.left + r.width; ++x) {
      const uint8_t* p = image.At(x, y);
      out.insert(out.end(), {p[2], p[1], p[0]});
    }
  }
  return out;
}

// `image` after writing `triples` into `r`; depth-32 pixels get 0 in their fourth byte.
Image ModelWrite(Image image, const Rect& r, const Bytes& triples) {
  size_t i = 0;
  for (int32_t y = r.top; y < r.top + r.height; ++y) {
    for (int32_t x = r.left; x < r.left + r.width; ++x, i += 3) {
      uint8_t* p = image.At(x, y);
      p[0] = triples[i + 2];
      p[1] = triples[i + 1];
      p[2] = triples[i];
      if (image.depth == 32) p[3] = 0;
    }
  }
  return image;
}

Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST_F(SurfaceTest, DocumentedByteLayouts) {
  Value s32 = host.NewSurface(2, 1, 32);
  const uint8_t pixels[] = {0x33, 0x22, 0x11, 0x00, 0x66, 0x55, 0x44, 0xFF};
  std::memcpy(Rec(s32)->baseAddress, pixels, sizeof pixels);
  const std::string triples = "\x11\x22\x33\x44\x55\x66";
  EXPECT_EQ(Call(s32, "RGBData", {}).Text(), triples);
  std::memset(Rec(s32)->baseAddress, 0xEE, 8);
  host.AssignMethod(s32, "RGBData", {}, Str(triples));
  EXPECT_EQ(Snapshot(s32).bytes, (Bytes{0x33, 0x22, 0x11, 0x00, 0x66, 0x55, 0x44, 0x00}));

  Value s24 = host.NewSurface(3, 1, 24);
  const uint8_t first[] = {0x10, 0x20, 0x30};
  std::memcpy(Rec(s24)->baseAddress, first, 3);
  EXPECT_EQ(Call(s24, "RGBData", {}).Text().substr(0, 3), "\x30\x20\x10");
}

TEST_F(SurfaceTest, GeometryPropertiesAndPictReference) {
  Value s = host.NewSurface(7, 3, 24, 24);
  EXPECT_EQ(host.Get(s, "Depth").AsInt(), 24);
  EXPECT_EQ(host.Get(s, "Width").AsInt(), 7);
  EXPECT_EQ(host.Get(s, "Height").AsInt(), 3);

  host::ObjectRec* pict = Rec(s)->pict;
  const int32_t before = pict->refCount;
  {
    Value p = host.Get(s, "Pict");
    EXPECT_EQ(p.obj(), pict);
    EXPECT_EQ(p.ClassName(), "Picture");
    EXPECT_EQ(pict->refCount, before + 1);  // the caller's own, checked by the ledger too
    Value again = host.Get(s, "Pict");
    EXPECT_EQ(pict->refCount, before + 2);
  }
  EXPECT_EQ(pict->refCount, before);
  // The picture outlives the surface while user code holds it.
  Value kept = host.Get(s, "Pict");
  s = Value();
  EXPECT_EQ(kept.ClassName(), "Picture");
}

// The Window extension's RGBSurface: a Window the plug-in has drawn nothing into
// reports none.
TEST_F(SurfaceTest, WindowWithoutASurface) {
  for (int i = 0; i < 2; ++i) {
    Value window = host.NewInstance("Window");
    EXPECT_TRUE(host.Get(window, "RGBSurface").IsNil());
  }
}

// Every form against the model, at widths below, at and above the vector steps, with
// rows padded by an amount that leaves depth-24 rows unaligned.
TEST_F(SurfaceTest, RoundTripsThroughStringsAndMemory) {
  struct Size {
    int32_t width, height;
  };
  const Size sizes[] = {{1, 1}, {5, 3}, {16, 2}, {37, 4}, {70, 2}};
  uint32_t seed = 10;
  for (int32_t depth : {32, 24}) {
    for (const Size& size : sizes) {
      for (int32_t pad : {0, 7}) {
        const int32_t rowBytes = static_cast<int32_t>(host::Host::DefaultRowBytes(size.width, depth)) + pad;
        SCOPED_TRACE(testing::Message() << "depth " << depth << ", " << size.width << " x " << size.height
                                        << ", rowBytes " << rowBytes);
        Value s = Surface(size.width, size.height, depth, rowBytes, ++seed);
        const Image initial = Snapshot(s);
        const Rect all{0, 0, size.width, size.height};
        const Rect inner{size.width / 3, size.height / 2, size.width - size.width / 3, size.height - size.height / 2};

        EXPECT_EQ(AsBytes(Call(s, "RGBData", {}).Text()), ModelTriples(initial, all));
        EXPECT_EQ(AsBytes(Call(s, "RGBData", {Int(inner.left), Int(inner.top), Int(inner.width), Int(inner.height)}).Text()),
                  ModelTriples(initial, inner));

        // Memory forms: a block of size 0 over the data (no size to test), and a bare address.
        const int32_t n = size.width * size.height * 3;
        Value block = host.NewMemoryBlock(n + 5);
        uint8_t* data = reinterpret_cast<host::MemoryBlockRec*>(block.obj())->data;
        Value sizeless = host.MemoryBlockOver(data, 0);
        Call(s, "RGBDataToMemory", {sizeless, Int(5)});
        EXPECT_EQ(Bytes(data + 5, data + 5 + n), ModelTriples(initial, all));
        std::memset(data, 0, n + 5);
        Call(s, "RGBDataToMemory", {Int(inner.left), Int(inner.top), Int(inner.width), Int(inner.height), Nil(),
                                    Int(AddrOf(data))});
        const Bytes innerTriples = ModelTriples(initial, inner);
        EXPECT_EQ(Bytes(data, data + innerTriples.size()), innerTriples);
        EXPECT_EQ(data[innerTriples.size()], 0);

        // Writing: a rectangle from a string, the whole surface from memory.
        const Bytes fresh = PatternBytes(static_cast<size_t>(n), seed + 100);
        const Bytes freshInner(fresh.begin(), fresh.begin() + innerTriples.size());
        host.AssignMethod(s, "RGBData", {Int(inner.left), Int(inner.top), Int(inner.width), Int(inner.height)},
                          Str(AsText(freshInner)));
        EXPECT_EQ(Snapshot(s).bytes, ModelWrite(initial, inner, freshInner).bytes);
        std::memcpy(data + 5, fresh.data(), n);
        Call(s, "RGBDataFromMemory", {block, Int(5)});
        EXPECT_EQ(Snapshot(s).bytes, ModelWrite(initial, all, fresh).bytes);
        Restore(s, initial);
        std::memcpy(data, freshInner.data(), freshInner.size());
        Call(s, "RGBDataFromMemory", {Int(inner.left), Int(inner.top), Int(inner.width), Int(inner.height), Nil(),
                                      Int(AddrOf(data))});
        EXPECT_EQ(Snapshot(s).bytes, ModelWrite(initial, inner, freshInner).bytes);
        host.AssignMethod(s, "RGBData", {}, Str(AsText(fresh)));
        EXPECT_EQ(Snapshot(s).bytes, ModelWrite(initial, all, fresh).bytes);
      }
    }
  }
}

// What each call raises and returns on a 4 x 3 surface, and that a refused call
// leaves every pixel as it was. Zero sizes return before any check; negative sizes,
// rectangles past an edge and sums that would wrap in 32 bits raise.
TEST_F(SurfaceTest, ChecksInOrderForStringsAndMemory) {
  enum Form { GetRect, SetRect, ToMemory, FromMemory };
  struct Case {
    Form form;
    Rect r;
    int32_t stringLength;  // SetRect: the assigned string's length, -1 for nil
    Raises raised;
    bool result = false;  // GetRect: a string comes back (else nil)
    bool writes = false;
  };
  const Case cases[] = {
      {GetRect, {0, 0, 0, 5}, 0, kNone},
      {GetRect, {-7, 0, 0, 5}, 0, kNone},
      {GetRect, {9, 9, 3, 0}, 0, kNone},
      {GetRect, {0, 0, 0, -1}, 0, kNone},
      {GetRect, {1, 0, 4, 1}, 0, kOutOfBounds},
      {GetRect, {-1, 0, 1, 1}, 0, kOutOfBounds},
      {GetRect, {0, -1, 1, 1}, 0, kOutOfBounds},
      {GetRect, {0, 0, -1, 1}, 0, kOutOfBounds},
      {GetRect, {0, 2, 1, 2}, 0, kOutOfBounds},
      {GetRect, {INT_MAX, 0, 1, 1}, 0, kOutOfBounds},
      {GetRect, {0, INT_MAX, 1, 1}, 0, kOutOfBounds},
      {GetRect, {1, 0, INT_MAX, 1}, 0, kOutOfBounds},
      {GetRect, {3, 2, 1, 1}, 0, kNone, true},
      {GetRect, {0, 0, 4, 3}, 0, kNone, true},
      {SetRect, {0, 0, 0, 3}, -1, kNone},
      {SetRect, {-1, 0, 0, 0}, -1, kNone},
      {SetRect, {0, 0, 2, 2}, -1, kOutOfBounds},
      {SetRect, {0, 0, 2, 2}, 0, kOutOfBounds},
      {SetRect, {0, 0, 2, 2}, 11, kOutOfBounds},
      {SetRect, {0, 0, 2, 2}, 13, kOutOfBounds},
      {SetRect, {0, 0, -1, -1}, 3, kOutOfBounds},
      {SetRect, {-1, 0, 0, 1}, 0, kOutOfBounds},
      {SetRect, {5, 0, 0, 1}, 0, kOutOfBounds},
      {SetRect, {4, 3, 0, 0}, 0, kNone},
      {SetRect, {3, 0, 2, 1}, 6, kOutOfBounds},
      {SetRect, {INT_MAX, 0, 1, 1}, 3, kOutOfBounds},
      {SetRect, {0, INT_MAX, 1, 1}, 3, kOutOfBounds},
      {SetRect, {3, 2, 1, 1}, 3, kNone, false, true},
      {ToMemory, {0, 0, 0, 0}, 0, kNone},
      {ToMemory, {-1, 0, 0, 9}, 0, kNone},
      {ToMemory, {-1, 0, 1, 1}, 0, kOutOfBounds},
      {ToMemory, {0, 0, 5, 1}, 0, kOutOfBounds},
      {ToMemory, {2, 1, 2, 2}, 0, kNone, false, true},
      {FromMemory, {0, 0, 7, 0}, 0, kNone},
      {FromMemory, {0, 0, 4, 4}, 0, kOutOfBounds},
      {FromMemory, {0, 0, -2, -2}, 0, kOutOfBounds},
      {FromMemory, {INT_MAX, INT_MAX, 1, 1}, 0, kOutOfBounds},
      {FromMemory, {0, 0, 4, 3}, 0, kNone, false, true},
  };
  const char* const names[] = {"RGBData", "RGBData=", "RGBDataToMemory", "RGBDataFromMemory"};
  Value s = Surface(4, 3, 32);
  const Image initial = Snapshot(s);
  Value block = host.NewMemoryBlock(64);
  uint8_t* data = reinterpret_cast<host::MemoryBlockRec*>(block.obj())->data;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << names[c.form] << "(" << c.r.left << ", " << c.r.top << ", " << c.r.width
                                    << ", " << c.r.height << ") string length " << c.stringLength);
    Restore(s, initial);
    std::memset(data, 0xEE, 64);
    const std::vector<Value> rect = {Int(c.r.left), Int(c.r.top), Int(c.r.width), Int(c.r.height)};
    std::vector<Value> withBlock = rect;
    withBlock.insert(withBlock.end(), {block, Int(0)});
    switch (c.form) {
      case GetRect: EXPECT_EQ(!Call(s, "RGBData", rect).IsNil(), c.result); break;
      case SetRect:
        host.AssignMethod(s, "RGBData", rect, c.stringLength < 0 ? Nil() : Str(std::string(c.stringLength, '\x5A')));
        break;
      case ToMemory: Call(s, "RGBDataToMemory", withBlock); break;
      case FromMemory: Call(s, "RGBDataFromMemory", withBlock); break;
    }
    EXPECT_EQ(Raised(), c.raised);
    EXPECT_EQ(Snapshot(s).bytes != initial.bytes, c.writes && c.form != ToMemory);
    EXPECT_EQ(data[0] != 0xEE, c.writes && c.form == ToMemory);
  }
}

// The memory forms against a MemoryBlock that knows its size: an offset below 0, or a
// transfer of width x height x 3 bytes that does not fit from the offset (summed in 64
// bits), raises OutOfBoundsException before any pixel or byte moves, at every depth.
// The zero-size rectangle still returns before every check. Nil with an address and a
// block of size 0 are the caller's to size: they are not checked. Memory ends at a
// guard page, so a transfer that overran it would fault.
TEST_F(SurfaceTest, MemoryFormsStayInsideASizedBlock) {
  enum Form { ToAll, FromAll, ToRect, FromRect };
  enum Memory { Sized, Sizeless, NilAddress };
  enum Shape { Plain, Depth16, NoColumns };
  struct Case {
    Form form;
    Memory memory;
    int32_t bytes;   // Sized: the block's size; otherwise the memory behind, from 16 bytes before the base
    int32_t offset;  // from the block's data, or from the base address for Sizeless and NilAddress
    Rect r;          // the rectangle forms
    Raises raised;
    Shape shape = Plain;  // 4 x 3 at depth 32 (36 bytes), the same at depth 16, or 0 x 3
  };
  const Rect kInner{1, 1, 2, 2};  // 12 bytes
  const Rect kAll{0, 0, 0, 0};  // not passed: the whole-surface forms
  const Case cases[] = {
      {ToAll, Sized, 36, 0, kAll, kNone},
      {ToAll, Sized, 40, 4, kAll, kNone},
      {ToAll, Sized, 36, 1, kAll, kOutOfBounds},
      {ToAll, Sized, 8, 0, kAll, kOutOfBounds},
      {ToAll, Sized, 36, -1, kAll, kOutOfBounds},
      {FromAll, Sized, 36, 0, kAll, kNone},
      {FromAll, Sized, 8, 0, kAll, kOutOfBounds},
      {FromAll, Sized, 36, INT_MAX, kAll, kOutOfBounds},
      {FromAll, Sized, 36, INT_MIN, kAll, kOutOfBounds},
      {ToRect, Sized, 36, 24, kInner, kNone},
      {ToRect, Sized, 36, 25, kInner, kOutOfBounds},
      {ToRect, Sized, 36, INT_MAX - 5, kInner, kOutOfBounds},  // offset + 12 wraps in 32 bits
      {ToRect, Sized, 36, -12, kInner, kOutOfBounds},
      {FromRect, Sized, 12, 0, kInner, kNone},
      {FromRect, Sized, 11, 0, kInner, kOutOfBounds},
      {FromRect, Sized, 36, -1, kInner, kOutOfBounds},
      {ToRect, Sized, 8, -5, {0, 0, 0, 2}, kNone},
      {FromRect, Sized, 8, INT_MAX, {3, 0, 2, 0}, kNone},
      {ToRect, Sized, 36, 0, {3, 0, 2, 1}, kOutOfBounds},
      {ToAll, Sized, 8, 0, kAll, kOutOfBounds, Depth16},
      {FromRect, Sized, 8, 0, kInner, kOutOfBounds, Depth16},
      {FromAll, Sized, 36, 0, kAll, kNone, Depth16},
      {ToAll, Sized, 8, 8, kAll, kNone, NoColumns},
      {ToAll, Sized, 8, 9, kAll, kOutOfBounds, NoColumns},
      {FromAll, Sized, 8, -1, kAll, kOutOfBounds, NoColumns},
      {ToAll, Sizeless, 64, 12, kAll, kNone},
      {ToAll, Sizeless, 64, -16, kAll, kNone},
      {FromRect, Sizeless, 64, 36, kInner, kNone},
      {ToAll, NilAddress, 64, 12, kAll, kNone},
      {FromAll, NilAddress, 64, -16, kAll, kNone},
      {ToRect, NilAddress, 64, 36, kInner, kNone},
  };
  const char* const names[] = {"RGBDataToMemory", "RGBDataFromMemory", "RGBDataToMemory", "RGBDataFromMemory"};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << names[c.form] << (c.form >= ToRect ? " (rectangle)" : "") << ", memory kind "
                                    << c.memory << " of " << c.bytes << " bytes, offset " << c.offset << ", shape "
                                    << c.shape);
    Value s = c.shape == NoColumns ? Surface(0, 3, 32) : Surface(4, 3, c.shape == Depth16 ? 16 : 32);
    const Image initial = Snapshot(s);
    Value backing = host.NewMemoryBlock(c.bytes);
    uint8_t* data = reinterpret_cast<host::MemoryBlockRec*>(backing.obj())->data;
    const Bytes before = PatternBytes(static_cast<size_t>(c.bytes), 7);
    std::memcpy(data, before.data(), before.size());
    // Where the offset counts from, as an index into the memory.
    const int64_t base = c.memory == Sized ? 0 : 16;
    Value mb = c.memory == Sized ? backing : c.memory == Sizeless ? host.MemoryBlockOver(data + base, 0) : Nil();
    const int32_t offset = c.memory == NilAddress ? AddrOf(data + base + c.offset) : c.offset;
    const bool rect = c.form == ToRect || c.form == FromRect;
    const Rect area = rect ? c.r : Rect{0, 0, initial.width, initial.height};
    std::vector<Value> args;
    if (rect) args = {Int(area.left), Int(area.top), Int(area.width), Int(area.height)};
    args.insert(args.end(), {mb, Int(offset)});
    Call(s, names[c.form], args);
    EXPECT_EQ(Raised(), c.raised);

    const bool moves = c.raised.empty() && c.shape != Depth16 && area.width > 0 && area.height > 0;
    Bytes memoryAfter = before;
    Image surfaceAfter = initial;
    if (moves) {
      const size_t at = static_cast<size_t>(base + c.offset);
      const Bytes triples = ModelTriples(initial, area);
      if (c.form == ToAll || c.form == ToRect) {
        std::copy(triples.begin(), triples.end(), memoryAfter.begin() + static_cast<long>(at));
      } else {
        surfaceAfter = ModelWrite(initial, area, Bytes(before.begin() + static_cast<long>(at),
                                                       before.begin() + static_cast<long>(at + triples.size())));
      }
    }
    EXPECT_EQ(Bytes(data, data + c.bytes), memoryAfter);
    EXPECT_EQ(Snapshot(s).bytes, surfaceAfter.bytes);
  }
}

TEST_F(SurfaceTest, WholeSurfaceSetterChecks) {
  Value s = Surface(3, 2, 24);
  const Image initial = Snapshot(s);
  for (int32_t length : {-1, 0, 17, 19}) {
    SCOPED_TRACE(length);
    host.AssignMethod(s, "RGBData", {}, length < 0 ? Nil() : Str(std::string(length, '\x01')));
    EXPECT_EQ(Raised(), kOutOfBounds);
    EXPECT_EQ(Snapshot(s).bytes, initial.bytes);
  }
  host.AssignMethod(s, "RGBData", {}, Str(std::string(18, '\x01')));
  EXPECT_EQ(Raised(), kNone);
  EXPECT_NE(Snapshot(s).bytes, initial.bytes);

  // Zero-size surfaces: the empty string both ways, no pixel touched.
  for (auto [w, h] : {std::pair{0, 3}, std::pair{3, 0}}) {
    Value empty = host.NewSurface(w, h, 32, 16);
    Value all = Call(empty, "RGBData", {});
    EXPECT_FALSE(all.IsNil());
    EXPECT_EQ(all.Text(), "");
    host.AssignMethod(empty, "RGBData", {}, Str(""));
    Call(empty, "RGBDataToMemory", {Nil(), Int(0)});
    Call(empty, "RGBDataFromMemory", {Nil(), Int(0)});
    EXPECT_EQ(Raised(), kNone);
  }
}

// Sizes whose byte count passes 2^31 - 1, or wraps to a small number in 32 bits: the
// getters answer nil and the setters refuse, without touching the (small) memory that
// really lies behind the surface.
TEST_F(SurfaceTest, SizesThatWouldWrap) {
  Value s = Surface(2, 2, 32);
  host::SurfaceRec* rec = Rec(s);
  const Image initial = Snapshot(s);
  struct Case {
    int32_t width, height;
  };
  // 40000 * 20000 * 3 > 2^31 - 1; 65536 * 21846 * 3 = 2^32 + 131072.
  for (const Case& c : {Case{40000, 20000}, Case{65536, 21846}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    rec->width = c.width;
    rec->height = c.height;
    EXPECT_TRUE(Call(s, "RGBData", {}).IsNil());
    EXPECT_TRUE(Call(s, "RGBData", {Int(0), Int(0), Int(c.width), Int(c.height)}).IsNil());
    const std::string wrapped(131072, '\x01');
    host.AssignMethod(s, "RGBData", {}, Str(wrapped));
    EXPECT_EQ(Raised(), kOutOfBounds);
    host.AssignMethod(s, "RGBData", {Int(0), Int(0), Int(c.width), Int(c.height)}, Str(wrapped));
    EXPECT_EQ(Raised(), kOutOfBounds);
  }
  rec->width = rec->height = 2;
  EXPECT_EQ(Snapshot(s).bytes, initial.bytes);
}

TEST_F(SurfaceTest, UnsupportedDepthsMoveNothingButStillCheck) {
  for (int32_t depth : {16, 8, 1}) {
    SCOPED_TRACE(depth);
    Value s = Surface(4, 2, depth);
    const Image initial = Snapshot(s);
    Value block = host.NewMemoryBlock(24);
    uint8_t* data = reinterpret_cast<host::MemoryBlockRec*>(block.obj())->data;
    std::memset(data, 0x77, 24);

    EXPECT_TRUE(Call(s, "RGBData", {}).IsNil());
    EXPECT_TRUE(Call(s, "RGBData", {Int(0), Int(0), Int(1), Int(1)}).IsNil());
    EXPECT_EQ(Raised(), kNone);
    EXPECT_TRUE(Call(s, "RGBData", {Int(-1), Int(0), Int(1), Int(1)}).IsNil());
    EXPECT_EQ(Raised(), kOutOfBounds);
    host.AssignMethod(s, "RGBData", {}, Str(std::string(24, '\x01')));
    host.AssignMethod(s, "RGBData", {Int(1), Int(1), Int(1), Int(1)}, Str("abc"));
    Call(s, "RGBDataFromMemory", {block, Int(0)});
    Call(s, "RGBDataFromMemory", {Int(0), Int(0), Int(2), Int(2), block, Int(0)});
    Call(s, "RGBDataToMemory", {block, Int(0)});
    Call(s, "RGBDataToMemory", {Int(0), Int(0), Int(2), Int(2), block, Int(0)});
    EXPECT_EQ(Raised(), kNone);
    host.AssignMethod(s, "RGBData", {}, Str("short"));
    Call(s, "RGBDataFromMemory", {Int(3), Int(0), Int(2), Int(2), block, Int(0)});
    EXPECT_EQ(Raised(), (Raises{"OutOfBoundsException", "OutOfBoundsException"}));
    EXPECT_EQ(Snapshot(s).bytes, initial.bytes);
    EXPECT_EQ(Bytes(data, data + 24), Bytes(24, 0x77));
  }
}

TEST_F(SurfaceTest, GettersReturnNilWithoutStrings) {
  Value s = Surface(2, 2, 32);
  host.SetEntryMode("REALBuildString", host::EntryMode::Missing);
  EXPECT_TRUE(Call(s, "RGBData", {}).IsNil());
  EXPECT_TRUE(Call(s, "RGBData", {Int(0), Int(0), Int(1), Int(1)}).IsNil());
  EXPECT_EQ(Raised(), kNone);
}

}  // namespace
