// Test memory next to inaccessible pages: a range that ends where a not-present page
// begins (or starts where one ends) makes any access one byte outside it fault at once.
#pragma once

#include <cstddef>
#include <cstdint>

class GuardedBytes {
 public:
  // Room for `capacity` bytes between two not-present pages.
  explicit GuardedBytes(size_t capacity);
  size_t capacity() const { return capacity_; }
  // `size` bytes whose last one is followed by the guard page.
  uint8_t* EndingAtGuard(size_t size) { return end_ - size; }
  // Bytes whose first one follows the guard page.
  uint8_t* StartingAtGuard() { return start_; }

 private:
  size_t capacity_;
  uint8_t* start_;
  uint8_t* end_;
};
