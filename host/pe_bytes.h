// Bounds-checked little-endian reads from the bytes of a PE file, shared by the
// readers of its tables: a read that would run past the end gives 0 (a string stops
// there), so a damaged or hostile file can only be refused, never read out of bounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pe {

class Bytes {
 public:
  explicit Bytes(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool Has(uint64_t offset, uint64_t size) const { return offset + size <= bytes_.size(); }
  uint16_t U16(uint64_t offset) const {
    return Has(offset, 2) ? static_cast<uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8) : 0;
  }
  uint32_t U32(uint64_t offset) const {
    return Has(offset, 4) ? U16(offset) | static_cast<uint32_t>(U16(offset + 2)) << 16 : 0;
  }
  // The NUL-terminated text at `offset`, at most `maxLength` bytes of it.
  std::string CString(uint64_t offset, size_t maxLength = 512) const {
    std::string s;
    while (Has(offset, 1) && bytes_[offset] != 0 && s.size() < maxLength) s += static_cast<char>(bytes_[offset++]);
    return s;
  }

 private:
  const std::vector<uint8_t>& bytes_;
};

}  // namespace pe
