#include "tests/blockext/block_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

EntrySpy* gSpy = nullptr;

uint8_t* SpyGetPtr(host::ObjectRec* o) {
  gSpy->calls.push_back({"memoryBlockGetPtr", o});
  if (gSpy->onGetPtr) gSpy->onGetPtr();
  auto it = gSpy->dataAnswers.find(o);
  return it != gSpy->dataAnswers.end() ? it->second : reinterpret_cast<host::MemoryBlockRec*>(o)->data;
}

int32_t SpyGetSize(host::ObjectRec* o) {
  gSpy->calls.push_back({"memoryBlockGetSize", o});
  auto it = gSpy->sizeAnswers.find(o);
  return it != gSpy->sizeAnswers.end() ? it->second : reinterpret_cast<host::MemoryBlockRec*>(o)->size;
}

}  // namespace

Bytes Pattern(int32_t size) {
  Bytes b(static_cast<size_t>(size));
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(0xA0 + i % 0x5F);
  return b;
}

int EntrySpy::Count(const std::string& entry) const {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.entry == entry; }));
}

void BlockTest::SetUp() {
  gSpy = &spy;
  PrepareHost();
  LoadDist("blockext");
}

void BlockTest::TearDown() {
  HostTest::TearDown();
  gSpy = nullptr;
}

void BlockTest::InstallSpy() {
  host.OverrideEntry("memoryBlockGetPtr", reinterpret_cast<uintptr_t>(&SpyGetPtr));
  host.OverrideEntry("memoryBlockGetSize", reinterpret_cast<uintptr_t>(&SpyGetSize));
}

host::Value BlockTest::Block(const Bytes& bytes) {
  host::Value block = host.NewMemoryBlock(static_cast<int32_t>(bytes.size()));
  Fill(block, bytes);
  // The test relies on the host placing the data right before a guard page.
  const uintptr_t end = reinterpret_cast<uintptr_t>(Data(block)) + bytes.size();
  EXPECT_EQ(end % static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)), 0u) << "block data not against a guard page";
  return block;
}

uint8_t* BlockTest::Data(const host::Value& block) { return reinterpret_cast<host::MemoryBlockRec*>(block.obj())->data; }

Bytes BlockTest::Contents(const host::Value& block) {
  const auto* mb = reinterpret_cast<host::MemoryBlockRec*>(block.obj());
  return Bytes(mb->data, mb->data + mb->size);
}

void BlockTest::Fill(const host::Value& block, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), Data(block));
}
