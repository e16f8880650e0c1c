#include "host/value.h"

#include "host/host.h"

namespace host {

Value Value::Int(int32_t v) {
  Value r;
  r.kind_ = Kind::Integer;
  r.bits_ = static_cast<uint32_t>(v);
  return r;
}

Value Value::Dbl(double v) {
  Value r;
  r.kind_ = Kind::Double;
  r.dbl_ = v;
  return r;
}

Value Value::Bool(bool v) { return BoolBits(v ? 1 : 0); }

Value Value::BoolBits(uint32_t bits) {
  Value r;
  r.kind_ = Kind::Boolean;
  r.bits_ = bits;
  return r;
}

Value Value::Nil() {
  Value r;
  r.kind_ = Kind::Nil;
  return r;
}

Value Value::AdoptString(Host& host, StringRec* s) {
  Value r;
  r.kind_ = Kind::String;
  r.bits_ = reinterpret_cast<uint32_t>(s);
  r.host_ = &host;
  return r;
}

Value Value::AdoptObject(Host& host, ObjectRec* o) {
  Value r;
  r.kind_ = Kind::Object;
  r.bits_ = reinterpret_cast<uint32_t>(o);
  r.host_ = &host;
  return r;
}

Value Value::BorrowString(Host& host, StringRec* s) {
  Value r = AdoptString(host, s);
  r.Take();
  return r;
}

Value Value::BorrowObject(Host& host, ObjectRec* o) {
  Value r = AdoptObject(host, o);
  r.Take();
  return r;
}

Value Value::Lend(const Value& owner) {
  Value r;
  r.kind_ = owner.kind_;
  r.bits_ = owner.bits_;
  r.dbl_ = owner.dbl_;
  r.host_ = owner.host_;
  r.lent_ = true;
  return r;
}

Value Value::LendString(Host& host, StringRec* s) {
  Value r = AdoptString(host, s);
  r.lent_ = true;
  return r;
}

Value Value::LendObject(Host& host, ObjectRec* o) {
  Value r = AdoptObject(host, o);
  r.lent_ = true;
  return r;
}

Value::Value(const Value& other) : kind_(other.kind_), bits_(other.bits_), dbl_(other.dbl_), host_(other.host_) {
  Take();
}

Value::Value(Value&& other) noexcept
    : kind_(other.kind_), bits_(other.bits_), dbl_(other.dbl_), host_(other.host_), lent_(other.lent_) {
  other.kind_ = Kind::Void;
  other.bits_ = 0;
  other.lent_ = false;
}

Value& Value::operator=(const Value& other) {
  if (this != &other) {
    Value copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    Drop();
    kind_ = other.kind_;
    bits_ = other.bits_;
    dbl_ = other.dbl_;
    host_ = other.host_;
    lent_ = other.lent_;
    other.kind_ = Kind::Void;
    other.bits_ = 0;
    other.lent_ = false;
  }
  return *this;
}

Value::~Value() { Drop(); }

bool Value::IsNil() const {
  return kind_ == Kind::Nil || ((kind_ == Kind::String || kind_ == Kind::Object) && bits_ == 0);
}

std::string Value::Text() const {
  StringRec* s = str();
  if (s == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(s->buffer + 1), static_cast<size_t>(s->length));
}

std::string Value::ClassName() const {
  ObjectRec* o = obj();
  if (o == nullptr || host_ == nullptr) return {};
  ClassInfo* c = host_->ClassOf(o);
  return c ? c->name : std::string();
}

uint32_t Value::Release() {
  uint32_t bits = bits_;
  kind_ = Kind::Void;
  bits_ = 0;
  lent_ = false;
  return bits;
}

void Value::Take() {
  if (lent_ || host_ == nullptr || bits_ == 0) return;
  if (kind_ == Kind::String) host_->LockString(str(), "test handle");
  if (kind_ == Kind::Object) host_->LockObject(obj(), "test handle");
}

void Value::Drop() {
  if (lent_) {
    bits_ = 0;
    lent_ = false;
    return;
  }
  if (host_ == nullptr || bits_ == 0) return;
  if (kind_ == Kind::String) host_->UnlockString(str(), "test handle");
  if (kind_ == Kind::Object) host_->UnlockObject(obj(), "test handle");
  bits_ = 0;
}

}  // namespace host
