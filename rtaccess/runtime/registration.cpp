// rtaccess's global methods, in the order the host receives them. Where two or three
// declarations are the object and address forms of one operation, they name the
// same function.
#include "frame/plugin.h"
#include "rtaccess/registration.h"
#include "rtaccess/runtime/runtime_methods.h"

namespace {

MethodDefinition runtimeMethods[] = {
    // References and addresses.
    {PLUG_FN(ReferenceToAddr), nullptr, "ObjectToAddr(x as object) as integer"},
    {PLUG_FN(ReferenceToAddr), nullptr, "StringToAddr(x as string) as integer"},
    {PLUG_FN(AddrToObject), nullptr, "AddrToObject(x as integer) as object"},
    {PLUG_FN(AddrToString), nullptr, "AddrToString(x as integer) as string"},
    {PLUG_FN(LockObject), nullptr, "LockObject(x as object)"},
    {PLUG_FN(LockString), nullptr, "LockString(x as string)"},
    {PLUG_FN(LockObject), nullptr, "LockObjectAddr(x as integer)"},
    {PLUG_FN(LockString), nullptr, "LockStringAddr(x as integer)"},
    {PLUG_FN(UnlockObject), nullptr, "UnlockObject(x as object)"},
    {PLUG_FN(UnlockString), nullptr, "UnlockString(x as string)"},
    {PLUG_FN(UnlockObject), nullptr, "UnlockObjectAddr(x as integer)"},
    {PLUG_FN(UnlockString), nullptr, "UnlockStringAddr(x as integer)"},
    {PLUG_FN(RefCount), nullptr, "ObjectRefCount(x as object) as integer"},
    {PLUG_FN(RefCount), nullptr, "StringRefCount(x as string) as integer"},
    {PLUG_FN(RefCount), nullptr, "AddrRefCount(x as integer) as integer"},
    {PLUG_FN(AddrToObject), nullptr, "CastToWindow(x as object) as Window"},
    // Raw memory.
    {PLUG_FN(MemReadLong), nullptr, "MemReadLong(address as integer) as integer"},
    {PLUG_FN(MemReadUByte), nullptr, "MemReadUByte(address as integer) as integer"},
    {PLUG_FN(MemReadUShort), nullptr, "MemReadUShort(address as integer) as integer"},
    {PLUG_FN(MemReadSByte), nullptr, "MemReadSByte(address as integer) as integer"},
    {PLUG_FN(MemReadSShort), nullptr, "MemReadSShort(address as integer) as integer"},
    {PLUG_FN(MemReadPString), nullptr, "MemReadPString(address as integer) as string"},
    {PLUG_FN(MemReadCString), nullptr, "MemReadCString(address as integer) as string"},
    {PLUG_FN(MemReadData), nullptr, "MemReadData(address as integer, len as integer) as string"},
    {PLUG_FN(MemWriteLong), nullptr, "MemWriteLong(address as integer, value as integer)"},
    {PLUG_FN(MemWriteByte), nullptr, "MemWriteByte(address as integer, value as integer)"},
    {PLUG_FN(MemWriteShort), nullptr, "MemWriteShort(address as integer, value as integer)"},
    {PLUG_FN(MemWritePString), nullptr, "MemWritePString(address as integer, value as string)"},
    {PLUG_FN(MemWriteCString), nullptr, "MemWriteCString(address as integer, value as string)"},
    {PLUG_FN(MemWriteData), nullptr, "MemWriteData(address as integer, len as integer, value as string)"},
    // Strings as buffers.
    {PLUG_FN(StringAlloc), nullptr, "StringAlloc(x as integer) as string"},
    {PLUG_FN(StringCopy), nullptr, "StringCopy(x as string) as string"},
    {PLUG_FN(StringMaxLength), nullptr, "StringMaxLength(s as string) as integer"},
    {PLUG_FN(StringSetLength), nullptr, "StringSetLength(s as string, length as integer)"},
    {PLUG_FN(StringToPtr), nullptr, "StringToPtr(x as string) as MemoryBlock"},
    {PLUG_FN(StringToCStr), nullptr, "StringToCStr(x as string) as integer"},
    {PLUG_FN(StringToCStr), nullptr, "StringAddrToCStr(x as integer) as integer"},
    {PLUG_FN(StringToPStr), nullptr, "StringToPStr(x as string) as integer"},
    {PLUG_FN(StringToPStr), nullptr, "StringAddrToPStr(x as integer) as integer"},
    // MemoryBlocks over addresses.
    {PLUG_FN(AddrToPtr), nullptr, "AddrToPtr(address as integer) as MemoryBlock"},
    {PLUG_FN(PtrToAddr), nullptr, "PtrToAddr(x as MemoryBlock) as integer"},
    // Classes and objects.
    {PLUG_FN(ObjectClass), nullptr, "ObjectClass(x as object) as integer"},
    {PLUG_FN(ObjectClass), nullptr, "ObjectAddrClass(x as integer) as integer"},
    {PLUG_FN(ClassSuper), nullptr, "ClassSuper(x as integer) as integer"},
    {PLUG_FN(ClassName), nullptr, "ClassName(x as integer) as string"},
    {PLUG_FN(ClassPath), nullptr, "ClassPath(x as integer) as string"},
    {PLUG_FN(NextObject), nullptr, "NextObject(x as object) as object"},
    {PLUG_FN(NextObjectAddr), nullptr, "NextObjectAddr(x as integer) as integer"},
    {PLUG_FN(PrevObject), nullptr, "PrevObject(x as object) as object"},
    {PLUG_FN(PrevObjectAddr), nullptr, "PrevObjectAddr(x as integer) as integer"},
    {PLUG_FN(ClassSize), nullptr, "ClassSize(x as integer) as integer"},
    {PLUG_FN(ObjectSize), nullptr, "ObjectSize(x as object) as integer"},
    {PLUG_FN(ObjectSize), nullptr, "ObjectAddrSize(x as integer) as integer"},
    {PLUG_FN(ObjectData), nullptr, "ObjectData(x as object) as MemoryBlock"},
    {PLUG_FN(ObjectData), nullptr, "ObjectAddrData(x as integer) as MemoryBlock"},
    {PLUG_FN(ObjectSelf), nullptr, "ObjectSelf(x as object) as Window"},
    {PLUG_FN(ObjectAddrSelf), nullptr, "ObjectAddrSelf(x as integer) as integer"},
    // The host's entries by name, and methods with nothing to do on this platform.
    {PLUG_FN(RuntimeResolver), nullptr, "RuntimeResolver(x as string) as integer"},
    {PLUG_FN(MakeDataExecutable), nullptr, "MakeDataExecutable(addr as integer, length as integer)"},
    {PLUG_FN(GetCurrentRTOC), nullptr, "GetCurrentRTOC() as integer"},
    {PLUG_FN(GetStackPointer), nullptr, "GetStackPointer() as integer"},
};
static_assert(CountOf(runtimeMethods) == 61);

}  // namespace

void RegisterRuntimeMethods() { RegisterMethods(runtimeMethods); }
