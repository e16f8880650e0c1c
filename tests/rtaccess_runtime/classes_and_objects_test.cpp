// Classes and objects seen through their records: class chains and paths (including
// an empty name, a class without a name string and paths far longer than 512 bytes),
// names, sizes, the host's live-object list, object fields as a MemoryBlock and the
// reference in each header.
#include <algorithm>
#include <cstring>

#include "tests/rtaccess_runtime/rtaccess_test.h"

namespace {

using host::ClassInfo;
using host::Value;

class IntrospectionTest : public RtaccessTest {
 protected:
  // A chain of host classes, root first; a null name gives a class record without a
  // name string. Returns the last (most derived) class.
  ClassInfo* Chain(const std::vector<const char*>& names) {
    ClassInfo* super = nullptr;
    for (const char* name : names) {
      super = host.DefineClass(name ? name : "unnamed", super, 24 + 8);
      if (name == nullptr) super->rec->className = nullptr;
    }
    return super;
  }
  Value ClassArg(const ClassInfo* c) { return Int(AddrOf(c ? c->rec : nullptr)); }
  std::string Path(const ClassInfo* c) { return host.Call("ClassPath", {ClassArg(c)}).Text(); }
};

TEST_F(IntrospectionTest, ClassPaths) {
  const std::string n200(200, 'n'), m300(300, 'm'), k600(600, 'k');
  struct Case {
    std::vector<const char*> chain;
    std::string path;
  };
  const Case cases[] = {
      {{"A", "B", "C"}, "A:B:C"},
      {{"A"}, "A"},
      {{"A", "", "C"}, "A::C"},
      {{"", "B"}, ":B"},
      {{"A", ""}, "A:"},
      {{""}, ""},
      {{"A", nullptr, "C"}, "A:C"},
      {{nullptr, "B"}, "B"},
      {{"A", nullptr}, "A"},
      {{nullptr}, ""},
      {{n200.c_str(), m300.c_str(), "Leaf"}, n200 + ":" + m300 + ":Leaf"},  // 506 bytes
      {{n200.c_str(), m300.c_str(), "Leaf!!"}, n200 + ":" + m300 + ":Leaf!!"},  // 508
      {{k600.c_str()}, k600},
      {{"Root", k600.c_str(), n200.c_str()}, "Root:" + k600 + ":" + n200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chain.size() << " classes, path of " << c.path.size());
    Value path = host.Call("ClassPath", {ClassArg(Chain(c.chain))});
    ASSERT_NE(path.str(), nullptr);
    EXPECT_EQ(path.Text(), c.path);
    EXPECT_EQ(path.str()->length, static_cast<int32_t>(c.path.size()));
    EXPECT_EQ(path.str()->buffer[0], std::min<size_t>(c.path.size(), 255));
    EXPECT_EQ(path.str()->buffer[c.path.size() + 1], 0);
    EXPECT_EQ(path.str()->refCount, 1);
  }
  EXPECT_EQ(host.Call("ClassPath", {Int(0)}).Text(), "");
}

// A long chain whose path is many times the old 512-byte limit.
TEST_F(IntrospectionTest, LongChainPath) {
  std::vector<std::string> names;
  std::string expected;
  for (int i = 0; i < 60; ++i) {
    names.push_back("Class" + std::to_string(i) + std::string(i % 7 * 5, '_'));
    expected += (i ? ":" : "") + names.back();
  }
  std::vector<const char*> chain;
  for (const std::string& n : names) chain.push_back(n.c_str());
  ASSERT_GT(expected.size(), 1024u);
  EXPECT_EQ(Path(Chain(chain)), expected);
}

TEST_F(IntrospectionTest, ClassRecords) {
  ClassInfo* c = Chain({"A", "B", "C"});
  ClassInfo* b = c->super;
  ClassInfo* a = b->super;
  EXPECT_EQ(host.Call("ClassSuper", {ClassArg(c)}).AsInt(), AddrOf(b->rec));
  EXPECT_EQ(host.Call("ClassSuper", {ClassArg(b)}).AsInt(), AddrOf(a->rec));
  EXPECT_EQ(host.Call("ClassSuper", {ClassArg(a)}).AsInt(), 0);
  EXPECT_EQ(Path(a), "A");
  c->rec->instanceSize = 1234;
  EXPECT_EQ(host.Call("ClassSize", {ClassArg(c)}).AsInt(), 1234);

  // ClassName hands out the class's own name string with one more reference.
  host::StringRec* own = b->rec->className;
  const int32_t before = own->refCount;
  {
    Value name = host.Call("ClassName", {ClassArg(b)});
    EXPECT_EQ(name.str(), own);
    EXPECT_EQ(name.Text(), "B");
    EXPECT_EQ(own->refCount, before + 1);
    EXPECT_EQ(ExpectedCount(host, own), before + 1);
  }
  EXPECT_EQ(own->refCount, before);
  // No name string: nil, and nothing is locked.
  ClassInfo* unnamed = Chain({nullptr});
  const auto calls = host.entryCalls();
  EXPECT_TRUE(host.Call("ClassName", {ClassArg(unnamed)}).IsNil());
  EXPECT_TRUE(CallsSince(calls).empty());
}

TEST_F(IntrospectionTest, ObjectsAndTheirClasses) {
  struct Case {
    const char* cls;
    std::string path;
  };
  const Case cases[] = {
      {"MemoryBlock", "Object:MemoryBlock"},
      {"FolderItem", "Object:FolderItem"},
      {"OutOfBoundsException", "Object:RuntimeException:OutOfBoundsException"},
      {"Callback", "Object:Callback"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    Value o = host.New(c.cls);
    const host::ClassRec* rec = host.FindClass(c.cls)->rec;
    const int32_t cls = host.Call("ObjectClass", {o}).AsInt();
    EXPECT_EQ(cls, AddrOf(rec));
    EXPECT_EQ(host.Call("ObjectAddrClass", {AddrArg(o)}).AsInt(), cls);
    EXPECT_EQ(Path(host.FindClass(c.cls)), c.path);
    const int32_t size = host.Call("ObjectSize", {o}).AsInt();
    EXPECT_EQ(size, rec->instanceSize);
    EXPECT_EQ(size, host.Call("ClassSize", {Int(cls)}).AsInt());
    EXPECT_EQ(host.Call("ObjectAddrSize", {AddrArg(o)}).AsInt(), size);

    for (bool byAddress : {false, true}) {
      Value data = host.Call(byAddress ? "ObjectAddrData" : "ObjectData", {byAddress ? AddrArg(o) : o});
      ASSERT_EQ(data.ClassName(), "MemoryBlock");
      EXPECT_EQ(Block(data)->size, size - 24);
      EXPECT_EQ(Block(data)->data, reinterpret_cast<uint8_t*>(o.obj()) + 24);
      EXPECT_EQ(Block(data)->ownsData, 0);
      EXPECT_EQ(o.obj()->refCount, 1);  // the block holds no reference to the object
      // The last field byte is readable through the block (the object ends at a guard page).
      EXPECT_EQ(host.Call("MemReadUByte", {Int(AddrOf(Block(data)->data + Block(data)->size - 1))}).AsInt(),
                reinterpret_cast<uint8_t*>(o.obj())[size - 1]);
    }
  }
}

// Walking the host's live-object list by address visits exactly LiveObjects(), both
// ways; the object forms lock what they return and nothing at the ends.
TEST_F(IntrospectionTest, LiveObjectList) {
  Value keep[] = {host.NewInstance("FolderItem"), host.NewMemoryBlock(4), host.New("Callback")};
  const std::vector<host::ObjectRec*> live = host.LiveObjects();
  ASSERT_GE(live.size(), 3u);

  std::vector<host::ObjectRec*> forward, backward;
  for (int32_t a = AddrOf(live.front()); a != 0; a = host.Call("NextObjectAddr", {Int(a)}).AsInt()) {
    forward.push_back(At<host::ObjectRec>(a));
  }
  for (int32_t a = AddrOf(live.back()); a != 0; a = host.Call("PrevObjectAddr", {Int(a)}).AsInt()) {
    backward.insert(backward.begin(), At<host::ObjectRec>(a));
  }
  EXPECT_EQ(forward, live);
  EXPECT_EQ(backward, live);

  // NextObject(PrevObject(x)) is x, each result carrying one reference of its own.
  Value& x = keep[1];
  const int32_t xCount = x.obj()->refCount;
  {
    Value prev = host.Call("PrevObject", {x});
    ASSERT_EQ(prev.obj(), x.obj()->prevObject);
    Value back = host.Call("NextObject", {prev});
    EXPECT_EQ(back.obj(), x.obj());
    EXPECT_EQ(x.obj()->refCount, xCount + 1);
  }
  EXPECT_EQ(x.obj()->refCount, xCount);

  // At the ends of the list: nil, and no lock of nil.
  const auto calls = host.entryCalls();
  EXPECT_TRUE(host.Call("PrevObject", {Value::BorrowObject(host, live.front())}).IsNil());
  EXPECT_TRUE(host.Call("NextObject", {Value::BorrowObject(host, live.back())}).IsNil());
  EXPECT_EQ(host.Call("PrevObjectAddr", {Int(AddrOf(live.front()))}).AsInt(), 0);
  EXPECT_EQ(host.Call("NextObjectAddr", {Int(AddrOf(live.back()))}).AsInt(), 0);
  EXPECT_TRUE(CallsSince(calls).empty());
}

TEST_F(IntrospectionTest, SelfReference) {
  Value o = host.NewInstance("FolderItem");
  Value other = host.NewInstance("Window");
  for (host::ObjectRec* self : {o.obj(), other.obj(), static_cast<host::ObjectRec*>(nullptr)}) {
    SCOPED_TRACE(self == nullptr ? "none" : self == o.obj() ? "itself" : "another");
    o.obj()->selfObject = self;
    const int32_t before = self ? self->refCount : 0;
    {
      Value s = host.Call("ObjectSelf", {o});
      EXPECT_EQ(s.obj(), self);
      if (self) {
        EXPECT_EQ(self->refCount, before + 1);
      }
    }
    if (self) {
      EXPECT_EQ(self->refCount, before);
    }
    EXPECT_EQ(host.Call("ObjectAddrSelf", {AddrArg(o)}).AsInt(), AddrOf(self));
  }
  o.obj()->selfObject = o.obj();
}

}  // namespace
