// Small services built from host entries and shared by the deliverables.
#pragma once

#include <cstdint>

#include "frame/host_layout.h"

// Raises an exception of the named host class in user code. The caller returns at
// once afterwards (0 or nil), changing nothing more. The exception object is neither
// filled in nor released: the host owns it once raised. When the host cannot make the
// object nothing is raised, and the caller's neutral result is all user code sees.
void RaiseHostException(const char* className);

constexpr const char kOutOfBoundsException[] = "OutOfBoundsException";
constexpr const char kNilObjectException[] = "NilObjectException";

// A new MemoryBlock over `size` bytes at `data` that does not own them (size 0 for a
// bare address). The block's one reference passes to the caller; nil if the host
// could not make one.
MemoryBlockInstance* WrapInMemoryBlock(void* data, int32_t size);
