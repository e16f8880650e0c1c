// What checksums adds to the language, in the order the host receives it: the global
// methods first to last, then the MemoryBlock extension with its methods.
#include "checksums/methods.h"
#include "frame/plugin.h"

const int32_t kPluginInterfaceVersion = 5;

namespace {

MethodDefinition globalMethods[] = {
    {PLUG_FN(CrcCcittInMem), nullptr, "CRC_CCITTInMem(address as Integer, length as Integer) as Integer"},
    {PLUG_FN(Crc32InMem), nullptr, "CRC_32InMem(address as Integer, length as Integer) as Integer"},
    {PLUG_FN(CrcVantorInMem), nullptr,
     "CRC_VantorInMem(bitWidth as Integer, address as Integer, length as Integer) as String"},
    {PLUG_FN(CrcCcittOfStr), nullptr, "CRC_CCITTOfStr(s as String) as Integer"},
    {PLUG_FN(Crc32OfStr), nullptr, "CRC_32OfStr(s as String) as Integer"},
    {PLUG_FN(CrcVantorOfStr), nullptr, "CRC_VantorOfStr(bitWidth as Integer, s as String) as String"},
};

MethodDefinition memoryBlockMethods[] = {
    {PLUG_FN(BlockCrcCcitt), nullptr, "CRC_CCITT(offset as Integer, numBytes as Integer) as Integer"},
    {PLUG_FN(BlockCrc32), nullptr, "CRC_32(offset as Integer, numBytes as Integer) as Integer"},
    {PLUG_FN(BlockCrcVantor), nullptr,
     "CRC_Vantor(bitWidth as Integer, offset as Integer, numBytes as Integer) as String"},
};

ClassExtensionDefinition memoryBlockExtension = {
    .version = ClassExtensionDefinition::kLayoutVersion,
    .name = "MemoryBlock",
    .methods = memoryBlockMethods,
    .methodCount = CountOf(memoryBlockMethods),
};

}  // namespace

void RegisterPluginRecords() {
  RegisterMethods(globalMethods);
  RegisterPluginClassExtension(&memoryBlockExtension);
}
