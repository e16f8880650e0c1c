// Nil and 0 arguments: the methods that look through their argument answer 0 or nil
// without reading address 0 or calling the host; the lock and unlock entries receive
// nil exactly as given. And a host that lacks an entry: string results become nil
// without a fault, and the entry is asked for again on the next call.
#include <cstring>

#include "tests/rtaccess_runtime/rtaccess_test.h"

namespace {

using host::EntryMode;
using host::Value;

// Stand-ins for the lock entries that record what they receive.
std::vector<std::pair<std::string, uint32_t>> gReceived;
void RecordLockObject(uint32_t x) { gReceived.emplace_back("REALLockObject", x); }
void RecordUnlockObject(uint32_t x) { gReceived.emplace_back("REALUnlockObject", x); }
void RecordLockString(uint32_t x) { gReceived.emplace_back("REALLockString", x); }
void RecordUnlockString(uint32_t x) { gReceived.emplace_back("REALUnlockString", x); }

class NilRulesTest : public RtaccessTest {};

TEST_F(NilRulesTest, NilAndZeroGiveZeroOrNilWithoutHostCalls) {
  struct Case {
    const char* method;
    Value arg;
    Value::Kind result;  // Integer: 0; String or Object: nil
  };
  const Case cases[] = {
      {"ObjectToAddr", Nil(), Value::Kind::Integer},    {"StringToAddr", Nil(), Value::Kind::Integer},
      {"ObjectRefCount", Nil(), Value::Kind::Integer},  {"StringRefCount", Nil(), Value::Kind::Integer},
      {"AddrRefCount", Int(0), Value::Kind::Integer},   {"PtrToAddr", Nil(), Value::Kind::Integer},
      {"StringMaxLength", Nil(), Value::Kind::Integer}, {"ObjectClass", Nil(), Value::Kind::Integer},
      {"ObjectAddrClass", Int(0), Value::Kind::Integer}, {"ClassSuper", Int(0), Value::Kind::Integer},
      {"ClassName", Int(0), Value::Kind::String},       {"NextObject", Nil(), Value::Kind::Object},
      {"NextObjectAddr", Int(0), Value::Kind::Integer}, {"PrevObject", Nil(), Value::Kind::Object},
      {"PrevObjectAddr", Int(0), Value::Kind::Integer}, {"ClassSize", Int(0), Value::Kind::Integer},
      {"ObjectSize", Nil(), Value::Kind::Integer},      {"ObjectAddrSize", Int(0), Value::Kind::Integer},
      {"ObjectData", Nil(), Value::Kind::Object},       {"ObjectAddrData", Int(0), Value::Kind::Object},
      {"ObjectSelf", Nil(), Value::Kind::Object},       {"ObjectAddrSelf", Int(0), Value::Kind::Integer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    const auto calls = host.entryCalls();
    Value r = host.Call(c.method, {c.arg});
    if (c.result == Value::Kind::Integer) {
      EXPECT_EQ(r.kind(), Value::Kind::Integer);
      EXPECT_EQ(r.AsInt(), 0);
    } else {
      EXPECT_TRUE(r.IsNil());
    }
    EXPECT_TRUE(CallsSince(calls).empty());
  }
}

// An object whose header has no class record has no size and no fields to show.
TEST_F(NilRulesTest, ObjectWithoutClassRecord) {
  Value o = host.NewInstance("FolderItem");
  host::ClassRec* cls = o.obj()->objectClass;
  o.obj()->objectClass = nullptr;
  const auto calls = host.entryCalls();
  EXPECT_EQ(host.Call("ObjectClass", {o}).AsInt(), 0);
  EXPECT_EQ(host.Call("ObjectSize", {o}).AsInt(), 0);
  EXPECT_EQ(host.Call("ObjectAddrSize", {AddrArg(o)}).AsInt(), 0);
  EXPECT_TRUE(host.Call("ObjectData", {o}).IsNil());
  EXPECT_TRUE(host.Call("ObjectAddrData", {AddrArg(o)}).IsNil());
  EXPECT_TRUE(CallsSince(calls).empty());
  o.obj()->objectClass = cls;
}

class LockEntriesTest : public RtaccessTest {
 protected:
  void SetUp() override {
    host.OverrideEntry("REALLockObject", reinterpret_cast<uintptr_t>(&RecordLockObject));
    host.OverrideEntry("REALUnlockObject", reinterpret_cast<uintptr_t>(&RecordUnlockObject));
    host.OverrideEntry("REALLockString", reinterpret_cast<uintptr_t>(&RecordLockString));
    host.OverrideEntry("REALUnlockString", reinterpret_cast<uintptr_t>(&RecordUnlockString));
    RtaccessTest::SetUp();
    gReceived.clear();
  }
};

// Every lock and unlock form hands the host x as received, nil and 0 included, and the
// forms that return x return it unchanged.
TEST_F(LockEntriesTest, NilIsPassedOnAsReceived) {
  struct Case {
    const char* method;
    Value arg;
    const char* entry;
  };
  const Case cases[] = {
      {"LockObject", Nil(), "REALLockObject"},       {"LockObjectAddr", Int(0), "REALLockObject"},
      {"UnlockObject", Nil(), "REALUnlockObject"},   {"UnlockObjectAddr", Int(0), "REALUnlockObject"},
      {"LockString", Nil(), "REALLockString"},       {"LockStringAddr", Int(0), "REALLockString"},
      {"UnlockString", Nil(), "REALUnlockString"},   {"UnlockStringAddr", Int(0), "REALUnlockString"},
      {"AddrToObject", Int(0), "REALLockObject"},    {"CastToWindow", Nil(), "REALLockObject"},
      {"AddrToString", Int(0), "REALLockString"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    gReceived.clear();
    Value r = host.Call(c.method, {c.arg});
    EXPECT_TRUE(r.IsVoid() || r.IsNil());
    EXPECT_EQ(gReceived, (std::vector<std::pair<std::string, uint32_t>>{{c.entry, 0u}}));
  }
  // Any other Integer goes on unchanged as well: the address forms check nothing.
  gReceived.clear();
  host.Call("LockObjectAddr", {Int(-4)});
  host.Call("UnlockStringAddr", {Int(0x1234)});
  EXPECT_EQ(gReceived, (std::vector<std::pair<std::string, uint32_t>>{{"REALLockObject", 0xFFFFFFFCu},
                                                                      {"REALUnlockString", 0x1234u}}));
}

class MissingEntryTest : public RtaccessTest {
 protected:
  void SetUp() override {}  // each test sets the host up before loading
};

// Without "REALBuildString" every method that builds a string returns nil, makes no
// other host call, and asks for the entry again next time.
TEST_F(MissingEntryTest, NoBuildStringMeansNilStringsAskedForAgain) {
  host.SetEntryMode("REALBuildString", EntryMode::Missing);
  LoadDist("rtaccess");
  Value block = host.NewMemoryBlock(16);
  std::memcpy(Data(block), "\3abc", 5);
  host::ClassInfo* cls = host.DefineClass("Leaf", host.FindClass("Object"), 24);
  struct Case {
    const char* method;
    std::vector<Value> args;
  };
  const Case cases[] = {
      {"MemReadPString", {Int(AddrOf(Data(block)))}},
      {"MemReadCString", {Int(AddrOf(Data(block) + 1))}},
      {"MemReadData", {Int(AddrOf(Data(block))), Int(4)}},
      {"StringAlloc", {Int(8)}},
      {"StringCopy", {Str("abc")}},
      {"StringCopy", {Nil()}},
      {"ClassPath", {Int(AddrOf(cls->rec))}},
      {"ClassPath", {Int(0)}},
  };
  host.ClearResolverLog();
  int asked = 0;
  for (const Case& c : cases) {
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(testing::Message() << c.method << " round " << round);
      const auto calls = host.entryCalls();
      EXPECT_TRUE(host.Call(c.method, c.args).IsNil());
      EXPECT_TRUE(CallsSince(calls).empty());
      EXPECT_EQ(TimesAsked("REALBuildString"), ++asked);
    }
  }
  // Methods that hand out existing strings do not need it.
  Value name = host.Call("ClassName", {Int(AddrOf(cls->rec))});
  EXPECT_EQ(name.Text(), "Leaf");
}

// Without the C and length-prefixed entries the forms return 0; without
// "PluginNewInstance" no MemoryBlock is made and nothing is written through nil.
TEST_F(MissingEntryTest, OtherEntriesMissing) {
  for (const char* name : {"StringGetCString", "StringGetPString", "PluginNewInstance"}) {
    host.SetEntryMode(name, EntryMode::Missing);
  }
  LoadDist("rtaccess");
  Value s = Str("abc");
  for (const char* method : {"StringToCStr", "StringToPStr"}) EXPECT_EQ(host.Call(method, {s}).AsInt(), 0);
  for (const char* method : {"StringAddrToCStr", "StringAddrToPStr"}) {
    EXPECT_EQ(host.Call(method, {AddrArg(s)}).AsInt(), 0);
  }
  EXPECT_TRUE(host.Call("AddrToPtr", {AddrArg(s)}).IsNil());
  EXPECT_TRUE(host.Call("StringToPtr", {s}).IsNil());
  EXPECT_TRUE(host.Call("ObjectData", {host.NewInstance("FolderItem")}).IsNil());
  EXPECT_TRUE(host.entryCalls().count("StringGetCString") == 0);
}

}  // namespace
