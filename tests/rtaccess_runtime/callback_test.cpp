// The Callback class is inert: Address reads 0 whatever is assigned, Func0..Func7
// return 0, Sub0..Sub7 return, Action never runs, and no member touches the instance
// or calls the host.
#include <climits>
#include <cstring>

#include "tests/rtaccess_runtime/rtaccess_test.h"

namespace {

using host::Value;

// Counts entries into ActionHandler; the test resets it first and requires 0 at the end, so any
// run of the Action event shows.
int gActionCalls = 0;
int32_t ActionHandler(host::ObjectRec*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  ++gActionCalls;
  return 1;
}

class CallbackTest : public RtaccessTest {
 protected:
  // Copies the whole instance, header included, over the size its class record gives, so bytes
  // before and after the calls can be compared.
  std::vector<uint8_t> InstanceBytes(const Value& v) {
    const int32_t size = host.ClassOf(v.obj())->rec->instanceSize;
    const auto* p = reinterpret_cast<const uint8_t*>(v.obj());
    return std::vector<uint8_t>(p, p + size);
  }
};

TEST_F(CallbackTest, EveryMemberIsInert) {
  gActionCalls = 0;
  // A constructed object and a bare instance both run, so the members must stay inert either way.
  for (bool constructed : {true, false}) {
    SCOPED_TRACE(constructed ? "New" : "instance without constructor");
    Value cb = constructed ? host.New("Callback") : host.NewInstance("Callback");
    host.SetEventHandler(cb, "Action", reinterpret_cast<uintptr_t>(&ActionHandler));
    const std::vector<uint8_t> before = InstanceBytes(cb);
    const auto calls = host.entryCalls();

    EXPECT_EQ(host.Get(cb, "Address").AsInt(), 0);
    for (int32_t v : {0, 1, -1, INT_MAX, INT_MIN}) {
      host.Set(cb, "Address", Int(v));
      EXPECT_EQ(host.Get(cb, "Address").AsInt(), 0) << "after assigning " << v;
    }
    std::vector<Value> args;
    // args grows by one each round, so FuncN and SubN receive N arguments: Func2 gets 1 and 2.
    for (int arity = 0; arity <= 7; ++arity) {
      SCOPED_TRACE(arity);
      const std::string n = std::to_string(arity);
      Value r = host.CallMethod(cb, "Func" + n, args);
      EXPECT_EQ(r.kind(), Value::Kind::Integer);
      EXPECT_EQ(r.AsInt(), 0);
      EXPECT_TRUE(host.CallMethod(cb, "Sub" + n, args).IsVoid());
      args.push_back(Int(arity + 1));
    }

    // The calls must leave every instance byte as it was and call no host entry.
    EXPECT_EQ(InstanceBytes(cb), before);
    EXPECT_TRUE(CallsSince(calls).empty());
    EXPECT_EQ(ExpectedCount(host, cb.obj()), 1);
  }
  EXPECT_EQ(gActionCalls, 0);
}

}  // namespace
