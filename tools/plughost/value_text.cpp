#include "tools/plughost/value_text.h"

#include <charconv>
#include <cmath>

namespace plughost {

std::string DoubleText(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, d);
  std::string s(text, r.ptr);
  if (s.find_first_not_of("-0123456789") == std::string::npos) s += ".0";
  return s;
}

std::string QuotedBytes(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u <= 0x7e && c != '"' && c != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out + "\"";
}

std::string HexText(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    out += kHex[u >> 4];
    out += kHex[u & 15];
  }
  return out;
}

std::string ValueText(const host::Value& v) {
  using Kind = host::Value::Kind;
  if (v.IsNil()) return "nil";
  switch (v.kind()) {
    case Kind::Void: return "";
    case Kind::Nil: return "nil";
    case Kind::Integer: return std::to_string(v.AsInt());
    case Kind::Double: return DoubleText(v.AsDouble());
    case Kind::Boolean: return v.AsBool() ? "True" : "False";
    case Kind::String: return QuotedBytes(v.Text());
    case Kind::Object: {
      const std::string name = v.ClassName();
      return "<" + (name.empty() ? std::string("?") : name) + ">";
    }
  }
  return "";
}

}  // namespace plughost
