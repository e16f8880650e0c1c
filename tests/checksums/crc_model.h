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

// The variable-width CRC's documented results for "123456789" (check) and for no bytes
// (empty, the initial register of that width).
struct VantorCheck {
  int32_t width;
  uint64_t check, empty;
};
inline constexpr VantorCheck kVantorChecks[] = {
    {16, 0x11B7, 0xE44A},
    {17, 0x1B1C0, 0x1E44A},
    {24, 0xDA8804, 0xD5E44A},
    {32, 0xAD752FE6, 0x0CD5E44A},
    {48, 0xD8BE7F28C577, 0x32B10CD5E44A},
    {63, 0x1BF2F241FA4F0721, 0x7AC432B10CD5E44A},
    {64, 0x1B439313DCFB70C0, 0xFAC432B10CD5E44A},
};

}  // namespace crc_model
