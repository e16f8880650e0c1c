// What blockext adds to the language, in the order the host receives it: the
// MemoryBlock extension (the Size property and the members, some with an assignment
// form), then the global methods first to last.
#include "blockext/methods.h"
#include "frame/plugin.h"

const int32_t kPluginInterfaceVersion = 5;

namespace {

PropertyDefinition memoryBlockProperties[] = {
    {.name = "Size", .type = "Integer", .flags = kPropertyFlagsNone, .getter = PLUG_FN(BlockSize)},
};

MethodDefinition memoryBlockMethods[] = {
    {PLUG_FN(BlockAddress), nullptr, "Address(offset as Integer) as Integer"},
    {PLUG_FN(BlockDoubleValue), PLUG_FN(BlockSetDoubleValue), "DoubleValue(offset as Integer) as Double"},
    {PLUG_FN(BlockBool), PLUG_FN(BlockSetBool), "Bool(offset as Integer) as Boolean"},
    {PLUG_FN(BlockOSType), PLUG_FN(BlockSetOSType), "OSType(offset as Integer) as String"},
    {PLUG_FN(BlockGetString), nullptr, "GetString(offset as Integer, numBytes as Integer) as String"},
    {PLUG_FN(BlockSetString), nullptr, "SetString(str as String, offset as Integer)"},
    {PLUG_FN(BlockInt64Str), PLUG_FN(BlockSetInt64Str), "Int64Str(offset as Integer) as String"},
    {PLUG_FN(BlockSwapBytes), nullptr, "SwapBytes(offset as Integer, numBytes as Integer)"},
    {PLUG_FN(BlockCopyBytes), nullptr, "CopyBytes(srcOfs as Integer, numBytes as Integer, destOfs as Integer)"},
    {PLUG_FN(BlockCopyBytesToBlock), nullptr,
     "CopyBytes(srcOfs as Integer, numBytes as Integer, destBlk as MemoryBlock, destOfs as Integer)"},
    {PLUG_FN(BlockCopyBytesToMacPtr), nullptr,
     "CopyBytesToMacPtr(srcOfs as Integer, numBytes as Integer, destPtr as Integer)"},
    {PLUG_FN(BlockCopyBytesFromMacPtr), nullptr,
     "CopyBytesFromMacPtr(srcPtr as Integer, numBytes as Integer, destOfs as Integer)"},
    {PLUG_FN(BlockCopyBytesToMacHandle), nullptr,
     "CopyBytesToMacHandle(srcOfs as Integer, numBytes as Integer, destHandle as Integer)"},
    {PLUG_FN(BlockCopyBytesFromMacHandle), nullptr,
     "CopyBytesFromMacHandle(srcHandle as Integer, numBytes as Integer, destOfs as Integer)"},
    {PLUG_FN(BlockFSSpec), PLUG_FN(BlockSetFSSpec), "FSSpec(offset as Integer) as FolderItem"},
};

ClassExtensionDefinition memoryBlockExtension = {
    .version = ClassExtensionDefinition::kLayoutVersion,
    .name = "MemoryBlock",
    .properties = memoryBlockProperties,
    .propertyCount = CountOf(memoryBlockProperties),
    .methods = memoryBlockMethods,
    .methodCount = CountOf(memoryBlockMethods),
};

MethodDefinition globalMethods[] = {
    {PLUG_FN(QorMemoryBlockVersion), nullptr, "QorMemoryBlockVersion() as Integer"},
    {PLUG_FN(QorMemoryBlockInit), nullptr, "QorMemoryBlockInit()"},
    {PLUG_FN(MacPtrToMemoryBlock), nullptr, "MacPtrToMemoryBlock(thePtr as Integer) as MemoryBlock"},
    {PLUG_FN(MacHandleToMemoryBlock), nullptr, "MacHandleToMemoryBlock(theHdl as Integer) as MemoryBlock"},
};

}  // namespace

void RegisterPluginRecords() {
  RegisterPluginClassExtension(&memoryBlockExtension);
  RegisterMethods(globalMethods);
}
