// The functions checksums registers: three sources of bytes (an address and a length,
// a String, a range of a MemoryBlock) for each of the three CRCs. None raises.
#pragma once

#include <cstdint>

#include "frame/host_layout.h"

int32_t CrcCcittInMem(uint32_t address, int32_t length);
int32_t Crc32InMem(uint32_t address, int32_t length);
HostString* CrcVantorInMem(int32_t bitWidth, uint32_t address, int32_t length);

int32_t CrcCcittOfStr(HostString* s);
int32_t Crc32OfStr(HostString* s);
HostString* CrcVantorOfStr(int32_t bitWidth, HostString* s);

// MemoryBlock members: the instance first.
int32_t BlockCrcCcitt(HostObject* self, int32_t offset, int32_t numBytes);
int32_t BlockCrc32(HostObject* self, int32_t offset, int32_t numBytes);
HostString* BlockCrcVantor(HostObject* self, int32_t bitWidth, int32_t offset, int32_t numBytes);
