// A value crossing between the stand-in host and a plug-in: an Integer, Double,
// Boolean, String or object, or nil. String and object values own one reference,
// taken and dropped through the host, so that a test's own handles show up in the
// ledger like the user code's would.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/layouts.h"

namespace host {

class Host;

class Value {
 public:
  enum class Kind { Void, Nil, Integer, Double, Boolean, String, Object };

  Value() = default;
  static Value Int(int32_t v);
  static Value Dbl(double v);
  static Value Bool(bool v);
  // A Boolean argument slot with an arbitrary 32-bit pattern (non-zero is True).
  static Value BoolBits(uint32_t bits);
  static Value Nil();
  // Takes over one reference the caller owns.
  static Value AdoptString(Host& host, StringRec* s);
  static Value AdoptObject(Host& host, ObjectRec* o);
  // Adds a reference of its own.
  static Value BorrowString(Host& host, StringRec* s);
  static Value BorrowObject(Host& host, ObjectRec* o);
  // The same value without a reference of its own, as the host lends a value it holds
  // to a call: valid only while `owner` (or whoever holds the reference) keeps it. A
  // copy of a lent value takes a reference like any other copy.
  static Value Lend(const Value& owner);
  // A String or object someone else holds, lent the same way (as a plug-in lends the
  // arguments of an event it raises).
  static Value LendString(Host& host, StringRec* s);
  static Value LendObject(Host& host, ObjectRec* o);

  Value(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  ~Value();

  Kind kind() const { return kind_; }
  bool IsVoid() const { return kind_ == Kind::Void; }
  // Nil, a nil String or a nil object.
  bool IsNil() const;
  int32_t AsInt() const { return static_cast<int32_t>(bits_); }
  uint32_t Bits() const { return bits_; }
  bool AsBool() const { return bits_ != 0; }
  double AsDouble() const { return dbl_; }
  StringRec* str() const { return kind_ == Kind::String ? reinterpret_cast<StringRec*>(bits_) : nullptr; }
  ObjectRec* obj() const { return kind_ == Kind::Object ? reinterpret_cast<ObjectRec*>(bits_) : nullptr; }
  // The text of a String value (empty for nil).
  std::string Text() const;
  // The object's class name, or "" for nil.
  std::string ClassName() const;
  // Gives up the reference without dropping it and returns the bare pointer.
  uint32_t Release();

 private:
  void Drop();
  void Take();
  Kind kind_ = Kind::Void;
  uint32_t bits_ = 0;
  double dbl_ = 0;
  Host* host_ = nullptr;
  bool lent_ = false;  // holds no reference: neither takes nor drops one
};

}  // namespace host
