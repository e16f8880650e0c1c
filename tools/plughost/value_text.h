// How plughost writes a value: one line, and for every literal kind text that the
// statement language reads back as the same value.
//   Integer  decimal                    -5
//   Boolean  True / False
//   Double   shortest round-trip text,  1.5  2.0  1e+21  -0.0  (".0" added when the
//            shortest text would read back as an Integer; inf, -inf and nan as such)
//   String   "..." with printable ASCII as is and every other byte, '"' and '\' as
//            \xNN in lowercase hex
//   nil      a nil String or object, or nil itself
//   object   <ClassName>
#pragma once

#include <string>
#include <string_view>

#include "host/value.h"

namespace plughost {

std::string ValueText(const host::Value& v);
std::string DoubleText(double d);
std::string QuotedBytes(std::string_view bytes);
// The bytes as lowercase hex without separators.
std::string HexText(std::string_view bytes);

}  // namespace plughost
