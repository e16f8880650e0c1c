#include "tests/rtaccess_runtime/rtaccess_test.h"

#include <algorithm>

host::Value RtaccessTest::AddrArg(const host::Value& v) {
  const void* p = v.str() ? static_cast<const void*>(v.str()) : static_cast<const void*>(v.obj());
  return host::Value::Int(AddrOf(p));
}

uint8_t* RtaccessTest::Data(const host::Value& block) { return Block(block)->data; }

std::map<std::string, int> RtaccessTest::CallsSince(const std::map<std::string, int>& before) const {
  std::map<std::string, int> out;
  for (const auto& [name, count] : host.entryCalls()) {
    auto it = before.find(name);
    const int delta = count - (it == before.end() ? 0 : it->second);
    if (delta != 0) out[name] = delta;
  }
  return out;
}

int RtaccessTest::TimesAsked(const std::string& name) const {
  const auto& log = host.resolverLog();
  return static_cast<int>(std::count(log.begin(), log.end(), name));
}

int32_t ExpectedCount(host::Host& h, const void* p) {
  const host::Ledger::Entry* e = h.ledger().Find(p);
  return e && e->live ? e->expectedCount : -1;
}
