// The stand-in host's PE loader: what it refuses and how it says so.
#include <cstdio>
#include <cstring>
#include <fstream>

#include "host/pe_file.h"
#include "host/standins.h"
#include "tests/support/host_test.h"

namespace {

std::string WriteTemp(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = std::string(::testing::TempDir()) + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

std::vector<uint8_t> DistBytes(const std::string& name) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(pe::ReadFile(host::DistDll(name), bytes));
  return bytes;
}

std::string LoadError(host::Host& h, const std::string& path) {
  std::string error;
  EXPECT_EQ(h.Load(path, &error), nullptr);
  return error;
}

void Patch16(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); }

TEST(LoaderTest, RefusesWhatIsNotAPluginDll) {
  host::Host h;
  std::vector<uint8_t> dll = DistBytes("plugin");
  uint32_t pe;
  std::memcpy(&pe, &dll[0x3c], 4);

  std::vector<uint8_t> amd64 = dll;
  Patch16(amd64, pe + 4, 0x8664);
  std::vector<uint8_t> exe = dll;
  Patch16(exe, pe + 22, static_cast<uint16_t>(exe[pe + 22] | exe[pe + 23] << 8) & ~0x2000);
  std::vector<uint8_t> noMain = dll;
  const char kName[] = "REALPluginMain";
  auto at = std::search(noMain.begin(), noMain.end(), kName, kName + sizeof kName - 1);
  ASSERT_NE(at, noMain.end());
  *at = 'X';

  const struct {
    std::string path;
    const char* says;
  } cases[] = {
      {"/nonexistent/plugin.dll", "cannot read"},
      {WriteTemp("text.dll", {'h', 'e', 'l', 'l', 'o'}), "not a PE file"},
      {WriteTemp("truncated.dll", std::vector<uint8_t>(dll.begin(), dll.begin() + 0x90)), "not a PE file"},
      {WriteTemp("amd64.dll", amd64), "not an i386 image"},
      {WriteTemp("exe.dll", exe), "not a DLL"},
      {WriteTemp("nomain.dll", noMain), "no REALPluginMain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_NE(LoadError(h, c.path).find(c.says), std::string::npos) << LoadError(h, c.path);
  }
  EXPECT_TRUE(h.plugins().empty());
  EXPECT_TRUE(h.Audit().empty());
}

TEST(LoaderTest, ReportsEveryUnboundImportAtOnce) {
  host::Host h;
  const std::string error = LoadError(h, std::string(PLUG_TEST_DLL_DIR) + "/unbound_probe.dll");
  EXPECT_NE(error.find("unresolved imports"), std::string::npos) << error;
  EXPECT_NE(error.find("KERNEL32.dll!Sleep"), std::string::npos) << error;
  EXPECT_NE(error.find("msvcrt.dll!rand"), std::string::npos) << error;
}

TEST(LoaderTest, EveryShippedImportHasAStandIn) {
  for (const char* name : {"rtaccess", "checksums", "blockext", "plugin", "inputtap"}) {
    std::vector<uint8_t> bytes;
    if (!pe::ReadFile(host::DistDll(name), bytes)) continue;
    pe::Image image;
    std::string error;
    ASSERT_TRUE(pe::Parse(bytes, image, error)) << error;
    for (const pe::Import& im : image.imports) {
      EXPECT_NE(host::BindStandIn(im.dll, im.name), 0u) << name << ": " << im.dll << "!" << im.name;
    }
  }
}

}  // namespace
