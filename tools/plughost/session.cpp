#include "tools/plughost/session.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <set>

#include "tools/plughost/event_thunks.h"
#include "tools/plughost/fault_guard.h"
#include "tools/plughost/outcome.h"
#include "tools/plughost/value_text.h"

namespace plughost {

using host::Value;

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
  return s;
}

std::string FileLabel(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ArgumentKinds(const std::vector<Value>& args) {
  std::string s = "(";
  for (size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + KindName(args[i]);
  return s + ")";
}

// Why no form of a method fits a call: the argument count, the types, or the
// missing assignment form. `shown` is how the method is named ("Kind", "Counter.Item").
std::string Mismatch(const std::string& shown, const std::vector<const host::MemberInfo*>& all,
                     const std::vector<Value>& args, bool assignment) {
  std::vector<const host::MemberInfo*> forms;
  for (const host::MemberInfo* m : all) {
    if (!assignment || m->setter != 0) forms.push_back(m);
  }
  if (forms.empty()) return shown + " has no assignment form";
  std::set<size_t> counts;
  for (const host::MemberInfo* m : forms) counts.insert(m->decl.params.size());
  if (!counts.count(args.size())) {
    std::string takes;
    size_t i = 0;
    for (size_t n : counts) {
      takes += (i == 0 ? "" : i + 1 == counts.size() ? " or " : ", ") + std::to_string(n);
      ++i;
    }
    return shown + (assignment ? "'s assignment form" : "") + " takes " + takes +
           (*counts.rbegin() == 1 ? " argument" : " arguments") + ", not " + std::to_string(args.size());
  }
  std::string declared;
  for (const host::MemberInfo* m : forms) {
    if (m->decl.params.size() == args.size()) declared += (declared.empty() ? "" : "; ") + m->decl.text;
  }
  return "no form of " + shown + " takes " + ArgumentKinds(args) + ": " + declared;
}

}  // namespace

Session* Session::current_ = nullptr;

Session::Session(std::ostream& out, std::ostream& err)
    : out_(out), err_(err), desktop_(MakeDesktopDriver()), builtins_(host_, *desktop_), previous_(current_) {
  current_ = this;
  SetEventReceiver(&Session::RaiseInCurrent);
  builtins_.NameWindowsWith([this](uint32_t window) { return VariableHolding(nullptr, window); });
}

Session::~Session() {
  Finish();
  current_ = previous_;
}

EventResult Session::RaiseInCurrent(uint32_t slot, const uint32_t* arguments) {
  if (current_ == nullptr) return EventResult{};
  // Nothing may unwind into the plug-in that raised the event.
  try {
    return current_->Raise(slot, arguments);
  } catch (...) {
    return EventResult{};
  }
}

const Value* Session::FindVariable(const std::string& name) const {
  const std::string key = Lower(name);
  for (auto scope = eventScopes_.rbegin(); scope != eventScopes_.rend(); ++scope) {
    auto it = scope->find(key);
    if (it != scope->end()) return &it->second;
  }
  auto it = variables_.find(key);
  return it == variables_.end() ? nullptr : &it->second;
}

void Session::Error(const std::string& reason) {
  out_ << "error: " << reason << "\n";
  out_.flush();
  failed_ = true;
}

void Session::ReportComplaints() {
  if (!host_.ledger().complaints().empty()) complained_ = true;
  for (const std::string& c : host_.ledger().complaints()) err_ << "warning: host: " << c << "\n";
  host_.ledger().ClearComplaints();
  err_.flush();
}

bool Session::Load(const std::string& path) {
  std::string error;
  std::string fault;
  host::LoadedPlugin* plugin = nullptr;
  const bool ran = RunCatchingFaults([&] { plugin = host_.Load(path, &error); }, fault);
  host_.TakeRaised();
  if (!ran) {
    Error(path + ": REALPluginMain faulted: " + fault);
  } else if (plugin == nullptr) {
    Error(error);
  } else {
    files_.push_back({FileLabel(path), plugin});
  }
  ReportComplaints();
  return ran && plugin != nullptr;
}

void Session::CheckRaised() {
  if (host_.RaisedCount() == 0) return;
  const std::vector<std::string> raised = host_.TakeRaised();
  throw PluginRaised{raised.front()};
}

template <class Op>
Value Session::OnHost(Op op, const std::string& what) {
  Value result;
  std::string fault;
  bool ran = false;
  try {
    ran = RunCatchingFaults([&] { result = op(); }, fault);
  } catch (const host::CallError& e) {
    throw StatementError(e.what());
  }
  if (!ran) {
    host_.TakeRaised();  // whatever it raised before it faulted does not matter now
    throw StatementError(what + " faulted: " + fault);
  }
  CheckRaised();
  return result;
}

Value Session::EvalUsed(const Expr& e) {
  Value v = Eval(e);
  if (v.IsVoid()) {
    const bool named = e.kind == Expr::Kind::Call || e.kind == Expr::Kind::Member || e.kind == Expr::Kind::Name;
    throw StatementError((named ? e.text : std::string("the expression")) + " has no value (a method without a result)");
  }
  return v;
}

Value Session::Argument(const Expr& e) {
  if (e.kind == Expr::Kind::Name) {
    if (const Value* v = FindVariable(e.text)) return Value::Lend(*v);
  }
  Value v = EvalUsed(e);
  if (v.str() == nullptr && v.obj() == nullptr) return v;  // nothing to hold
  held_.push_back(std::move(v));
  return Value::Lend(held_.back());
}

std::vector<Value> Session::EvalArgs(const Expr& e) {
  std::vector<Value> args;
  args.reserve(e.args.size());
  for (const Expr& a : e.args) args.push_back(Argument(a));
  return args;
}

void Session::ReleaseHeld(size_t keep) {
  while (held_.size() > keep) {
    Value v = std::move(held_.back());
    held_.pop_back();
    v = Value();  // may run a plug-in destructor
  }
}

Value Session::CallNamed(const std::string& name, const std::vector<Value>& args) {
  if (builtins_.Has(name)) return builtins_.Call(name, args);
  const std::vector<const host::MemberInfo*> all = host_.Overloads(nullptr, name);
  if (all.empty()) {
    if (variables_.count(Lower(name))) throw StatementError(name + " is a variable, not a method");
    throw StatementError("unknown method " + name);
  }
  if (host_.FindMethod(nullptr, name, args, false) == nullptr) throw StatementError(Mismatch(name, all, args, false));
  return OnHost([&] { return host_.Call(name, args); }, name);
}

Value Session::Member(const Expr& e) {
  Value self = Argument(e.operands[0]);
  if (self.obj() == nullptr) {
    throw StatementError("." + e.text + " on " + (self.IsNil() ? std::string("nil") : "a value of type " + KindName(self)));
  }
  const std::string shown = self.ClassName() + "." + e.text;
  if (!e.hasArgs && host_.FindProperty(self.obj(), e.text)) {
    return OnHost([&] { return host_.Get(self, e.text); }, shown);
  }
  const std::vector<Value> args = EvalArgs(e);
  const std::vector<const host::MemberInfo*> all = host_.Overloads(self.obj(), e.text);
  if (all.empty()) {
    throw StatementError(self.ClassName() + " has no " + (e.hasArgs ? "method " : "property or method ") + e.text);
  }
  if (host_.FindMethod(self.obj(), e.text, args, false) == nullptr) throw StatementError(Mismatch(shown, all, args, false));
  return OnHost([&] { return host_.CallMethod(self, e.text, args); }, shown);
}

Value Session::Arithmetic(const Expr& e) {
  if (e.kind == Expr::Kind::Negate) {
    Value v = EvalUsed(e.operands[0]);
    if (v.kind() == Value::Kind::Integer) return Value::Int(static_cast<int32_t>(0u - v.Bits()));
    if (v.kind() == Value::Kind::Double) return Value::Dbl(-v.AsDouble());
    throw StatementError("'-' negates an Integer or a Double, not " + KindName(v));
  }
  Value a = EvalUsed(e.operands[0]);
  Value b = EvalUsed(e.operands[1]);
  const char op = e.kind == Expr::Kind::Add ? '+' : '-';
  if (a.kind() != Value::Kind::Integer || b.kind() != Value::Kind::Integer) {
    throw StatementError(std::string("'") + op + "' takes two Integers, not " + KindName(a) + " and " + KindName(b));
  }
  // 32-bit wrap-around, so that an address can be offset past 2^31.
  const uint32_t r = op == '+' ? a.Bits() + b.Bits() : a.Bits() - b.Bits();
  return Value::Int(static_cast<int32_t>(r));
}

Value Session::Eval(const Expr& e) {
  switch (e.kind) {
    case Expr::Kind::Integer: return Value::Int(e.integer);
    case Expr::Kind::Double: return Value::Dbl(e.dbl);
    case Expr::Kind::String: return host_.NewString(e.text);
    case Expr::Kind::Boolean: return Value::Bool(e.boolean);
    case Expr::Kind::Nil: return Value::Nil();
    case Expr::Kind::Name: {
      if (const Value* v = FindVariable(e.text)) return *v;
      if (!builtins_.Has(e.text) && host_.Overloads(nullptr, e.text).empty()) {
        throw StatementError("unknown name " + e.text + " (neither a variable nor a method)");
      }
      return CallNamed(e.text, {});
    }
    case Expr::Kind::Call: return CallNamed(e.text, EvalArgs(e));
    case Expr::Kind::Member: return Member(e);
    case Expr::Kind::New: {
      if (host_.FindClass(e.text) == nullptr) throw StatementError("unknown class " + e.text);
      return OnHost([&] { return host_.New(e.text); }, "New " + e.text);
    }
    case Expr::Kind::Add:
    case Expr::Kind::Subtract:
    case Expr::Kind::Negate: return Arithmetic(e);
  }
  throw StatementError("cannot evaluate this expression");
}

void Session::CheckAssigned(const std::string& shown, const host::TypeRef& type, const Value& value) {
  if (!host_.AcceptsValue(type, value)) {
    throw StatementError("the value assigned to " + shown + " must be of type " + type.name + ", not " + KindName(value));
  }
}

void Session::Assign(const Statement& st) {
  const Expr& t = st.target;
  if (t.kind == Expr::Kind::Call) {
    if (builtins_.Has(t.text)) throw StatementError(t.text + " has no assignment form");
    const std::vector<Value> args = EvalArgs(t);
    const Value value = Argument(st.value);
    const std::vector<const host::MemberInfo*> all = host_.Overloads(nullptr, t.text);
    if (all.empty()) throw StatementError("unknown method " + t.text);
    const host::MemberInfo* m = host_.FindMethod(nullptr, t.text, args, true);
    if (m == nullptr) throw StatementError(Mismatch(t.text, all, args, true));
    CheckAssigned(t.text, m->decl.result, value);
    OnHost([&] { host_.Assign(t.text, args, value); return Value(); }, t.text);
    return;
  }
  Value self = Argument(t.operands[0]);
  if (self.obj() == nullptr) {
    throw StatementError("." + t.text + " on " + (self.IsNil() ? std::string("nil") : "a value of type " + KindName(self)));
  }
  const std::string shown = self.ClassName() + "." + t.text;
  if (const host::PropertyInfo* p = t.hasArgs ? nullptr : host_.FindProperty(self.obj(), t.text)) {
    const Value value = Argument(st.value);
    if (p->setter == 0) throw StatementError(shown + " is read-only");
    CheckAssigned(shown, p->type, value);
    OnHost([&] { host_.Set(self, t.text, value); return Value(); }, shown);
    return;
  }
  const std::vector<Value> args = EvalArgs(t);
  const Value value = Argument(st.value);
  const std::vector<const host::MemberInfo*> all = host_.Overloads(self.obj(), t.text);
  if (all.empty()) throw StatementError(self.ClassName() + " has no property or method " + t.text);
  const host::MemberInfo* m = host_.FindMethod(self.obj(), t.text, args, true);
  if (m == nullptr) throw StatementError(Mismatch(shown, all, args, true));
  CheckAssigned(shown, m->decl.result, value);
  OnHost([&] { host_.AssignMethod(self, t.text, args, value); return Value(); }, shown);
}

void Session::Execute(const Statement& st) {
  // What the statement prints, written only once the values it held are released, so
  // that a plug-in destructor that faults still leaves a single line for the statement.
  std::string text;
  bool error = false;
  try {
    switch (st.kind) {
      case Statement::Kind::Empty: break;
      case Statement::Kind::Expression: {
        const Value v = Eval(st.value);
        if (!v.IsVoid()) text = ValueText(v) + "\n";
        break;
      }
      case Statement::Kind::SetVariable: {
        Value v = EvalUsed(st.value);
        spellings_.emplace(Lower(st.variable), st.variable);
        Value& slot = variables_[Lower(st.variable)];
        Value old = std::move(slot);  // released after the map holds the new value
        slot = std::move(v);
        break;
      }
      case Statement::Kind::Assign: Assign(st); break;
      case Statement::Kind::Handle:
      case Statement::Kind::Unhandle: Handle(st); break;
    }
  } catch (const StatementError& e) {
    text = e.what();
    error = true;
  } catch (const PluginRaised& r) {
    text = "raised " + r.className + "\n";
  } catch (const host::CallError& e) {
    text = e.what();
    error = true;
  } catch (const std::bad_alloc&) {
    text = "out of memory";
    error = true;
  }
  ReleaseHeld();
  if (error) {
    Error(text);
  } else {
    out_ << text;
  }
}

void Session::Run(const std::string& line) {
  Statement st;
  std::string error;
  if (!ParseStatement(line, st, error)) {
    Error(error);
    return;
  }
  // Calls into plug-ins have guards of their own; this one catches a fault in what
  // runs outside them, such as a plug-in destructor when a value is released. The
  // values the statement held then stay unreleased, and the ledger says so at exit.
  std::string fault;
  if (!RunCatchingFaults([&] { Execute(st); }, fault)) Error("a plug-in faulted: " + fault);
  // Temporaries a fault left held: each is released in turn, and one whose release
  // faults too stays unreleased (the statement has its error line already).
  while (!held_.empty()) RunCatchingFaults([&] { ReleaseHeld(); }, fault);
  host_.TakeRaised();
  out_.flush();
  ReportComplaints();
}

void Session::RunLines(std::istream& in) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '\'') continue;
    Run(line);
  }
}

