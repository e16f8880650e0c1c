// What rtaccess.dll registers beyond its golden listing (which
// tests/frame/registrations_test.cpp holds it to): the object and address forms of one
// operation sharing one function, and what the host writes back into the Callback
// class record.
#include <algorithm>
#include <map>
#include <set>

#include "tests/rtaccess_runtime/rtaccess_test.h"
#include "tests/support/golden_listing.h"

namespace {

class RtaccessRegistrationTest : public RtaccessTest {};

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

// What the listing cannot show of the Callback record: the data offset and the event
// slot the host writes back into it, and the one function all its methods share.
TEST_F(RtaccessRegistrationTest, CallbackClassRecord) {
  const host::ClassInfo* cls = host.FindClass("Callback");
  ASSERT_NE(cls, nullptr);
  ASSERT_NE(cls->def, nullptr);
  const host::ClassDefRec& rec = *cls->def;
  EXPECT_EQ(rec.dataOffset, cls->dataOffset);  // written back by the host
  ASSERT_GT(rec.methodCount, 0u);
  for (uint32_t i = 0; i < rec.methodCount; ++i) {
    SCOPED_TRACE(rec.methods[i].declaration);
    EXPECT_EQ(rec.methods[i].function, rec.methods[0].function);
  }
  ASSERT_GT(rec.eventCount, 0u);
  for (uint32_t i = 0; i < rec.eventCount; ++i) EXPECT_NE(rec.events[i].eventSlot, 0u) << i;  // written back
}

}  // namespace
