// The stand-in host's own strictness: the ledger catches misuse of references, guard
// pages catch stray reads, and calls into a DLL see the machine state Windows gives.
#include <set>

#include "tests/support/host_test.h"

using host::Value;

namespace {

bool Mentions(const std::vector<std::string>& problems, const std::string& text) {
  for (const std::string& p : problems) {
    if (p.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(LedgerTest, CatchesMisuse) {
  host::Host h;
  Value s = h.NewString("abc");
  host::StringRec* raw = s.str();
  s = Value();  // the last reference goes: freed
  h.UnlockString(raw);
  EXPECT_TRUE(Mentions(h.Audit(), "used after it was freed"));

  h.LockObject(reinterpret_cast<host::ObjectRec*>(0x1234));
  EXPECT_TRUE(Mentions(h.Audit(), "REALLockObject: 0x00001234 is not a object of the host"));
  h.LockString(nullptr);
  EXPECT_TRUE(Mentions(h.Audit(), "REALLockString: nil is not a string of the host"));

  Value leaked = h.NewInstance("Picture");
  auto* picture = reinterpret_cast<host::ObjectRec*>(leaked.Release());
  EXPECT_TRUE(Mentions(h.Audit(), "leaked object Picture"));
  h.UnlockObject(picture);

  Value block = h.NewMemoryBlock(4);
  block.obj()->refCount += 1;
  EXPECT_TRUE(Mentions(h.Audit(), "changed behind the host's back"));
  block.obj()->refCount -= 1;
  block = Value();
  EXPECT_TRUE(h.Audit().empty());
}

TEST(LedgerTest, ValuesBalanceTheirReferences) {
  host::Host h;
  {
    Value a = h.NewString("x");
    Value b = a;
    EXPECT_EQ(a.str()->refCount, 2);
    Value c = std::move(b);
    EXPECT_EQ(a.str()->refCount, 2);
  }
  EXPECT_EQ(h.ledger().LiveCount(host::Ledger::Kind::String), 0u);
  EXPECT_TRUE(h.Audit().empty());
}

// A lent value holds no reference, moved or not; a copy of it holds one of its own.
TEST(LedgerTest, LentValuesHoldNoReference) {
  host::Host h;
  Value owner = h.NewInstance("Picture");
  host::ObjectRec* o = owner.obj();
  {
    Value lent = Value::Lend(owner);
    EXPECT_EQ(lent.obj(), o);
    EXPECT_EQ(lent.ClassName(), "Picture");
    EXPECT_EQ(o->refCount, 1);
    Value moved = std::move(lent);
    EXPECT_EQ(o->refCount, 1);
    Value copy = moved;
    EXPECT_EQ(o->refCount, 2);
    Value assigned;
    assigned = moved;
    EXPECT_EQ(o->refCount, 3);
    moved = Value::Int(1);  // dropping a lent value leaves the count alone
  }
  EXPECT_EQ(o->refCount, 1);
  owner = Value();
  EXPECT_EQ(h.ledger().LiveCount(host::Ledger::Kind::Object), 0u);
  EXPECT_TRUE(h.Audit().empty());
}

TEST(LedgerDeathTest, GuardPagesStopReadsPastTheEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  host::Host h;
  Value s = h.NewString("abc");
  Value block = h.NewMemoryBlock(8);
  const volatile uint8_t* text = s.str()->buffer;
  const volatile uint8_t* data = reinterpret_cast<host::MemoryBlockRec*>(block.obj())->data;
  EXPECT_EQ(text[4], 0);  // the NUL after the text is the buffer's last byte
  EXPECT_EQ(data[7], 0);
  EXPECT_DEATH((void)text[5], "");
  EXPECT_DEATH((void)data[8], "");
}

class AbiTest : public HostTest {
 protected:
  void SetUp() override { LoadTestDll("abi_probe"); }
};

TEST_F(AbiTest, CallsSeeWindowsMachineState) {
  EXPECT_EQ(host.Call("FpuControlWord", {}).AsInt(), 0x27F);
  EXPECT_DOUBLE_EQ(host.Call("Scale", {Value::Dbl(1.5), Int(3)}).AsDouble(), 4.5);
  EXPECT_DOUBLE_EQ(host.Call("Scale", {Int(2), Int(-3)}).AsDouble(), -6.0);  // Integer widened
  EXPECT_EQ(host.Call("BoolBits", {Value::BoolBits(0x100)}).AsInt(), 0x100);  // the whole slot arrives
}

// Windows promises only 4-byte alignment; the host uses every offset it allows, so a
// DLL function that relies on more faults in the tests.
TEST_F(AbiTest, CallsRotateTheStackAlignment) {
  std::set<int32_t> seen;
  for (int i = 0; i < 4; ++i) seen.insert(host.Call("StackOffset", {}).AsInt());
  EXPECT_EQ(seen, (std::set<int32_t>{0, 4, 8, 12}));
}

TEST_F(AbiTest, CodeAssumingAlignedStackFaults) {
  EXPECT_DEATH(
      {
        for (int i = 0; i < 4; ++i) host.Call("SpillsAsIfAligned", {});
      },
      "");
}

}  // namespace