void Session::Finish() {
  if (finished_) return;
  finished_ = true;
  // One at a time, each out of the map before it is released: a plug-in destructor
  // that faults then leaves that value unreleased, and the rest are still released.
  while (!variables_.empty()) {
    Value v = std::move(variables_.begin()->second);
    variables_.erase(variables_.begin());
    std::string fault;
    if (!RunCatchingFaults([&] { v = Value(); }, fault)) {
      err_ << "warning: a plug-in faulted while a variable was released: " << fault << "\n";
      v.Release();
    }
  }
  std::string fault;
  if (!RunCatchingFaults([&] { builtins_.ReleaseWindowObjects(); }, fault)) {
    err_ << "warning: a plug-in faulted while a window's object was released: " << fault << "\n";
  }
  const std::vector<std::string> problems = host_.Audit();
  if (!problems.empty()) complained_ = true;
  for (const std::string& problem : problems) err_ << "warning: host: " << problem << "\n";
  err_.flush();
}

std::string FailureNote(const host::Host& host) {
  const host::FailureSwitch& f = host.failures();
  const std::string spec = "--fail " + f.Spec() + ": ";
  if (f.reached()) {
    const int later = f.failures() - 1;
    return spec + host::InfoOf(f.failed()).name + " failed, called from " + host.PlaceOf(f.caller()) +
           (later > 0 ? ", and " + std::to_string(later) + (later == 1 ? " call" : " calls") + " after it" : "");
  }
  const std::string calls = std::to_string(f.counted()) + (f.counted() == 1 ? " call" : " calls");
  return spec + "not reached: " + calls + " counted";
}

}  // namespace plughost
