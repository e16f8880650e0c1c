// What the plug-in adds to the language, in the order the host receives it: the
// global methods first to last, then the bit-set class (version 3 records).
#include "frame/plugin.h"
#include "plugin/methods.h"
#include "plugin/kernels/int_bits.h"

const int32_t kPluginInterfaceVersion = 3;

namespace {

MethodDefinition globalMethods[] = {
    {PLUG_FN(ArithmeticShift), nullptr, "ArithmeticShift(value as Integer, count as Integer) as Integer"},
    {PLUG_FN(LogicalShift), nullptr, "LogicalShift(value as Integer, count as Integer) as Integer"},
    {PLUG_FN(BitwiseRotate), nullptr,
     "BitwiseRotate(value as Integer, count as Integer, offset as Integer, width as Integer) as Integer"},
    {PLUG_FN(BitwiseNot), nullptr, "BitwiseNot(value as Integer) as Integer"},
    {PLUG_FN(BitVal), nullptr, "BitVal(bitNumber as Integer) as Integer"},
    {PLUG_FN(BitIncl), nullptr, "BitIncl(value as Integer, bitNumber as Integer) as Integer"},
    {PLUG_FN(BitExcl), nullptr, "BitExcl(value as Integer, bitNumber as Integer) as Integer"},
    {PLUG_FN(BitIsSet), nullptr, "BitIsSet(value as Integer, bitNumber as Integer) as Boolean"},
    {PLUG_FN(BitwiseDiff), nullptr, "BitwiseDiff(val1 as Integer, val2 as Integer) as Integer"},
    {PLUG_FN(BitwiseNOr), nullptr, "BitwiseNOr(val1 as Integer, val2 as Integer) as Integer"},
    {PLUG_FN(BitwiseNAnd), nullptr, "BitwiseNAnd(val1 as Integer, val2 as Integer) as Integer"},
    // Bit fields at raw addresses.
    {PLUG_FN(BitfieldBit), nullptr,
     "BitfieldBit(address as Integer, sizeOfBitfield as Integer, bitNum as Integer) as Boolean"},
    {PLUG_FN(BitfieldSet), nullptr,
     "BitfieldSet(address as Integer, sizeOfBitfield as Integer, bitNum as Integer, val as Boolean)"},
    {PLUG_FN(BitfieldClear), nullptr, "BitfieldClear(address as Integer, sizeOfBitfield as Integer)"},
    {PLUG_FN(BitfieldEmpty), nullptr, "BitfieldEmpty(address as Integer, sizeOfBitfield as Integer) as Boolean"},
    {PLUG_FN(BitfieldNot), nullptr, "BitfieldNot(address as Integer, sizeOfBitfield as Integer)"},
    {PLUG_FN(BitfieldAnd), nullptr,
     "BitfieldAnd(srcAddr1 as Integer, sizeOfBitfield as Integer, srcAddr2 as Integer, destAddr as Integer)"},
    {PLUG_FN(BitfieldOr), nullptr,
     "BitfieldOr(srcAddr1 as Integer, sizeOfBitfield as Integer, srcAddr2 as Integer, destAddr as Integer)"},
    {PLUG_FN(BitfieldXOr), nullptr,
     "BitfieldXOr(srcAddr1 as Integer, sizeOfBitfield as Integer, srcAddr2 as Integer, destAddr as Integer)"},
    {PLUG_FN(BitfieldNOr), nullptr,
     "BitfieldNOr(srcAddr1 as Integer, sizeOfBitfield as Integer, srcAddr2 as Integer, destAddr as Integer)"},
    {PLUG_FN(BitfieldNAnd), nullptr,
     "BitfieldNAnd(srcAddr1 as Integer, sizeOfBitfield as Integer, srcAddr2 as Integer, destAddr as Integer)"},
    {PLUG_FN(BitfieldCopy), nullptr,
     "BitfieldCopy(srcAddr as Integer, sizeOfBitfield as Integer, destAddr as Integer)"},
    {PLUG_FN(BitfieldDiff), nullptr,
     "BitfieldDiff(srcAddr1 as Integer, sizeOfBitfield as Integer, srcAddr2 as Integer, destAddr as Integer)"},
    {PLUG_FN(BitfieldShift), nullptr,
     "BitfieldShift(address as Integer, sizeOfBitfield as Integer, shiftCount as Integer)"},
    {PLUG_FN(BitfieldFind), nullptr,
     "BitfieldFind(address as Integer, sizeOfBitfield as Integer, startBit as Integer, value as Boolean) as Integer"},
    {PLUG_FN(BitfieldCompare), nullptr,
     "BitfieldCompare(srcAddr1 as Integer, sizeOfBitfield as Integer, srcAddr2 as Integer) as Integer"},
    {PLUG_FN(BitfieldCopyBits), nullptr,
     "BitfieldCopyBits(srcAddr as Integer, srcBitOfs as Integer, destAddr as Integer, destBitOfs as Integer, "
     "bitsToCopy as Integer)"},
    {PLUG_FN(BitfieldClearBits), nullptr, "BitfieldClearBits(address as Integer, bitOfs as Integer, bits as Integer)"},
};

// QorBitSet: read-only properties (no flags), then its methods; only Bit can be assigned.
PropertyDefinition bitSetProperties[] = {
    {.name = "Bits", .type = "Integer", .flags = kPropertyFlagsNone, .getter = PLUG_FN(BitSetBits)},
    {.name = "Size", .type = "Integer", .flags = kPropertyFlagsNone, .getter = PLUG_FN(BitSetSize)},
    {.name = "Address", .type = "Integer", .flags = kPropertyFlagsNone, .getter = PLUG_FN(BitSetAddress)},
};

MethodDefinition bitSetMethods[] = {
    {PLUG_FN(BitSetConstruct), nullptr, "QorBitSet(bits as Integer)"},
    {PLUG_FN(BitSetBit), PLUG_FN(BitSetSetBit), "Bit(bitNum as Integer) as Boolean"},
    {PLUG_FN(BitSetClone), nullptr, "Clone() as QorBitSet"},
    {PLUG_FN(BitSetEmpty), nullptr, "Empty() as Boolean"},
    {PLUG_FN(BitSetEquals), nullptr, "Equals(other as QorBitSet) as Boolean"},
    {PLUG_FN(BitSetClear), nullptr, "Clear()"},
    {PLUG_FN(BitSetCopy), nullptr, "Copy(source as QorBitSet)"},
    {PLUG_FN(BitSetInvert), nullptr, "Invert()"},
    {PLUG_FN(BitSetOr), nullptr, "BitsOr(source as QorBitSet)"},
    {PLUG_FN(BitSetOr2), nullptr, "BitsOr(src1 as QorBitSet, src2 as QorBitSet)"},
    {PLUG_FN(BitSetAnd), nullptr, "BitsAnd(source as QorBitSet)"},
    {PLUG_FN(BitSetAnd2), nullptr, "BitsAnd(src1 as QorBitSet, src2 as QorBitSet)"},
    {PLUG_FN(BitSetNOr), nullptr, "BitsNOr(source as QorBitSet)"},
    {PLUG_FN(BitSetNOr2), nullptr, "BitsNOr(src1 as QorBitSet, src2 as QorBitSet)"},
    {PLUG_FN(BitSetNAnd), nullptr, "BitsNAnd(source as QorBitSet)"},
    {PLUG_FN(BitSetNAnd2), nullptr, "BitsNAnd(src1 as QorBitSet, src2 as QorBitSet)"},
    {PLUG_FN(BitSetXOr), nullptr, "BitsXOr(source as QorBitSet)"},
    {PLUG_FN(BitSetXOr2), nullptr, "BitsXOr(src1 as QorBitSet, src2 as QorBitSet)"},
    {PLUG_FN(BitSetDiff), nullptr, "BitsDiff(source as QorBitSet)"},
    {PLUG_FN(BitSetDiff2), nullptr, "BitsDiff(src1 as QorBitSet, src2 as QorBitSet)"},
    {PLUG_FN(BitSetShift), nullptr, "BitsShift(shiftCount as Integer)"},
    {PLUG_FN(BitSetClearBits), nullptr, "BitsClear(startBit as Integer, numBits as Integer)"},
    {PLUG_FN(BitSetCopyBitsWithin), nullptr,
     "BitsCopy(srcBitNum as Integer, destBitNum as Integer, numBits as Integer)"},
    {PLUG_FN(BitSetCopyBits), nullptr,
     "BitsCopy(source as QorBitSet, srcBitNum as Integer, destBitNum as Integer, numBits as Integer)"},
};

}  // namespace

ClassDefinition3 bitSetClass = {
    .version = ClassDefinition3::kLayoutVersion,
    .name = "QorBitSet",
    .dataSize = sizeof(BitSetData),
    .destructor = PLUG_FN(BitSetDestructor),
    .properties = bitSetProperties,
    .propertyCount = CountOf(bitSetProperties),
    .methods = bitSetMethods,
    .methodCount = CountOf(bitSetMethods),
};

void RegisterPluginRecords() {
  RegisterMethods(globalMethods);
  RegisterPluginClass(&bitSetClass);
}
