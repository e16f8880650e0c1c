// The functions blockext registers: the MemoryBlock members (the instance first) and
// the global methods. Each one reads its block only through the host's
// "memoryBlockGetPtr" and "memoryBlockGetSize", never through the instance's fields,
// and none raises: a refused access returns 0, 0.0, False or nil, or does nothing.
//
// A block the host gives no data address for (null) is refused by every member.
#pragma once

#include <cstdint>

#include "frame/host_layout.h"

// Typed access (typed_access.cpp).
int32_t BlockAddress(HostObject* self, int32_t offset);
double BlockDoubleValue(HostObject* self, int32_t offset);
// The assigned Double arrives as its eight bytes (the same stack slots as a double)
// so that it is stored without passing through the FPU, which would quiet a
// signalling NaN: every bit pattern is written unchanged.
void BlockSetDoubleValue(HostObject* self, int32_t offset, uint64_t valueBits);
int32_t BlockBool(HostObject* self, int32_t offset);
void BlockSetBool(HostObject* self, int32_t offset, uint32_t value);
HostString* BlockOSType(HostObject* self, int32_t offset);
void BlockSetOSType(HostObject* self, int32_t offset, HostString* value);
HostString* BlockGetString(HostObject* self, int32_t offset, int32_t numBytes);
void BlockSetString(HostObject* self, HostString* str, int32_t offset);
HostString* BlockInt64Str(HostObject* self, int32_t offset);
void BlockSetInt64Str(HostObject* self, int32_t offset, HostString* value);
void BlockSwapBytes(HostObject* self, int32_t offset, int32_t numBytes);
int32_t BlockSize(HostObject* self);
HostObject* BlockFSSpec(HostObject* self, int32_t offset);
void BlockSetFSSpec(HostObject* self, int32_t offset, HostObject* value);

// Copies and foreign buffers (copies.cpp). Pointers and handles arrive as Integers.
void BlockCopyBytes(HostObject* self, int32_t srcOfs, int32_t numBytes, int32_t destOfs);
void BlockCopyBytesToBlock(HostObject* self, int32_t srcOfs, int32_t numBytes, HostObject* destBlk,
                           int32_t destOfs);
void BlockCopyBytesToMacPtr(HostObject* self, int32_t srcOfs, int32_t numBytes, uint32_t destPtr);
void BlockCopyBytesFromMacPtr(HostObject* self, uint32_t srcPtr, int32_t numBytes, int32_t destOfs);
void BlockCopyBytesToMacHandle(HostObject* self, int32_t srcOfs, int32_t numBytes, uint32_t destHandle);
void BlockCopyBytesFromMacHandle(HostObject* self, uint32_t srcHandle, int32_t numBytes, int32_t destOfs);

int32_t QorMemoryBlockVersion();
void QorMemoryBlockInit();
HostObject* MacPtrToMemoryBlock(uint32_t thePtr);
HostObject* MacHandleToMemoryBlock(uint32_t theHdl);
