#include "host/ledger.h"

#include <cstdint>
#include <cstdio>

namespace host {

namespace {
// Written out here rather than with "%p", whose form each C library chooses, so that
// both runners word a complaint alike.
std::string Describe(const void* p) {
  if (p == nullptr) return "nil";
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
  return buf;
}
}  // namespace

void Ledger::Add(const void* p, Kind kind, std::string label, bool permanent) {
  Entry e;
  e.kind = kind;
  e.label = std::move(label);
  e.permanent = permanent;
  entries_[p] = e;
}

Ledger::Entry* Ledger::Find(const void* p) {
  auto it = entries_.find(p);
  return it == entries_.end() ? nullptr : &it->second;
}

Ledger::Entry* Ledger::Check(const void* p, Kind kind, const char* use) {
  const char* what = kind == Kind::String ? "string" : "object";
  Entry* e = Find(p);
  if (e == nullptr) {
    Complain(std::string(use) + ": " + Describe(p) + " is not a " + what + " of the host");
    return nullptr;
  }
  if (e->kind != kind) {
    Complain(std::string(use) + ": " + Describe(p) + " (" + e->label + ") is not a " + what);
    return nullptr;
  }
  if (!e->live) {
    Complain(std::string(use) + ": " + what + " " + Describe(p) + " (" + e->label + ") used after it was freed");
    return nullptr;
  }
  return e;
}

void Ledger::MarkFreed(const void* p) {
  if (Entry* e = Find(p)) e->live = false;
}

std::vector<std::pair<const void*, Ledger::Entry>> Ledger::Live() const {
  std::vector<std::pair<const void*, Entry>> out;
  for (const auto& [p, e] : entries_) {
    if (e.live && !e.permanent) out.emplace_back(p, e);
  }
  return out;
}

size_t Ledger::LiveCount(Kind kind) const {
  size_t n = 0;
  for (const auto& [p, e] : entries_) n += e.live && !e.permanent && e.kind == kind;
  return n;
}

}  // namespace host
