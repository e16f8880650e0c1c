// What rtaccess.dll registers: exactly what its golden listing states (every
// declaration, name, type and the order: the Callback class, the extensions, the
// global methods), all classes and extensions before the first global method, the
// interface version it announces, the Callback class record, and the object and
// address forms of one operation sharing one function.
#include <algorithm>
#include <map>
#include <set>

#include "tests/rtaccess_runtime/rtaccess_test.h"
#include "tests/support/listed_registration.h"

namespace {

using golden::Member;
using host::Registration;

class RtaccessRegistrationTest : public RtaccessTest {};

TEST_F(RtaccessRegistrationTest, RegistersAsListedClassesBeforeGlobalMethods) {
  EXPECT_EQ(host.plugins().front()->announcedVersion, 5);
  ExpectRegisteredAsListed(host, "rtaccess");
  // Classes and extensions all come before the first global method.
  bool methodsBegun = false;
  for (const Registration& r : host.registrations()) {
    if (r.kind == Registration::Kind::Method) methodsBegun = true;
    else EXPECT_FALSE(methodsBegun) << r.name << " registered after a global method";
  }
  for (const host::MemberInfo& m : host.globalMethods()) EXPECT_NE(m.function, 0u) << m.decl.text;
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
  // Every other global method has a function of its own.
  size_t folded = 0;
  for (const std::set<std::string>& names : shared) folded += names.size() - 1;
  EXPECT_EQ(byFunction.size(), golden::ReadListing("rtaccess").GlobalDeclarations().size() - folded);
}

// What the listing cannot show of the Callback record: its version, data and
// constructor, flags and getters, the one function all its methods share and the
// event slot the host writes back.
TEST_F(RtaccessRegistrationTest, CallbackClassRecord) {
  const golden::Listing listing = golden::ReadListing("rtaccess");
  const golden::Record* listed = listing.Find("Callback");
  ASSERT_NE(listed, nullptr);
  const host::ClassInfo* cls = host.FindClass("Callback");
  ASSERT_NE(cls, nullptr);
  ASSERT_NE(cls->def, nullptr);
  const host::ClassDefRec& rec = *cls->def;
  EXPECT_EQ(rec.version, 5);
  EXPECT_STREQ(rec.name, "Callback");
  EXPECT_EQ(rec.dataSize, 4u);
  EXPECT_EQ(rec.dataOffset, cls->dataOffset);  // written back by the host
  EXPECT_NE(rec.constructor, 0u);
  EXPECT_EQ(rec.destructor, 0u);

  ASSERT_EQ(rec.propertyCount, listed->Of(Member::Kind::Property).size());
  for (uint32_t i = 0; i < rec.propertyCount; ++i) {
    const host::PropertyRec& p = rec.properties[i];
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.flags, 0u);
    EXPECT_NE(p.getter, 0u);
  }

  ASSERT_EQ(rec.methodCount, listed->Of(Member::Kind::Method).size());
  ASSERT_GT(rec.methodCount, 0u);
  for (uint32_t i = 0; i < rec.methodCount; ++i) {
    SCOPED_TRACE(rec.methods[i].declaration);
    EXPECT_EQ(rec.methods[i].function, rec.methods[0].function);
  }
  EXPECT_EQ(cls->methods.size(), rec.methodCount);  // every declaration accepted

  ASSERT_EQ(rec.eventCount, listed->Of(Member::Kind::Event).size());
  for (uint32_t i = 0; i < rec.eventCount; ++i) EXPECT_NE(rec.events[i].eventSlot, 0u) << i;  // written back
}

}  // namespace
