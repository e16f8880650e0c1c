// Shifts, rotations, single-bit tests and combinations on 32-bit Integers. Pure
// functions of their arguments: every argument value, including negative and
// oversized counts and bit numbers, has a defined result.
#pragma once

#include <cstdint>

extern "C" {
int32_t ArithmeticShift(int32_t value, int32_t count);
int32_t LogicalShift(int32_t value, int32_t count);
int32_t BitwiseRotate(int32_t value, int32_t count, int32_t offset, int32_t width);
int32_t BitwiseNot(int32_t value);
int32_t BitVal(int32_t bitNumber);
int32_t BitIncl(int32_t value, int32_t bitNumber);
int32_t BitExcl(int32_t value, int32_t bitNumber);
int32_t BitIsSet(int32_t value, int32_t bitNumber);  // Boolean: 1 or 0
int32_t BitwiseDiff(int32_t val1, int32_t val2);
int32_t BitwiseNOr(int32_t val1, int32_t val2);
int32_t BitwiseNAnd(int32_t val1, int32_t val2);
}
