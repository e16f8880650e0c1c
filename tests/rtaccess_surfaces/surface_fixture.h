// Fixture for rtaccess.dll's RGBSurface and Window members in the stand-in host:
// surfaces whose pixel memory ends at a guard page, filled with a pattern, snapshots
// of their whole memory (row padding included) and a small model of the copy and
// combine rules to compute what the memory must hold afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/host_test.h"

using Bytes = std::vector<uint8_t>;

// A surface's geometry and all rowBytes * height bytes of its memory.
struct Image {
  int32_t width = 0, height = 0, depth = 0, rowBytes = 0;
  Bytes bytes;
  int32_t Bpp() const { return depth / 8; }
  uint8_t* At(int32_t x, int32_t y) { return bytes.data() + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * Bpp(); }
  const uint8_t* At(int32_t x, int32_t y) const {
    return bytes.data() + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * Bpp();
  }
};

// A rectangle after clipping: source (left, top, width, height), target (x, y).
struct Area {
  int32_t left, top, width, height, x, y;
};

// The operators as the language defines them: a source byte, b destination byte.
int ModelOperator(int op, int a, int b);

// dest's bytes after combining `area` of src into it with `op` (-1: plain copy), as if
// src were untouched while dest is written. Bytes per pixel from dest.
Image ModelCombine(const Image& src, Image dest, const Area& area, int op);

// Pseudo-random bytes from `seed`, every value 0..255 occurring.
Bytes PatternBytes(size_t count, uint32_t seed);

class SurfaceTest : public HostTest {
 protected:
  void SetUp() override { LoadDist("rtaccess"); }

  host::Value Surface(int32_t width, int32_t height, int32_t depth, int32_t rowBytes = 0, uint32_t seed = 1);
  static host::SurfaceRec* Rec(const host::Value& surface) { return reinterpret_cast<host::SurfaceRec*>(surface.obj()); }
  static Image Snapshot(const host::Value& surface);
  static void Restore(const host::Value& surface, const Image& image);
  // A second surface of the same geometry and contents.
  host::Value Duplicate(const host::Value& surface);

  host::Value Call(const host::Value& self, const std::string& method, const std::vector<host::Value>& args) {
    return host.CallMethod(self, method, args);
  }
  static host::Value Nil() { return host::Value::Nil(); }
  static int32_t AddrOf(const void* p) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(p)); }
  // The exceptions raised since the last look, by class name.
  std::vector<std::string> Raised() { return host.TakeRaised(); }
};

using Raises = std::vector<std::string>;
inline const Raises kNone = {};
inline const Raises kOutOfBounds = {"OutOfBoundsException"};
inline const Raises kNilObject = {"NilObjectException"};
