// Addresses as user code holds them: Integers of 32 bits. The one place where an
// Integer becomes a pointer, a pointer an Integer, and an offset is added to an
// address, so that every deliverable forms them alike.
//
// The sums are formed on the address itself, as user code forms them with Integer
// arithmetic: an offset may take an address anywhere, and the result simply wraps as
// a 32-bit address does rather than being an out-of-range pointer step. Nothing here
// tests the memory: the caller vouches for every address it is handed.
#pragma once

#include <cstdint>

// The memory an Integer argument names: its 32 bits as the address (a negative Integer
// names the upper half of the address space).
inline uint8_t* AddressOf(uint32_t integer) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(integer)); }

// An address as user code receives it: the Integer with the same 32 bits.
inline int32_t IntegerOf(const void* address) {
  return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)));
}

// The address `offset` bytes from `base` (negative offsets lie before it).
inline uint8_t* OffsetAddress(const void* base, int32_t offset) {
  return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(base) + static_cast<uintptr_t>(offset));
}
