// The two extension records rtaccess.dll hands the host after the Callback class and
// before its global methods: RGBSurface with four read-only properties and twelve
// methods (the two RGBData getters assignable), then Window with one property.
#include "tests/rtaccess_surfaces/surface_fixture.h"

namespace {

using host::Registration;

TEST_F(SurfaceTest, ExtensionsComeBetweenCallbackAndGlobalMethods) {
  const auto& regs = host.registrations();
  ASSERT_GE(regs.size(), 4u);
  EXPECT_EQ(regs[0].kind, Registration::Kind::Class);
  EXPECT_EQ(regs[0].name, "Callback");
  EXPECT_EQ(regs[1].kind, Registration::Kind::Extension);
  EXPECT_EQ(regs[1].name, "RGBSurface");
  EXPECT_EQ(regs[2].kind, Registration::Kind::Extension);
  EXPECT_EQ(regs[2].name, "Window");
  for (size_t i = 3; i < regs.size(); ++i) EXPECT_EQ(regs[i].kind, Registration::Kind::Method) << regs[i].name;
  EXPECT_EQ(regs.size(), 3u + 61u);
}

TEST_F(SurfaceTest, SurfaceExtensionRecord) {
  const host::ClassDefRec* rec = static_cast<const host::ClassDefRec*>(host.registrations()[1].record);
  EXPECT_EQ(rec->version, 5);
  EXPECT_STREQ(rec->name, "RGBSurface");
  EXPECT_EQ(rec->reserved8 | rec->dataSize | rec->dataOffset | rec->constructor | rec->destructor, 0u);
  EXPECT_EQ(rec->events, nullptr);
  EXPECT_EQ(rec->eventCount, 0u);
  EXPECT_EQ(rec->reserved52 | rec->reserved56 | rec->reserved60 | rec->reserved64 | rec->reserved68, 0u);

  const struct {
    const char* name;
    const char* type;
  } properties[] = {{"Depth", "Integer"}, {"Width", "Integer"}, {"Height", "Integer"}, {"Pict", "Picture"}};
  ASSERT_EQ(rec->propertyCount, 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    const host::PropertyRec& p = rec->properties[i];
    SCOPED_TRACE(properties[i].name);
    EXPECT_EQ(p.reserved0, 0u);
    EXPECT_STREQ(p.name, properties[i].name);
    EXPECT_STREQ(p.type, properties[i].type);
    EXPECT_EQ(p.flags, 2u);
    EXPECT_NE(p.getter, 0u);
    EXPECT_EQ(p.setter, 0u);
    EXPECT_EQ(p.reserved[0] | p.reserved[1] | p.reserved[2] | p.reserved[3], 0u);
  }

  const struct {
    const char* declaration;
    bool assignable;
  } methods[] = {
      {"RGBData() as string", true},
      {"RGBData(left as integer, top as integer, width as integer, height as integer) as string", true},
      {"RGBDataToMemory(mb as MemoryBlock, offset as integer)", false},
      {"RGBDataToMemory(left as integer, top as integer, width as integer, height as integer, mb as MemoryBlock, "
       "offset as integer)",
       false},
      {"RGBDataFromMemory(mb as MemoryBlock, offset as integer)", false},
      {"RGBDataFromMemory(left as integer, top as integer, width as integer, height as integer, mb as MemoryBlock, "
       "offset as integer)",
       false},
      {"CopyPixels(dest as RGBSurface, x as integer, y as integer)", false},
      {"CopyPixels(left as integer, top as integer, width as integer, height as integer, dest as RGBSurface, "
       "x as integer, y as integer)",
       false},
      {"CopyPixelsOp(dest as RGBSurface, x as integer, y as integer, op as integer)", false},
      {"CopyPixelsOp(left as integer, top as integer, width as integer, height as integer, dest as RGBSurface, "
       "x as integer, y as integer, op as integer)",
       false},
      {"Clear(white as boolean)", false},
      {"Clear(left as integer, top as integer, width as integer, height as integer, white as boolean)", false},
  };
  ASSERT_EQ(rec->methodCount, 12u);
  for (uint32_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(rec->methods[i].declaration, methods[i].declaration);
    EXPECT_NE(rec->methods[i].function, 0u);
    EXPECT_EQ(rec->methods[i].setter != 0, methods[i].assignable);
  }
  // Every member accepted by the host.
  const host::Registration& reg = host.registrations()[1];
  EXPECT_EQ(reg.propertyCount, 4u);
  EXPECT_EQ(reg.methodCount, 12u);
}

TEST_F(SurfaceTest, WindowExtensionRecordAndItsNilSurface) {
  const host::ClassDefRec* rec = static_cast<const host::ClassDefRec*>(host.registrations()[2].record);
  EXPECT_EQ(rec->version, 5);
  EXPECT_STREQ(rec->name, "Window");
  EXPECT_EQ(rec->methods, nullptr);
  EXPECT_EQ(rec->methodCount, 0u);
  ASSERT_EQ(rec->propertyCount, 1u);
  const host::PropertyRec& p = rec->properties[0];
  EXPECT_STREQ(p.name, "RGBSurface");
  EXPECT_STREQ(p.type, "RGBSurface");
  EXPECT_EQ(p.flags, 2u);
  EXPECT_EQ(p.setter, 0u);

  for (int i = 0; i < 2; ++i) {
    host::Value window = host.NewInstance("Window");
    EXPECT_TRUE(host.Get(window, "RGBSurface").IsNil());
  }
}

}  // namespace
