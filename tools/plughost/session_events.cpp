// Event handlers of a plughost session: the On and Off statements, and what runs when
// a plug-in raises an event through a handler it was given.
//
// A handler belongs to an object or to a class. A plug-in asks for it with
// "GetEventInstance", and the host answers with the object's own handler, else its
// class's; each event has a function of its own (event_thunks.h), and when a plug-in
// calls it the handler is looked up again, so an object's handler attached after the
// plug-in asked still decides what is shown and answered.
#include <cstring>
#include <ostream>

#include "tools/plughost/fault_guard.h"
#include "tools/plughost/outcome.h"
#include "tools/plughost/session.h"
#include "tools/plughost/value_text.h"

namespace plughost {

using host::Value;

namespace {

// Class names of the events a class offers, for a message.
std::string EventNames(const host::ClassInfo* cls) {
  std::string names;
  for (const host::ClassInfo* c = cls; c; c = c->super) {
    for (const host::EventInfo& e : c->events) names += (names.empty() ? "" : ", ") + e.decl.name;
  }
  return names.empty() ? " (it has no events)" : " (its events: " + names + ")";
}

std::string LowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
  return s;
}

// The value a handler without an answer gives: False, 0, 0.0 or nil.
Value DefaultAnswer(const host::TypeRef& type) {
  switch (type.kind) {
    case host::TypeKind::Boolean: return Value::Bool(false);
    case host::TypeKind::Integer: return Value::Int(0);
    case host::TypeKind::Double: return Value::Dbl(0);
    default: return Value::Nil();
  }
}

}  // namespace

void Session::Handle(const Statement& st) {
  const bool on = st.kind == Statement::Kind::Handle;
  const Value* variable = FindVariable(st.source);
  host::ClassInfo* cls = nullptr;
  if (variable != nullptr) {
    if (variable->obj() == nullptr) {
      throw StatementError(st.source + " is " + (variable->IsNil() ? std::string("nil") : "a value of type " +
                                                 KindName(*variable)) + ", not an object with events");
    }
    cls = host_.ClassOf(variable->obj());
  } else {
    cls = host_.FindClass(st.source);
    if (cls == nullptr) throw StatementError("unknown name " + st.source + " (neither a variable nor a class)");
  }
  const host::EventInfo* event = host_.FindEvent(cls, st.event);
  if (event == nullptr) throw StatementError(cls->name + " has no event " + st.event + EventNames(cls));
  const host::TypeRef& result = event->decl.result;
  if (on && st.hasAnswer && result.kind == host::TypeKind::Void) {
    throw StatementError(event->decl.name + " has no result: there is nothing to Return");
  }
  const uintptr_t thunk = on ? EventThunk(event->slot, result.kind == host::TypeKind::Double) : 0;
  if (on && thunk == 0) throw StatementError("the loaded DLLs have more events than the runner has handlers for");
  Handler handler;
  handler.shows = st.shows;
  handler.hasAnswer = st.hasAnswer;
  handler.answer = st.value;
  if (variable != nullptr) {
    host_.SetEventHandler(*variable, event->decl.name, thunk);
    const std::pair<const host::ObjectRec*, uint32_t> key{variable->obj(), event->slot};
    if (on) {
      objectHandlers_[key] = std::move(handler);
    } else {
      objectHandlers_.erase(key);
    }
  } else {
    host_.SetClassEventHandler(cls, event->decl.name, thunk);
    const std::pair<const host::ClassInfo*, uint32_t> key{cls, event->slot};
    if (on) {
      classHandlers_[key] = std::move(handler);
    } else {
      classHandlers_.erase(key);
    }
  }
}

const Session::Handler* Session::HandlerFor(const host::ObjectRec* self, uint32_t slot) {
  // The host forgets an object's handlers when it is destroyed; ours count only while
  // the host still has one for the object.
  if (host_.OwnEventHandler(self, slot) != 0) {
    auto it = objectHandlers_.find({self, slot});
    if (it != objectHandlers_.end()) return &it->second;
  }
  for (const host::ClassInfo* c = host_.ClassOf(self); c; c = c->super) {
    auto it = classHandlers_.find({c, slot});
    if (it != classHandlers_.end()) return &it->second;
  }
  return nullptr;
}

std::string Session::VariableHolding(const host::ObjectRec* o, uint32_t bits) const {
  for (const auto& [key, held] : variables_) {
    const bool same = o != nullptr ? held.obj() == o : held.kind() == Value::Kind::Integer && held.Bits() == bits;
    if (!same) continue;
    auto spelling = spellings_.find(key);
    return spelling == spellings_.end() ? key : spelling->second;
  }
  return "";
}

std::string Session::ShownObject(const host::ObjectRec* o) {
  const std::string name = o ? VariableHolding(o, 0) : "";
  if (!name.empty()) return name;
  if (o == nullptr) return "nil";
  const host::ClassInfo* cls = host_.ClassOf(o);
  return "<" + (cls ? cls->name : std::string("?")) + ">";
}

