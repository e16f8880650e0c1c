// The two extension records rtaccess.dll hands the host after the Callback class and
// before its global methods, RGBSurface and Window: their members exactly as the golden
// listing states them (names, types, declarations, which are assignable, the order),
// and what the listing cannot show: record versions, reserved and unused fields left
// zero, the flags of their read-only properties, getters and functions present, and
// every member accepted by the host.
#include "tests/rtaccess_surfaces/surface_fixture.h"
#include "tests/support/listed_registration.h"

namespace {

using golden::Member;
using host::Registration;

TEST_F(SurfaceTest, RegistersAsListed) { ExpectRegisteredAsListed(host, "rtaccess"); }

TEST_F(SurfaceTest, SurfaceExtensionRecord) {
  const golden::Listing listing = golden::ReadListing("rtaccess");
  const golden::Record* listed = listing.Find("RGBSurface");
  ASSERT_NE(listed, nullptr);
  const Registration* reg = ClassRegistration(host, "RGBSurface");
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(reg->kind, Registration::Kind::Extension);
  const host::ClassDefRec* rec = &ClassRecord(*reg);
  EXPECT_EQ(rec->version, 5);
  EXPECT_STREQ(rec->name, "RGBSurface");
  EXPECT_EQ(rec->reserved8 | rec->dataSize | rec->dataOffset | rec->constructor | rec->destructor, 0u);
  EXPECT_EQ(rec->events, nullptr);
  EXPECT_EQ(rec->eventCount, 0u);
  EXPECT_EQ(rec->reserved52 | rec->reserved56 | rec->reserved60 | rec->reserved64 | rec->reserved68, 0u);

  ASSERT_EQ(rec->propertyCount, listed->Of(Member::Kind::Property).size());
  ASSERT_GT(rec->propertyCount, 0u);
  for (uint32_t i = 0; i < rec->propertyCount; ++i) {
    const host::PropertyRec& p = rec->properties[i];
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.reserved0, 0u);
    EXPECT_EQ(p.flags, 2u);
    EXPECT_NE(p.getter, 0u);
    EXPECT_EQ(p.reserved[0] | p.reserved[1] | p.reserved[2] | p.reserved[3], 0u);
  }

  ASSERT_EQ(rec->methodCount, listed->Of(Member::Kind::Method).size());
  ASSERT_GT(rec->methodCount, 0u);
  for (uint32_t i = 0; i < rec->methodCount; ++i) {
    SCOPED_TRACE(rec->methods[i].declaration);
    EXPECT_NE(rec->methods[i].function, 0u);
  }
  // Every member accepted by the host.
  EXPECT_EQ(reg->propertyCount, rec->propertyCount);
  EXPECT_EQ(reg->methodCount, rec->methodCount);
}

TEST_F(SurfaceTest, WindowExtensionRecordAndItsNilSurface) {
  const golden::Listing listing = golden::ReadListing("rtaccess");
  const golden::Record* listed = listing.Find("Window");
  ASSERT_NE(listed, nullptr);
  const Registration* reg = ClassRegistration(host, "Window");
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(reg->kind, Registration::Kind::Extension);
  const host::ClassDefRec* rec = &ClassRecord(*reg);
  EXPECT_EQ(rec->version, 5);
  EXPECT_STREQ(rec->name, "Window");
  EXPECT_EQ(rec->methods, nullptr);
  EXPECT_EQ(rec->methodCount, 0u);
  ASSERT_EQ(rec->propertyCount, listed->Of(Member::Kind::Property).size());
  ASSERT_GT(rec->propertyCount, 0u);
  for (uint32_t i = 0; i < rec->propertyCount; ++i) {
    SCOPED_TRACE(rec->properties[i].name);
    EXPECT_EQ(rec->properties[i].flags, 2u);
  }

  for (int i = 0; i < 2; ++i) {
    host::Value window = host.NewInstance("Window");
    EXPECT_TRUE(host.Get(window, "RGBSurface").IsNil());
  }
}

}  // namespace
