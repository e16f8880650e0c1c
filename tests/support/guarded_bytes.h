// Test memory whose first or last byte touches an inaccessible page, so that a kernel
// reading or writing one byte outside the range it was given faults at once.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

class GuardedBytes {
 public:
  enum class Guard { After, Before };

  GuardedBytes(size_t size, Guard guard) : size_(size), guard_(guard) {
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
  ~GuardedBytes() { munmap(map_, length_); }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  uint8_t* data() { return data_; }
  // `size` bytes (at most size()) that touch the same guard page as the whole range.
  uint8_t* Against(size_t size) { return guard_ == Guard::Before ? data_ : data_ + size_ - size; }
  size_t size() const { return size_; }
  void Fill(const uint8_t* bytes) { std::memcpy(data_, bytes, size_); }

 private:
  size_t size_;
  Guard guard_;
  size_t length_ = 0;
  uint8_t* map_ = nullptr;
  uint8_t* data_ = nullptr;
};