std::string Session::Shown(const Value& v) {
  if (v.obj() != nullptr) return ShownObject(v.obj());
  if (v.kind() == Value::Kind::Integer && v.Bits() != 0 && desktop_->IsWindow(v.Bits())) {
    const std::string name = VariableHolding(nullptr, v.Bits());
    if (!name.empty()) return name;
  }
  return ValueText(v);
}

EventResult Session::Raise(uint32_t slot, const uint32_t* arguments) {
  const host::ClassInfo* cls = nullptr;
  const host::EventInfo* event = host_.EventOfSlot(slot, &cls);
  if (event == nullptr) return EventResult{};
  auto* self = reinterpret_cast<host::ObjectRec*>(arguments[0]);
  const Handler* handler = HandlerFor(self, slot);
  const host::TypeRef& result = event->decl.result;

  // The arguments, as the handler's variables. They are lent by the plug-in: a String
  // or object that the ledger does not know as live is shown as nil.
  std::map<std::string, Value> scope;
  std::string line = "event " + ShownObject(self) + "." + event->decl.name + "(";
  size_t at = 1;
  for (size_t i = 0; i < event->decl.params.size(); ++i) {
    const host::TypeRef& type = event->decl.params[i].type;
    Value v;
    if (at >= kMaxEventSlots || (type.kind == host::TypeKind::Double && at + 1 >= kMaxEventSlots)) break;
    const uint32_t word = arguments[at++];
    switch (type.kind) {
      case host::TypeKind::Integer: v = Value::Int(static_cast<int32_t>(word)); break;
      case host::TypeKind::Boolean: v = Value::Bool((word & 0xFF) != 0); break;
      case host::TypeKind::Double: {
        const uint32_t halves[2] = {word, arguments[at++]};
        double d;
        std::memcpy(&d, halves, sizeof d);
        v = Value::Dbl(d);
        break;
      }
      case host::TypeKind::String: {
        auto* s = reinterpret_cast<host::StringRec*>(word);
        v = s && host_.ledger().Check(s, host::Ledger::Kind::String, "an event's argument") ? Value::LendString(host_, s)
                                                                                          : Value::Nil();
        break;
      }
      default: {
        auto* o = reinterpret_cast<host::ObjectRec*>(word);
        v = o && host_.ledger().Check(o, host::Ledger::Kind::Object, "an event's argument") ? Value::LendObject(host_, o)
                                                                                          : Value::Nil();
        break;
      }
    }
    line += (i ? ", " : "") + Shown(v);
    scope[LowerCase(event->decl.params[i].name)] = std::move(v);
  }
  line += ")";

  Value answer = DefaultAnswer(result);
  std::string shows, error;
  if (handler == nullptr) {
    line += " with no handler";
  } else {
    eventScopes_.push_back(std::move(scope));
    builtins_.LockKeyboard(true);
    // The handler's temporaries go when it returns, as user code's do.
    const size_t held = held_.size();
    try {
      for (const Expr& e : handler->shows) shows += (shows.empty() ? "" : ", ") + Shown(EvalUsed(e));
      if (handler->hasAnswer) {
        Value a = EvalUsed(handler->answer);
        if (!host_.AcceptsValue(result, a)) {
          throw StatementError("the answer to " + event->decl.name + " must be " + result.name + ", not " + KindName(a));
        }
        answer = std::move(a);
      }
    } catch (const StatementError& e) {
      error = e.what();
    } catch (const PluginRaised& r) {
      error = "the handler's expressions raised " + r.className;
    } catch (const host::CallError& e) {
      error = e.what();
    } catch (const std::bad_alloc&) {
      error = "out of memory";
    }
    std::string fault;
    if (!RunCatchingFaults([&] { ReleaseHeld(held); }, fault)) error = "a plug-in faulted: " + fault;
    builtins_.LockKeyboard(eventScopes_.size() > 1);
    eventScopes_.pop_back();
    if (!error.empty()) answer = DefaultAnswer(result);
  }
  if (!shows.empty()) line += ": " + shows;
  if (result.kind != host::TypeKind::Void) line += " -> " + Shown(answer);
  out_ << line << "\n";
  if (!error.empty()) Error(error);
  out_.flush();

  // The answer as the plug-in reads it; a String or object carries a reference for it.
  EventResult r;
  switch (result.kind) {
    case host::TypeKind::Boolean: r.eax = answer.AsBool() ? 1 : 0; break;
    case host::TypeKind::Integer: r.eax = answer.Bits(); break;
    case host::TypeKind::Double:
      r.st0 = answer.kind() == Value::Kind::Double ? answer.AsDouble() : static_cast<double>(answer.AsInt());
      break;
    case host::TypeKind::String:
      if (answer.str()) host_.LockString(answer.str(), "an event's answer");
      r.eax = answer.str() ? answer.Bits() : 0;
      break;
    case host::TypeKind::Object:
      if (answer.obj()) host_.LockObject(answer.obj(), "an event's answer");
      r.eax = answer.obj() ? answer.Bits() : 0;
      break;
    default: break;
  }
  return r;
}

}  // namespace plughost
