// Whole pages of memory from the operating system, for the guarded allocations
// (guard_alloc.cpp): the only part of them that differs between Linux and Windows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::pages {

size_t Size();
// `length` bytes (a multiple of Size()) readable and writable, zeroed; aborts when the
// system has none left.
uint8_t* Map(size_t length);
// Makes the pages inaccessible: any access faults.
void Forbid(uint8_t* base, size_t length);
// Gives back a mapping made by Map.
void Unmap(uint8_t* base, size_t length);

}  // namespace host::pages
