// The frame inside a real DLL: entry lookup and caching, the null rule, ClassData,
// events, exceptions, string readers and MemoryBlock wrapping.
#include <algorithm>
#include <cstring>

#include "tests/support/host_test.h"

using host::EntryMode;
using host::Value;

namespace {

int TimesAsked(const host::Host& h, const std::string& name) {
  const auto& log = h.resolverLog();
  return static_cast<int>(std::count(log.begin(), log.end(), name));
}

class FrameTest : public HostTest {};

TEST_F(FrameTest, RegistersVersionThenRecordsInOrder) {
  host::LoadedPlugin& p = LoadTestDll("frame_probe");
  EXPECT_EQ(p.announcedVersion, 5);
  EXPECT_EQ(host.resolverLog().front(), "RegisterPluginVersion");
  EXPECT_EQ(GlobalDeclarations(host),
            (std::vector<std::string>{"ProbeEcho(s as String) as String", "ProbeLength(s as String) as Integer",
                                      "ProbeCached(entry as String) as Integer",
                                      "ProbeSetLength(s as String, length as Integer)",
                                      "ProbeWrap(address as Integer, size as Integer) as MemoryBlock",
                                      "ProbeRaise(nil as Integer) as Integer"}));
  ASSERT_EQ(host.registrations().size(), 7u);
  EXPECT_EQ(host.registrations().back().kind, host::Registration::Kind::Class);
  EXPECT_EQ(host.registrations().back().name, "ProbeThing");
}

TEST_F(FrameTest, FoundEntryIsLookedUpOnce) {
  LoadTestDll("frame_probe");
  host.ClearResolverLog();
  EXPECT_EQ(host.Call("ProbeCached", {Str("REALBuildString")}).AsInt(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(host.Call("ProbeEcho", {Str("abc")}).Text(), "abc");
  EXPECT_EQ(TimesAsked(host, "REALBuildString"), 1);
  EXPECT_EQ(host.Call("ProbeCached", {Str("REALBuildString")}).AsInt(), 1);
  EXPECT_EQ(host.entryCalls().at("REALBuildString"), 3);
}

TEST_F(FrameTest, MissingEntryYieldsNilAndIsAskedAgain) {
  host.SetEntryMode("REALBuildString", EntryMode::Missing);
  LoadTestDll("frame_probe");
  host.ClearResolverLog();
  EXPECT_TRUE(host.Call("ProbeEcho", {Str("abc")}).IsNil());
  EXPECT_TRUE(host.Call("ProbeEcho", {Str("abc")}).IsNil());
  EXPECT_EQ(TimesAsked(host, "REALBuildString"), 2);
  EXPECT_EQ(host.Call("ProbeCached", {Str("REALBuildString")}).AsInt(), 0);
}

TEST_F(FrameTest, EntryAnsweredOnSecondRequest) {
  host.SetEntryMode("REALBuildString", EntryMode::SecondRequest);
  LoadTestDll("frame_probe");
  host.ClearResolverLog();
  EXPECT_TRUE(host.Call("ProbeEcho", {Str("abc")}).IsNil());
  EXPECT_EQ(host.Call("ProbeEcho", {Str("abc")}).Text(), "abc");
  EXPECT_EQ(host.Call("ProbeEcho", {Str("xyz")}).Text(), "xyz");
  EXPECT_EQ(TimesAsked(host, "REALBuildString"), 2);
}

TEST_F(FrameTest, MissingRegistrationEntriesAreSkipped) {
  struct Case {
    const char* missing;
    size_t registrations;
    int32_t version;
  };
  const Case cases[] = {
      {"RegisterPluginVersion", 7, -1},
      {"PluginRegisterMethod", 1, 5},
      {"PluginRegisterClass", 6, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    host::Host h;
    h.SetEntryMode(c.missing, EntryMode::Missing);
    host::LoadedPlugin& p = h.LoadOrThrow(std::string(PLUG_TEST_DLL_DIR) + "/frame_probe.dll");
    EXPECT_EQ(h.registrations().size(), c.registrations);
    EXPECT_EQ(p.announcedVersion, c.version);
    EXPECT_EQ(TimesAsked(h, c.missing), std::string(c.missing) == "RegisterPluginVersion" ? 1 : 7 - int(c.registrations));
    EXPECT_TRUE(h.Audit().empty());
  }
}

TEST_F(FrameTest, NilStringReadsAsEmpty) {
  LoadTestDll("frame_probe");
  EXPECT_EQ(host.Call("ProbeLength", {Value::Nil()}).AsInt(), 0);
  Value echoed = host.Call("ProbeEcho", {Value::Nil()});
  EXPECT_FALSE(echoed.IsNil());
  EXPECT_EQ(echoed.Text(), "");
  EXPECT_EQ(host.Call("ProbeLength", {Str(std::string(300, 'x'))}).AsInt(), 300);
}

TEST_F(FrameTest, SetLengthKeepsLengthByteAndNul) {
  LoadTestDll("frame_probe");
  Value s = host.NewString("hello", 400);
  const struct {
    int32_t length;
    uint8_t lengthByte;
  } cases[] = {{300, 255}, {255, 255}, {256, 255}, {5, 5}, {0, 0}, {398, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    s.str()->buffer[c.length + 1] = 'z';
    host.Call("ProbeSetLength", {s, Int(c.length)});
    EXPECT_EQ(s.str()->length, c.length);
    EXPECT_EQ(s.str()->buffer[0], c.lengthByte);
    EXPECT_EQ(s.str()->buffer[c.length + 1], 0);
    EXPECT_EQ(s.str()->capacity, 400);
  }
}

TEST_F(FrameTest, ClassDataFollowsHostWrittenOffset) {
  for (uint32_t pad : {0u, 8u, 20u}) {
    SCOPED_TRACE(pad);
    host::Host::Options options;
    options.pluginDataPad = pad;
    host::Host h(options);
    h.LoadOrThrow(std::string(PLUG_TEST_DLL_DIR) + "/frame_probe.dll");
    host::ClassInfo* cls = h.FindClass("ProbeThing");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->def->dataOffset, 24 + pad);
    {
      Value thing = h.New("ProbeThing");
      int32_t magic;
      std::memcpy(&magic, reinterpret_cast<uint8_t*>(thing.obj()) + 24 + pad, 4);
      EXPECT_EQ(magic, 0x51ab1e);
      EXPECT_EQ(h.Get(thing, "Magic").AsInt(), 0x51ab1e);
      // PluginNewInstance runs no constructor: the data stays zero.
      Value bare = h.NewInstance("ProbeThing");
      EXPECT_EQ(h.Get(bare, "Magic").AsInt(), 0);
    }
    EXPECT_TRUE(h.Audit().empty());
  }
}

int32_t gPingedWith = 0;
const host::ObjectRec* gPingedOn = nullptr;
int32_t PingHandler(host::ObjectRec* self, int32_t x) {
  gPingedOn = self;
  gPingedWith = x;
  return x * 2;
}

TEST_F(FrameTest, EventHandlerFoundThroughHostWrittenSlot) {
  LoadTestDll("frame_probe");
  Value a = host.New("ProbeThing");
  Value b = host.New("ProbeThing");
  EXPECT_NE(host.FindClass("ProbeThing")->def->events[0].eventSlot, 0u);
  EXPECT_EQ(host.CallMethod(a, "Ping", {Int(5)}).AsInt(), -1);  // no handler: not handled
  host.SetEventHandler(a, "Pinged", reinterpret_cast<uintptr_t>(&PingHandler));
  EXPECT_EQ(host.CallMethod(a, "Ping", {Int(21)}).AsInt(), 42);
  EXPECT_EQ(gPingedOn, a.obj());
  EXPECT_EQ(gPingedWith, 21);
  EXPECT_EQ(host.CallMethod(b, "Ping", {Int(1)}).AsInt(), -1);
  EXPECT_EQ(host.Get(a, "Pings").AsInt(), 2);
}

TEST_F(FrameTest, RaisesExceptionByClassName) {
  LoadTestDll("frame_probe");
  EXPECT_EQ(host.Call("ProbeRaise", {Int(0)}).AsInt(), 0);
  EXPECT_EQ(host.TakeRaised(), std::vector<std::string>{"OutOfBoundsException"});
  host.Call("ProbeRaise", {Int(1)});
  EXPECT_EQ(host.TakeRaised(), std::vector<std::string>{"NilObjectException"});
}

// A host that cannot make the exception object is not asked to raise nil: nothing is
// raised, and the method's neutral result is all user code sees. The next raise works.
TEST_F(FrameTest, NothingIsRaisedWhenTheExceptionCannotBeMade) {
  LoadTestDll("frame_probe");
  host.failures().Arm(host::FailingCall::PluginNewInstance, 1);
  EXPECT_EQ(host.Call("ProbeRaise", {Int(0)}).AsInt(), 0);
  EXPECT_TRUE(host.failures().reached());
  EXPECT_EQ(host.RaisedCount(), 0u);
  EXPECT_EQ(host.entryCalls().count("RuntimeRaiseException"), 0u);
  host.Call("ProbeRaise", {Int(1)});
  EXPECT_EQ(host.TakeRaised(), std::vector<std::string>{"NilObjectException"});
}

TEST_F(FrameTest, WrapsMemoryWithoutOwningIt) {
  LoadTestDll("frame_probe");
  static uint8_t bytes[16];
  Value mb = host.Call("ProbeWrap", {Int(static_cast<int32_t>(reinterpret_cast<uintptr_t>(bytes))), Int(16)});
  ASSERT_EQ(mb.ClassName(), "MemoryBlock");
  auto* rec = reinterpret_cast<host::MemoryBlockRec*>(mb.obj());
  EXPECT_EQ(rec->size, 16);
  EXPECT_EQ(rec->data, bytes);
  EXPECT_EQ(rec->ownsData, 0);
}

TEST_F(FrameTest, WrapWithoutPluginNewInstanceYieldsNil) {
  host.SetEntryMode("PluginNewInstance", EntryMode::Missing);
  LoadTestDll("frame_probe");
  EXPECT_TRUE(host.Call("ProbeWrap", {Int(0x1000), Int(4)}).IsNil());
}

}  // namespace
