// Test memory whose first or last byte touches an inaccessible page, so that code
// reading or writing one byte outside the range it was given faults at once. The one
// guard-page helper of the tests (the stand-in host places its own objects with
// host/guard_alloc.h); native and i386.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

class GuardedBytes {
 public:
  enum class Guard { After, Before };

  // `size` zero bytes; with a fill byte, `size` copies of it.
  explicit GuardedBytes(size_t size, Guard guard = Guard::After) : size_(size), guard_(guard) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t dataPages = (size + page - 1) / page + (size == 0 ? 1 : 0);
    length_ = (dataPages + 2) * page;
    void* m = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) std::abort();
    map_ = static_cast<uint8_t*>(m);
    mprotect(map_, page, PROT_NONE);
    mprotect(map_ + length_ - page, page, PROT_NONE);
    data_ = guard == Guard::Before ? map_ + page : map_ + length_ - page - size;
  }
  GuardedBytes(size_t size, uint8_t fill, Guard guard = Guard::After) : GuardedBytes(size, guard) {
    std::memset(data_, fill, size_);
  }
  // A copy of `bytes`.
  explicit GuardedBytes(std::string_view bytes, Guard guard = Guard::After) : GuardedBytes(bytes.size(), guard) {
    std::memcpy(data_, bytes.data(), bytes.size());
  }
  ~GuardedBytes() { munmap(map_, length_); }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  // `size` bytes (at most size()) that touch the same guard page as the whole range.
  uint8_t* Against(size_t size) const { return guard_ == Guard::Before ? data_ : data_ + size_ - size; }
  void Fill(const uint8_t* bytes) { std::memcpy(data_, bytes, size_); }
  std::vector<uint8_t> Read(size_t offset, size_t count) const {
    return std::vector<uint8_t>(data_ + offset, data_ + offset + count);
  }
  std::vector<uint8_t> Contents() const { return Read(0, size_); }
  // The address of a byte as user code of the 32-bit host holds it, an Integer.
  int32_t address(size_t offset = 0) const {
    return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data_ + offset)));
  }

 private:
  size_t size_;
  Guard guard_;
  size_t length_ = 0;
  uint8_t* map_ = nullptr;
  uint8_t* data_ = nullptr;
};
