// The global methods of rtaccess's runtime access: what the host calls for each of
// the declarations in registration.cpp. One function may serve several declarations
// (an object form and an address form); its comment names them all.
//
// Integers, object and string references all arrive as 32-bit values, so an address
// form receives exactly what its object form would. Addresses given by user code are
// trusted: reading and writing where they point is the feature. Only the nil and zero
// tests listed here are made.
#pragma once

#include <cstdint>

#include "frame/host_layout.h"

extern "C" {

// --- references and addresses ---
// ObjectToAddr, StringToAddr: the reference itself as an Integer (0 for nil).
int32_t ReferenceToAddr(const void* x);
// AddrToObject, CastToWindow: takes a reference on x for the result and returns x.
HostObject* AddrToObject(HostObject* x);
// AddrToString: takes a reference on x for the result and returns x.
HostString* AddrToString(HostString* x);
// LockObject, LockObjectAddr; UnlockObject, UnlockObjectAddr; and the string pairs.
// x is handed to the host's entry exactly as received, nil included.
void LockObject(HostObject* x);
void LockString(HostString* x);
void UnlockObject(HostObject* x);
void UnlockString(HostString* x);
// ObjectRefCount, StringRefCount, AddrRefCount: the count at x; 0 for nil.
int32_t RefCount(const int32_t* x);

// --- raw memory ---
int32_t MemReadLong(const uint8_t* address);
int32_t MemReadUByte(const uint8_t* address);
int32_t MemReadUShort(const uint8_t* address);
int32_t MemReadSByte(const uint8_t* address);
int32_t MemReadSShort(const uint8_t* address);
HostString* MemReadPString(const uint8_t* address);
HostString* MemReadCString(const char* address);
HostString* MemReadData(const uint8_t* address, int32_t len);
void MemWriteLong(uint8_t* address, int32_t value);
void MemWriteByte(uint8_t* address, int32_t value);
void MemWriteShort(uint8_t* address, int32_t value);
void MemWritePString(uint8_t* address, const HostString* value);
void MemWriteCString(uint8_t* address, const HostString* value);
void MemWriteData(uint8_t* address, int32_t len, const HostString* value);
MemoryBlockInstance* AddrToPtr(uint8_t* address);
int32_t PtrToAddr(const MemoryBlockInstance* x);
int32_t RuntimeResolver(const HostString* x);
void MakeDataExecutable(int32_t addr, int32_t length);
int32_t GetCurrentRTOC();
int32_t GetStackPointer();

// --- strings as buffers ---
HostString* StringAlloc(int32_t x);
HostString* StringCopy(const HostString* x);
int32_t StringMaxLength(const HostString* s);
void StringSetLength(HostString* s, int32_t length);
MemoryBlockInstance* StringToPtr(HostString* x);
// StringToCStr, StringAddrToCStr; StringToPStr, StringAddrToPStr.
int32_t StringToCStr(HostString* x);
int32_t StringToPStr(HostString* x);

// --- classes and objects ---
// ObjectClass, ObjectAddrClass.
int32_t ObjectClass(const HostObject* x);
int32_t ClassSuper(const HostClass* x);
HostString* ClassName(const HostClass* x);
HostString* ClassPath(const HostClass* x);
HostObject* NextObject(const HostObject* x);
int32_t NextObjectAddr(const HostObject* x);
HostObject* PrevObject(const HostObject* x);
int32_t PrevObjectAddr(const HostObject* x);
int32_t ClassSize(const HostClass* x);
// ObjectSize, ObjectAddrSize.
int32_t ObjectSize(const HostObject* x);
// ObjectData, ObjectAddrData.
MemoryBlockInstance* ObjectData(HostObject* x);
HostObject* ObjectSelf(const HostObject* x);
int32_t ObjectAddrSelf(const HostObject* x);
}
