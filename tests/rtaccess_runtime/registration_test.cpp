// What rtaccess.dll registers: the Callback class first, then (after any class
// extensions) its 61 global methods in order, with their exact declarations, and the
// object and address forms of one operation sharing one function.
#include <algorithm>
#include <map>
#include <set>

#include "tests/rtaccess_runtime/rtaccess_test.h"

namespace {

using host::Registration;

const std::vector<std::string> kGlobalDeclarations = {
    "ObjectToAddr(x as object) as integer",
    "StringToAddr(x as string) as integer",
    "AddrToObject(x as integer) as object",
    "AddrToString(x as integer) as string",
    "LockObject(x as object)",
    "LockString(x as string)",
    "LockObjectAddr(x as integer)",
    "LockStringAddr(x as integer)",
    "UnlockObject(x as object)",
    "UnlockString(x as string)",
    "UnlockObjectAddr(x as integer)",
    "UnlockStringAddr(x as integer)",
    "ObjectRefCount(x as object) as integer",
    "StringRefCount(x as string) as integer",
    "AddrRefCount(x as integer) as integer",
    "CastToWindow(x as object) as Window",
    "MemReadLong(address as integer) as integer",
    "MemReadUByte(address as integer) as integer",
    "MemReadUShort(address as integer) as integer",
    "MemReadSByte(address as integer) as integer",
    "MemReadSShort(address as integer) as integer",
    "MemReadPString(address as integer) as string",
    "MemReadCString(address as integer) as string",
    "MemReadData(address as integer, len as integer) as string",
    "MemWriteLong(address as integer, value as integer)",
    "MemWriteByte(address as integer, value as integer)",
    "MemWriteShort(address as integer, value as integer)",
    "MemWritePString(address as integer, value as string)",
    "MemWriteCString(address as integer, value as string)",
    "MemWriteData(address as integer, len as integer, value as string)",
    "StringAlloc(x as integer) as string",
    "StringCopy(x as string) as string",
    "StringMaxLength(s as string) as integer",
    "StringSetLength(s as string, length as integer)",
    "StringToPtr(x as string) as MemoryBlock",
    "StringToCStr(x as string) as integer",
    "StringAddrToCStr(x as integer) as integer",
    "StringToPStr(x as string) as integer",
    "StringAddrToPStr(x as integer) as integer",
    "AddrToPtr(address as integer) as MemoryBlock",
    "PtrToAddr(x as MemoryBlock) as integer",
    "ObjectClass(x as object) as integer",
    "ObjectAddrClass(x as integer) as integer",
    "ClassSuper(x as integer) as integer",
    "ClassName(x as integer) as string",
    "ClassPath(x as integer) as string",
    "NextObject(x as object) as object",
    "NextObjectAddr(x as integer) as integer",
    "PrevObject(x as object) as object",
    "PrevObjectAddr(x as integer) as integer",
    "ClassSize(x as integer) as integer",
    "ObjectSize(x as object) as integer",
    "ObjectAddrSize(x as integer) as integer",
    "ObjectData(x as object) as MemoryBlock",
    "ObjectAddrData(x as integer) as MemoryBlock",
    "ObjectSelf(x as object) as Window",
    "ObjectAddrSelf(x as integer) as integer",
    "RuntimeResolver(x as string) as integer",
    "MakeDataExecutable(addr as integer, length as integer)",
    "GetCurrentRTOC() as integer",
    "GetStackPointer() as integer",
};

const std::vector<std::string> kCallbackMethods = {
    "Func0() As Integer",
    "Func1(p1 As Integer) As Integer",
    "Func2(p1 As Integer, p2 As Integer) As Integer",
    "Func3(p1 As Integer, p2 As Integer, p3 As Integer) As Integer",
    "Func4(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer) As Integer",
    "Func5(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer, p5 As Integer) As Integer",
    "Func6(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer, p5 As Integer, p6 As Integer) As Integer",
    "Func7(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer, p5 As Integer, p6 As Integer, p7 As Integer) "
    "As Integer",
    "Sub0()",
    "Sub1(p1 As Integer)",
    "Sub2(p1 As Integer, p2 As Integer)",
    "Sub3(p1 As Integer, p2 As Integer, p3 As Integer)",
    "Sub4(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer)",
    "Sub5(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer, p5 As Integer)",
    "Sub6(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer, p5 As Integer, p6 As Integer)",
    "Sub7(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer, p5 As Integer, p6 As Integer, p7 As Integer)",
};

class RtaccessRegistrationTest : public RtaccessTest {};

TEST_F(RtaccessRegistrationTest, CallbackClassFirstThenGlobalMethodsInOrder) {
  EXPECT_EQ(host.plugins().front()->announcedVersion, 5);
  const auto& regs = host.registrations();
  ASSERT_FALSE(regs.empty());
  EXPECT_EQ(regs.front().kind, Registration::Kind::Class);
  EXPECT_EQ(regs.front().name, "Callback");
  // Classes and extensions all come before the first global method.
  bool methodsBegun = false;
  for (const Registration& r : regs) {
    if (r.kind == Registration::Kind::Method) methodsBegun = true;
    else EXPECT_FALSE(methodsBegun) << r.name << " registered after a global method";
  }
  EXPECT_EQ(GlobalDeclarations(host), kGlobalDeclarations);
  for (const host::MemberInfo& m : host.globalMethods()) {
    EXPECT_EQ(m.setter, 0u) << m.decl.text;
    EXPECT_NE(m.function, 0u) << m.decl.text;
  }
}

// Exactly the object and address forms of one operation share a function.
TEST_F(RtaccessRegistrationTest, SharedFunctionsAreExactlyTheNamedGroups) {
  const std::vector<std::set<std::string>> shared = {
      {"ObjectToAddr", "StringToAddr"},
      {"AddrToObject", "CastToWindow"},
      {"LockObject", "LockObjectAddr"},
      {"LockString", "LockStringAddr"},
      {"UnlockObject", "UnlockObjectAddr"},
      {"UnlockString", "UnlockStringAddr"},
      {"ObjectRefCount", "StringRefCount", "AddrRefCount"},
      {"StringToCStr", "StringAddrToCStr"},
      {"StringToPStr", "StringAddrToPStr"},
      {"ObjectClass", "ObjectAddrClass"},
      {"ObjectSize", "ObjectAddrSize"},
      {"ObjectData", "ObjectAddrData"},
  };
  std::map<uint32_t, std::set<std::string>> byFunction;
  for (const host::MemberInfo& m : host.globalMethods()) byFunction[m.function].insert(m.decl.name);
  size_t groups = 0;
  for (const auto& [function, names] : byFunction) {
    if (names.size() == 1) continue;
    ++groups;
    EXPECT_NE(std::find(shared.begin(), shared.end(), names), shared.end())
        << "unexpected sharing: " << testing::PrintToString(names);
  }
  EXPECT_EQ(groups, shared.size());
  EXPECT_EQ(byFunction.size(), 61u - 13u);  // 12 groups fold 25 declarations into 12 functions
}

TEST_F(RtaccessRegistrationTest, CallbackClassRecord) {
  const host::ClassInfo* cls = host.registrations().front().cls;
  ASSERT_NE(cls, nullptr);
  const host::ClassDefRec& rec = *cls->def;
  EXPECT_EQ(rec.version, 5);
  EXPECT_STREQ(rec.name, "Callback");
  EXPECT_EQ(rec.dataSize, 4u);
  EXPECT_EQ(rec.dataOffset, cls->dataOffset);  // written back by the host
  EXPECT_NE(rec.constructor, 0u);
  EXPECT_EQ(rec.destructor, 0u);

  ASSERT_EQ(rec.propertyCount, 1u);
  const host::PropertyRec& address = rec.properties[0];
  EXPECT_STREQ(address.name, "Address");
  EXPECT_STREQ(address.type, "Integer");
  EXPECT_EQ(address.flags, 0u);
  EXPECT_NE(address.getter, 0u);
  EXPECT_NE(address.setter, 0u);

  ASSERT_EQ(rec.methodCount, kCallbackMethods.size());
  for (uint32_t i = 0; i < rec.methodCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rec.methods[i].declaration, kCallbackMethods[i]);
    EXPECT_EQ(rec.methods[i].function, rec.methods[0].function);
    EXPECT_EQ(rec.methods[i].setter, 0u);
  }
  EXPECT_EQ(cls->methods.size(), kCallbackMethods.size());  // every declaration accepted

  ASSERT_EQ(rec.eventCount, 1u);
  EXPECT_STREQ(rec.events[0].declaration,
               "Action(p1 as integer, p2 as integer, p3 as integer, p4 as integer, p5 as integer, "
               "p6 as integer, p7 as integer) as integer");
  EXPECT_NE(rec.events[0].eventSlot, 0u);  // written back by the host
}

}  // namespace
