// Calls into plug-ins as the host makes them: the overload a call means, arguments laid
// out by declaration, getters and setters.
#include <cstring>

#include "host/foreign_call.h"
#include "host/host.h"

namespace host {

// ---------------------------------------------------------------- calls

bool Host::Accepts(const TypeRef& type, const Value& v, bool exact) const {
  switch (type.kind) {
    case TypeKind::Void: return false;
    case TypeKind::Integer: return v.kind() == Value::Kind::Integer;
    case TypeKind::Double: return v.kind() == Value::Kind::Double || (!exact && v.kind() == Value::Kind::Integer);
    case TypeKind::Boolean: return v.kind() == Value::Kind::Boolean;
    case TypeKind::String: return v.kind() == Value::Kind::String || v.kind() == Value::Kind::Nil;
    case TypeKind::Object:
      if (v.kind() == Value::Kind::Nil) return true;
      if (v.kind() != Value::Kind::Object) return false;
      if (v.obj() == nullptr || SameName(type.name, "object")) return true;
      return IsA(const_cast<Host*>(this)->ClassOf(v.obj()), type.name);
  }
  return false;
}

int Host::FittingForm(const std::vector<const Declaration*>& forms, const std::vector<Value>& args) const {
  for (bool exact : {true, false}) {
    for (size_t f = 0; f < forms.size(); ++f) {
      const std::vector<Parameter>& params = forms[f]->params;
      if (params.size() != args.size()) continue;
      bool ok = true;
      for (size_t i = 0; i < args.size() && ok; ++i) ok = Accepts(params[i].type, args[i], exact);
      if (ok) return static_cast<int>(f);
    }
  }
  return -1;
}

std::vector<const MemberInfo*> Host::Overloads(const ObjectRec* self, const std::string& name) const {
  std::vector<const MemberInfo*> out;
  if (self == nullptr) {
    for (const MemberInfo& m : globals_) {
      if (SameName(m.decl.name, name)) out.push_back(&m);
    }
    return out;
  }
  for (ClassInfo* c = const_cast<Host*>(this)->ClassOf(self); c; c = c->super) {
    for (const MemberInfo& m : c->methods) {
      if (SameName(m.decl.name, name)) out.push_back(&m);
    }
  }
  return out;
}

const MemberInfo* Host::FindMethod(const ObjectRec* self, const std::string& name, const std::vector<Value>& args,
                                   bool assignment) const {
  std::vector<const MemberInfo*> members;
  std::vector<const Declaration*> forms;
  for (const MemberInfo* m : Overloads(self, name)) {
    if (assignment && m->setter == 0) continue;
    members.push_back(m);
    forms.push_back(&m->decl);
  }
  const int fit = FittingForm(forms, args);
  return fit < 0 ? nullptr : members[fit];
}

const PropertyInfo* Host::FindProperty(const ObjectRec* self, const std::string& name) const {
  for (ClassInfo* c = const_cast<Host*>(this)->ClassOf(self); c; c = c->super) {
    for (const PropertyInfo& p : c->properties) {
      if (SameName(p.name, name)) return &p;
    }
  }
  return nullptr;
}

namespace {

void PushArgument(std::vector<uint32_t>& slots, const TypeRef& type, const Value& v) {
  if (type.kind == TypeKind::Double) {
    double d = v.kind() == Value::Kind::Double ? v.AsDouble() : static_cast<double>(v.AsInt());
    uint32_t halves[2];
    std::memcpy(halves, &d, sizeof d);
    slots.push_back(halves[0]);
    slots.push_back(halves[1]);
  } else if (v.kind() == Value::Kind::Nil) {
    slots.push_back(0);
  } else {
    slots.push_back(v.Bits());
  }
}

}  // namespace

Value Host::Invoke(const MemberInfo& m, const ObjectRec* self, const std::vector<Value>& args, const Value* assigned) {
  std::vector<uint32_t> slots;
  if (self) slots.push_back(reinterpret_cast<uint32_t>(self));
  for (size_t i = 0; i < m.decl.params.size() && i < args.size(); ++i) PushArgument(slots, m.decl.params[i].type, args[i]);
  if (assigned) {
    PushArgument(slots, m.decl.result, *assigned);
    CallForeign(m.setter, slots);
    return Value();
  }
  const TypeKind result = m.decl.result.kind;
  ForeignResult r = CallForeign(m.function, slots, result == TypeKind::Double);
  switch (result) {
    case TypeKind::Void: return Value();
    case TypeKind::Integer: return Value::Int(static_cast<int32_t>(r.eax));
    case TypeKind::Double: return Value::Dbl(r.st0);
    case TypeKind::Boolean:
      // The host reads only the low byte of a Boolean result.
      if ((r.eax & 0xff) > 1) ledger_.Complain(m.decl.text + ": Boolean result byte is neither 0 nor 1");
      return Value::Bool((r.eax & 0xff) != 0);
    case TypeKind::String: {
      auto* s = reinterpret_cast<StringRec*>(r.eax);
      if (s && !ledger_.Check(s, Ledger::Kind::String, (m.decl.text + " result").c_str())) return Value::Nil();
      return Value::AdoptString(*this, s);
    }
    case TypeKind::Object: {
      auto* o = reinterpret_cast<ObjectRec*>(r.eax);
      if (o && !ledger_.Check(o, Ledger::Kind::Object, (m.decl.text + " result").c_str())) return Value::Nil();
      return Value::AdoptObject(*this, o);
    }
  }
  return Value();
}

uint32_t Host::CallRaw(uintptr_t function, const std::vector<uint32_t>& slots) { return CallForeign(function, slots).eax; }

namespace {
std::string Signature(const std::string& name, const std::vector<Value>& args) {
  static const char* const kKinds[] = {"void", "nil", "Integer", "Double", "Boolean", "String", "object"};
  std::string s = name + "(";
  for (size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + std::string(kKinds[static_cast<int>(args[i].kind())]);
  return s + ")";
}
}  // namespace

Value Host::Call(const std::string& method, const std::vector<Value>& args) {
  const MemberInfo* m = FindMethod(nullptr, method, args, false);
  if (m == nullptr) throw CallError("no global method " + Signature(method, args));
  return Invoke(*m, nullptr, args);
}

Value Host::CallMethod(const Value& self, const std::string& method, const std::vector<Value>& args) {
  if (self.obj() == nullptr) throw CallError("method " + method + " called on nil");
  const MemberInfo* m = FindMethod(self.obj(), method, args, false);
  if (m == nullptr) throw CallError("no method " + Signature(method, args) + " in class " + self.ClassName());
  return Invoke(*m, self.obj(), args);
}

void Host::Assign(const std::string& method, const std::vector<Value>& args, const Value& value) {
  const MemberInfo* m = FindMethod(nullptr, method, args, true);
  if (m == nullptr || !Accepts(m->decl.result, value, false)) {
    throw CallError("no assignable global method " + Signature(method, args));
  }
  Invoke(*m, nullptr, args, &value);
}

void Host::AssignMethod(const Value& self, const std::string& method, const std::vector<Value>& args, const Value& value) {
  if (self.obj() == nullptr) throw CallError("method " + method + " assigned on nil");
  const MemberInfo* m = FindMethod(self.obj(), method, args, true);
  if (m == nullptr || !Accepts(m->decl.result, value, false)) {
    throw CallError("no assignable method " + Signature(method, args) + " in class " + self.ClassName());
  }
  Invoke(*m, self.obj(), args, &value);
}

Value Host::Get(const Value& self, const std::string& property) {
  if (self.obj() == nullptr) throw CallError("property " + property + " read on nil");
  const PropertyInfo* p = FindProperty(self.obj(), property);
  if (p == nullptr) throw CallError("no property " + property + " in class " + self.ClassName());
  MemberInfo m;
  m.decl.name = p->name;
  m.decl.text = p->name;
  m.decl.result = p->type;
  m.function = p->getter;
  return Invoke(m, self.obj(), {});
}

void Host::Set(const Value& self, const std::string& property, const Value& value) {
  if (self.obj() == nullptr) throw CallError("property " + property + " assigned on nil");
  const PropertyInfo* p = FindProperty(self.obj(), property);
  if (p == nullptr) throw CallError("no property " + property + " in class " + self.ClassName());
  if (p->setter == 0) throw CallError("property " + property + " is read-only");
  if (!Accepts(p->type, value, false)) throw CallError("property " + property + " is of type " + p->type.name);
  MemberInfo m;
  m.decl.name = p->name;
  m.decl.text = p->name;
  m.decl.result = p->type;
  m.setter = p->setter;
  Invoke(m, self.obj(), {}, &value);
}

}  // namespace host
