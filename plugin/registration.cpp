// What the plug-in adds to the language, in the order the host receives it: the
// global methods first to last, then the bit-set class (version 3 records).
#include "frame/plugin.h"
#include "plugin/int_bits.h"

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
};

}  // namespace

void RegisterPluginRecords() { RegisterMethods(globalMethods); }
