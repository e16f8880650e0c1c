// The three CRC engines of the checksums DLL, as pure functions of a byte pointer and
// a length (no host, no Windows):
//
//   CrcCcitt   16 bits, polynomial 0x1021, MSB first, initial 0, no final XOR
//   Crc32      32 bits, reflected 0x04C11DB7, initial and final XOR 0xFFFFFFFF
//   CrcVantor  16 to 64 bits chosen per call: generator derived from one 64-bit
//              constant, fixed initial value, MSB first, no augmentation, no final XOR
//
// A length of zero or less processes no bytes and gives the empty-input value. The
// bytes are read, never written, and nothing outside [data, data + length) is read.
//
// Each engine has a byte-at-a-time reference path (*Ref) and faster tiers with the same
// results. CrcKernels is one tier's steps for all three engines, picked once from the
// CPU's features (crc_select.cpp; the shape every kernel family shares is in
// common/kernel_family.h). The plain functions use the machine's tier; the *With forms
// take one, so tests and benchmarks can run every tier.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/kernel_family.h"

struct VantorTables;

// The widths CrcVantor accepts. Any other width gives 0 and changes no state.
constexpr int32_t kVantorMinWidth = 16;
constexpr int32_t kVantorMaxWidth = 64;
constexpr bool VantorWidthValid(int32_t width) { return width >= kVantorMinWidth && width <= kVantorMaxWidth; }

constexpr uint64_t VantorGenerator64 = 0x0060034000F0D50BULL;
constexpr uint64_t VantorInit = 0xFAC432B10CD5E44AULL;

// All-ones in the low `width` bits (width 1..64), without a shift by 64.
constexpr uint64_t VantorMask(int32_t width) { return ~uint64_t{0} >> (64 - width); }

// --- the machine's best paths

uint16_t CrcCcitt(const void* data, int32_t length);
uint32_t Crc32(const void* data, int32_t length);
uint64_t CrcVantor(int32_t width, const void* data, int32_t length);

// --- reference paths: the byte-at-a-time table algorithms that define the engines

uint16_t CrcCcittRef(const void* data, int32_t length);
uint32_t Crc32Ref(const void* data, int32_t length);
// Keeps one table, for the width of the last call; a call with another width rebuilds
// it (crc_vantor_ref.cpp).
uint64_t CrcVantorRef(int32_t width, const void* data, int32_t length);

// --- the tiers, picked by CPU features (crc_tiers.h lists them)

// Register-in, register-out steps over n bytes. The registers are the engines' raw
// working values: no initial value or final XOR applied.
struct CrcKernels {
  const char* name;
  uint16_t (*ccitt)(uint16_t r, const uint8_t* p, size_t n);
  uint32_t (*crc32)(uint32_t r, const uint8_t* p, size_t n);
  uint64_t (*vantor)(const VantorTables& t, uint64_t r, const uint8_t* p, size_t n);
};

// The fastest tier that `features` allows.
const CrcKernels& SelectCrcKernels(const CpuFeatures& features);
// SelectCrcKernels(DetectedCpuFeatures()), chosen on the first call.
const CrcKernels& ActiveCrcKernels();

uint16_t CrcCcittWith(const CrcKernels& k, const void* data, int32_t length);
uint32_t Crc32With(const CrcKernels& k, const void* data, int32_t length);
uint64_t CrcVantorWith(const CrcKernels& k, int32_t width, const void* data, int32_t length);
