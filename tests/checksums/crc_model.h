// Bit-at-a-time models of the three CRCs, written from their definitions as
// polynomial arithmetic and sharing nothing with the engines: the oracle for tests
// that cannot use the engines' own reference paths (the shipped DLL is a black box).
#pragma once

#include <cstddef>
#include <cstdint>

namespace crc_model {

// CRC-16/XMODEM: M(x) * x^16 mod (x^16 + 0x1021).
inline uint16_t Ccitt(const uint8_t* p, size_t n) {
  uint32_t r = 0;
  for (size_t i = 0; i < n; ++i) {
    for (int bit = 7; bit >= 0; --bit) {
      const uint32_t in = (p[i] >> bit) & 1;
      const uint32_t top = (r >> 15) & 1;
      r = (r << 1) & 0xFFFF;
      if (top ^ in) r ^= 0x1021;
    }
  }
  return static_cast<uint16_t>(r);
}

// CRC-32: reflected, initial value and final XOR all ones.
inline uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t r = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      const uint32_t in = (p[i] >> bit) & 1;
      const uint32_t low = r & 1;
      r >>= 1;
      if (low ^ in) r ^= 0xEDB88320u;
    }
  }
  return ~r;
}

// The variable-width CRC: (init * x^(8n) + M(x)) mod (x^w + G_w), each message bit
// shifted in at the bottom of the register, nothing appended.
inline uint64_t Vantor(int width, const uint8_t* p, size_t n) {
  uint64_t g = 0x0060034000F0D50BULL;
  for (int w = 63; w >= width; --w) g = (g >> 1) | 1;
  const uint64_t mask = width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
  uint64_t r = 0xFAC432B10CD5E44AULL & mask;
  for (size_t i = 0; i < n; ++i) {
    for (int bit = 7; bit >= 0; --bit) {
      const uint64_t top = (r >> (width - 1)) & 1;
      r = ((r << 1) & mask) | ((p[i] >> bit) & 1);
      if (top) r ^= g;
    }
  }
  return r;
}

}  // namespace crc_model
