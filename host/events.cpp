// Events plug-ins raise through the host's handlers, exceptions they raise, and the
// audit of everything left wrong.
#include "host/host.h"

namespace host {

// ---------------------------------------------------------------- events and exceptions

const EventInfo* Host::FindEvent(const ClassInfo* cls, const std::string& event) const {
  for (const ClassInfo* c = cls; c; c = c->super) {
    for (const EventInfo& e : c->events) {
      if (SameName(e.decl.name, event)) return &e;
    }
  }
  return nullptr;
}

const EventInfo* Host::EventOfSlot(uint32_t slot, const ClassInfo** cls) const {
  for (const auto& c : classes_) {
    for (const EventInfo& e : c->events) {
      if (e.slot != slot) continue;
      if (cls) *cls = c.get();
      return &e;
    }
  }
  return nullptr;
}

void Host::SetEventHandler(const Value& instance, const std::string& event, uintptr_t handler) {
  ClassInfo* cls = ClassOf(instance.obj());
  const EventInfo* e = FindEvent(cls, event);
  if (e == nullptr) throw CallError("no event " + event + " in class " + (cls ? cls->name : std::string("?")));
  if (handler) {
    eventHandlers_[{instance.obj(), e->slot}] = handler;
  } else {
    eventHandlers_.erase({instance.obj(), e->slot});
  }
}

void Host::SetClassEventHandler(ClassInfo* cls, const std::string& event, uintptr_t handler) {
  const EventInfo* e = FindEvent(cls, event);
  if (e == nullptr) throw CallError("no event " + event + " in class " + (cls ? cls->name : std::string("?")));
  if (handler) {
    classEventHandlers_[{cls, e->slot}] = handler;
  } else {
    classEventHandlers_.erase({cls, e->slot});
  }
}

uintptr_t Host::OwnEventHandler(const ObjectRec* instance, uint32_t slot) const {
  auto it = eventHandlers_.find({instance, slot});
  return it == eventHandlers_.end() ? 0 : it->second;
}

uintptr_t Host::EventHandler(const ObjectRec* instance, uint32_t slot) {
  auto it = eventHandlers_.find({instance, slot});
  if (it != eventHandlers_.end()) return it->second;
  for (const ClassInfo* c = ClassOf(instance); c; c = c->super) {
    auto byClass = classEventHandlers_.find({c, slot});
    if (byClass != classEventHandlers_.end()) return byClass->second;
  }
  return 0;
}

void Host::RecordRaise(ObjectRec* exception) { raised_.push_back(exception); }

std::vector<std::string> Host::TakeRaised() {
  std::vector<std::string> names;
  std::vector<ObjectRec*> raised;
  raised.swap(raised_);
  for (ObjectRec* o : raised) {
    ClassInfo* c = ClassOf(o);
    names.push_back(o == nullptr ? "(nil)" : c ? c->name : "(unknown class)");
    // The raise passed the plug-in's reference to the host, which drops it now.
    if (o) UnlockObject(o, "exception handling");
  }
  return names;
}

std::vector<std::string> Host::Audit() {
  std::vector<std::string> problems = ledger_.complaints();
  ledger_.ClearComplaints();
  for (const std::string& name : TakeRaised()) problems.push_back("exception " + name + " raised and not examined");
  for (const auto& [p, e] : ledger_.Live()) {
    const int32_t count = e.kind == Ledger::Kind::String ? static_cast<const StringRec*>(p)->refCount
                                                         : static_cast<const ObjectRec*>(p)->refCount;
    if (count != e.expectedCount) {
      problems.push_back("reference count of " + e.label + " changed behind the host's back: " +
                         std::to_string(count) + " instead of " + std::to_string(e.expectedCount));
    }
    problems.push_back(std::string(e.kind == Ledger::Kind::String ? "leaked string " : "leaked object ") + e.label +
                       " with " + std::to_string(count) + " reference(s)");
  }
  for (const std::string& p : ledger_.complaints()) problems.push_back(p);
  ledger_.ClearComplaints();
  return problems;
}

}  // namespace host
