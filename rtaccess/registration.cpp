// What rtaccess adds to the language, in the order the host receives it: the Callback
// class, the RGBSurface and Window extensions, then the global methods. Where two or
// three declarations are the object and address forms of one operation, they name the
// same function.
#include "frame/plugin.h"
#include "rtaccess/methods.h"

const int32_t kPluginInterfaceVersion = 5;

namespace {

// --- the Callback class: an Address property, Func and Sub methods that all name one
// function, an Action event, instance data and no destructor.

PropertyDefinition callbackProperties[] = {
    {.name = "Address", .type = "Integer", .flags = kPropertyFlagsNone, .getter = PLUG_FN(CallbackGetAddress),
     .setter = PLUG_FN(CallbackSetAddress)},
};

MethodDefinition callbackMethods[] = {
    {PLUG_FN(CallbackMethod), nullptr, "Func0() As Integer"},
    {PLUG_FN(CallbackMethod), nullptr, "Func1(p1 As Integer) As Integer"},
    {PLUG_FN(CallbackMethod), nullptr, "Func2(p1 As Integer, p2 As Integer) As Integer"},
    {PLUG_FN(CallbackMethod), nullptr, "Func3(p1 As Integer, p2 As Integer, p3 As Integer) As Integer"},
    {PLUG_FN(CallbackMethod), nullptr, "Func4(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer) As Integer"},
    {PLUG_FN(CallbackMethod), nullptr,
     "Func5(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer, p5 As Integer) As Integer"},
    {PLUG_FN(CallbackMethod), nullptr,
     "Func6(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer, p5 As Integer, p6 As Integer) As Integer"},
    {PLUG_FN(CallbackMethod), nullptr,
     "Func7(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer, p5 As Integer, p6 As Integer, "
     "p7 As Integer) As Integer"},
    {PLUG_FN(CallbackMethod), nullptr, "Sub0()"},
    {PLUG_FN(CallbackMethod), nullptr, "Sub1(p1 As Integer)"},
    {PLUG_FN(CallbackMethod), nullptr, "Sub2(p1 As Integer, p2 As Integer)"},
    {PLUG_FN(CallbackMethod), nullptr, "Sub3(p1 As Integer, p2 As Integer, p3 As Integer)"},
    {PLUG_FN(CallbackMethod), nullptr, "Sub4(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer)"},
    {PLUG_FN(CallbackMethod), nullptr,
     "Sub5(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer, p5 As Integer)"},
    {PLUG_FN(CallbackMethod), nullptr,
     "Sub6(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer, p5 As Integer, p6 As Integer)"},
    {PLUG_FN(CallbackMethod), nullptr,
     "Sub7(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer, p5 As Integer, p6 As Integer, "
     "p7 As Integer)"},
};

EventDefinition callbackEvents[] = {
    {"Action(p1 as integer, p2 as integer, p3 as integer, p4 as integer, p5 as integer, p6 as integer, "
     "p7 as integer) as integer",
     0},
};

ClassDefinition callbackClass = {
    .version = ClassDefinition::kLayoutVersion,
    .name = "Callback",
    .dataSize = sizeof(CallbackData),
    .constructor = PLUG_FN(CallbackConstructor),
    .properties = callbackProperties,
    .propertyCount = CountOf(callbackProperties),
    .methods = callbackMethods,
    .methodCount = CountOf(callbackMethods),
    .events = callbackEvents,
    .eventCount = CountOf(callbackEvents),
};
static_assert(sizeof(CallbackData) == 4);

// --- the RGBSurface extension (read-only properties; methods, the RGBData getters with
// an assignment form) and the Window extension (a read-only property).

PropertyDefinition surfaceProperties[] = {
    {.name = "Depth", .type = "Integer", .flags = kPropertyFlagsBit1, .getter = PLUG_FN(SurfaceGetDepth)},
    {.name = "Width", .type = "Integer", .flags = kPropertyFlagsBit1, .getter = PLUG_FN(SurfaceGetWidth)},
    {.name = "Height", .type = "Integer", .flags = kPropertyFlagsBit1, .getter = PLUG_FN(SurfaceGetHeight)},
    {.name = "Pict", .type = "Picture", .flags = kPropertyFlagsBit1, .getter = PLUG_FN(SurfaceGetPict)},
};

MethodDefinition surfaceMethods[] = {
    {PLUG_FN(RGBDataGetAll), PLUG_FN(RGBDataSetAll), "RGBData() as string"},
    {PLUG_FN(RGBDataGetRect), PLUG_FN(RGBDataSetRect),
     "RGBData(left as integer, top as integer, width as integer, height as integer) as string"},
    {PLUG_FN(RGBDataToMemoryAll), nullptr, "RGBDataToMemory(mb as MemoryBlock, offset as integer)"},
    {PLUG_FN(RGBDataToMemoryRect), nullptr,
     "RGBDataToMemory(left as integer, top as integer, width as integer, height as integer, mb as MemoryBlock, "
     "offset as integer)"},
    {PLUG_FN(RGBDataFromMemoryAll), nullptr, "RGBDataFromMemory(mb as MemoryBlock, offset as integer)"},
    {PLUG_FN(RGBDataFromMemoryRect), nullptr,
     "RGBDataFromMemory(left as integer, top as integer, width as integer, height as integer, mb as MemoryBlock, "
     "offset as integer)"},
    {PLUG_FN(CopyPixelsAll), nullptr, "CopyPixels(dest as RGBSurface, x as integer, y as integer)"},
    {PLUG_FN(CopyPixelsRect), nullptr,
     "CopyPixels(left as integer, top as integer, width as integer, height as integer, dest as RGBSurface, "
     "x as integer, y as integer)"},
    {PLUG_FN(CopyPixelsOpAll), nullptr, "CopyPixelsOp(dest as RGBSurface, x as integer, y as integer, op as integer)"},
    {PLUG_FN(CopyPixelsOpRect), nullptr,
     "CopyPixelsOp(left as integer, top as integer, width as integer, height as integer, dest as RGBSurface, "
     "x as integer, y as integer, op as integer)"},
    {PLUG_FN(ClearAll), nullptr, "Clear(white as boolean)"},
    {PLUG_FN(ClearRect), nullptr,
     "Clear(left as integer, top as integer, width as integer, height as integer, white as boolean)"},
};

ClassExtensionDefinition surfaceExtension = {
    .version = ClassDefinition::kLayoutVersion,
    .name = "RGBSurface",
    .properties = surfaceProperties,
    .propertyCount = CountOf(surfaceProperties),
    .methods = surfaceMethods,
    .methodCount = CountOf(surfaceMethods),
};

PropertyDefinition windowProperties[] = {
    {.name = "RGBSurface", .type = "RGBSurface", .flags = kPropertyFlagsBit1, .getter = PLUG_FN(WindowGetRGBSurface)},
};

ClassExtensionDefinition windowExtension = {
    .version = ClassDefinition::kLayoutVersion,
    .name = "Window",
    .properties = windowProperties,
    .propertyCount = CountOf(windowProperties),
};

// --- the global methods, first to last.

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
}  // namespace

void RegisterPluginRecords() {
  RegisterPluginClass(&callbackClass);
  RegisterPluginClassExtension(&surfaceExtension);
  RegisterPluginClassExtension(&windowExtension);
  RegisterMethods(runtimeMethods);
}
