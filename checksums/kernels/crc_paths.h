// The individual paths behind CrcKernels, for the dispatcher, the tests and the
// benchmarks. Every function continues a raw register over n bytes.
//
//   *Bytes   one table lookup per byte (the reference step)
//   *Slice8  eight bytes per step through eight tables
//   *Fold128 carry-less multiplication folding, 128-bit registers (PCLMULQDQ, SSE4.1)
//   *Fold256 the same with 256-bit registers (VPCLMULQDQ, AVX2), for CPUs without AVX-512
//   *Fold512 the same with 512-bit registers (VPCLMULQDQ, AVX-512)
//
// The folding paths hand inputs too short to be worth folding to Slice8.
#pragma once

#include <cstddef>
#include <cstdint>

#include "checksums/kernels/crc_vantor_tables.h"

uint16_t CrcCcittBytes(uint16_t r, const uint8_t* p, size_t n);
uint16_t CrcCcittSlice8(uint16_t r, const uint8_t* p, size_t n);
uint16_t CrcCcittFold128(uint16_t r, const uint8_t* p, size_t n);
uint16_t CrcCcittFold256(uint16_t r, const uint8_t* p, size_t n);
uint16_t CrcCcittFold512(uint16_t r, const uint8_t* p, size_t n);

uint32_t Crc32Bytes(uint32_t r, const uint8_t* p, size_t n);
uint32_t Crc32Slice8(uint32_t r, const uint8_t* p, size_t n);
uint32_t Crc32Fold128(uint32_t r, const uint8_t* p, size_t n);
uint32_t Crc32Fold256(uint32_t r, const uint8_t* p, size_t n);
uint32_t Crc32Fold512(uint32_t r, const uint8_t* p, size_t n);

uint64_t CrcVantorBytes(const VantorTables& t, uint64_t r, const uint8_t* p, size_t n);
uint64_t CrcVantorSlice8(const VantorTables& t, uint64_t r, const uint8_t* p, size_t n);
uint64_t CrcVantorFold128(const VantorTables& t, uint64_t r, const uint8_t* p, size_t n);
uint64_t CrcVantorFold256(const VantorTables& t, uint64_t r, const uint8_t* p, size_t n);
uint64_t CrcVantorFold512(const VantorTables& t, uint64_t r, const uint8_t* p, size_t n);
