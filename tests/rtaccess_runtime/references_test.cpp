// References as Integers, locking by hand and reference counts. Counts are read from
// the objects and checked against the ledger; every lock a case takes is dropped by
// the case's own unlock, so the audit after each test finds no leak.
#include "tests/rtaccess_runtime/rtaccess_test.h"

namespace {

using host::Value;

class ReferencesTest : public RtaccessTest {
 protected:
  void SetUp() override {
    RtaccessTest::SetUp();
    object = host.NewInstance("FolderItem");
    string = Str("some text");
  }
  void TearDown() override {
    object = Value();
    string = Value();
    RtaccessTest::TearDown();
  }
  // The argument for a method's object or string form, or its address form.
  Value Arg(const Value& v, bool addressForm) { return addressForm ? AddrArg(v) : v; }

  Value object, string;
};

TEST_F(ReferencesTest, AddressesAreTheReferencesThemselves) {
  EXPECT_EQ(host.Call("ObjectToAddr", {object}).AsInt(), AddrOf(object.obj()));
  EXPECT_EQ(host.Call("StringToAddr", {string}).AsInt(), AddrOf(string.str()));
  EXPECT_EQ(host.Call("ObjectToAddr", {Nil()}).AsInt(), 0);
  EXPECT_EQ(host.Call("StringToAddr", {Nil()}).AsInt(), 0);
}

// Each lock form paired with each unlock form: the count goes up by one and back.
TEST_F(ReferencesTest, LockAndUnlockEveryForm) {
  struct Kind {
    const char* lock;
    const char* unlock;
    Value* value;
  };
  Kind kinds[] = {{"LockObject", "UnlockObject", &object}, {"LockString", "UnlockString", &string}};
  for (Kind& k : kinds) {
    const Value& v = *k.value;
    const int32_t* count = v.str() ? &v.str()->refCount : &v.obj()->refCount;
    const void* p = v.str() ? static_cast<const void*>(v.str()) : static_cast<const void*>(v.obj());
    for (bool lockByAddr : {false, true}) {
      for (bool unlockByAddr : {false, true}) {
        const std::string lock = std::string(k.lock) + (lockByAddr ? "Addr" : "");
        const std::string unlock = std::string(k.unlock) + (unlockByAddr ? "Addr" : "");
        SCOPED_TRACE(lock + " then " + unlock);
        const int32_t before = *count;
        host.Call(lock, {Arg(v, lockByAddr)});
        EXPECT_EQ(*count, before + 1);
        EXPECT_EQ(ExpectedCount(host, p), before + 1);
        host.Call(unlock, {Arg(v, unlockByAddr)});
        EXPECT_EQ(*count, before);
        EXPECT_EQ(ExpectedCount(host, p), before);
      }
    }
  }
}

// ObjectToAddr then AddrToObject gives the same object with one more reference, which
// the result carries; UnlockObjectAddr balances a second one taken the same way.
TEST_F(ReferencesTest, AddressBackToReference) {
  const int32_t before = object.obj()->refCount;
  const Value addr = host.Call("ObjectToAddr", {object});
  {
    Value again = host.Call("AddrToObject", {addr});
    EXPECT_EQ(again.obj(), object.obj());
    EXPECT_EQ(object.obj()->refCount, before + 1);
  }
  EXPECT_EQ(object.obj()->refCount, before);
  host.Call("AddrToObject", {addr}).Release();  // keep the reference, as user code may
  EXPECT_EQ(object.obj()->refCount, before + 1);
  host.Call("UnlockObjectAddr", {addr});
  EXPECT_EQ(object.obj()->refCount, before);

  const int32_t stringBefore = string.str()->refCount;
  {
    Value again = host.Call("AddrToString", {AddrArg(string)});
    EXPECT_EQ(again.str(), string.str());
    EXPECT_EQ(string.str()->refCount, stringBefore + 1);
  }
  EXPECT_EQ(string.str()->refCount, stringBefore);
}

TEST_F(ReferencesTest, CastToWindowReturnsTheSameObjectWithAReference) {
  const int32_t before = object.obj()->refCount;
  Value w = host.Call("CastToWindow", {object});
  EXPECT_EQ(w.obj(), object.obj());
  EXPECT_EQ(w.ClassName(), "FolderItem");  // no check, no conversion
  EXPECT_EQ(object.obj()->refCount, before + 1);
}

// The three count readers agree with each other, the object and the ledger. The
// arguments are built once, so the references they hold are counted in every call.
TEST_F(ReferencesTest, CountsAgree) {
  const Value extra1 = object, extra2 = object, extraString = string;
  struct Case {
    const char* method;
    const char* addressMethod;
    const Value* of;
    const int32_t* count;
  };
  const Case cases[] = {
      {"ObjectRefCount", "AddrRefCount", &object, &object.obj()->refCount},
      {"StringRefCount", "AddrRefCount", &string, &string.str()->refCount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    const std::vector<Value> arg = {*c.of};
    const std::vector<Value> addr = {AddrArg(*c.of)};
    const void* p = c.of->str() ? static_cast<const void*>(c.of->str()) : static_cast<const void*>(c.of->obj());
    EXPECT_EQ(*c.count, c.of->str() ? 3 : 4);
    EXPECT_EQ(host.Call(c.method, arg).AsInt(), *c.count);
    EXPECT_EQ(host.Call(c.addressMethod, addr).AsInt(), *c.count);
    EXPECT_EQ(ExpectedCount(host, p), *c.count);
  }
}

}  // namespace
