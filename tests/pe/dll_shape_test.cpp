// Every DLL in dist/ is a 32-bit Windows DLL whose only export is REALPluginMain,
// which imports only from msvcrt, kernel32 and user32, which carries nothing that
// would run code at load (no thread-local storage callbacks, no constructor tables),
// and whose version resource names it and the release it belongs to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>

#include "host/pe_file.h"
#include "host/pe_version.h"

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> DistDlls() {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(PLUG_DIST_DIR)) {
    if (entry.path().extension() == ".dll") out.push_back(entry.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Reads and parses one DLL; false with the reason as a test failure.
bool Load(const std::string& path, std::vector<uint8_t>& bytes, pe::Image& image) {
  std::string error;
  if (!pe::ReadFile(path, bytes)) {
    ADD_FAILURE() << "cannot read " << path;
    return false;
  }
  if (!pe::Parse(bytes, image, error)) {
    ADD_FAILURE() << error;
    return false;
  }
  return true;
}

TEST(DllShapeTest, DistHoldsOnlyKnownDeliverables) {
  std::set<std::string> known;
  std::istringstream names(PLUG_DELIVERABLES);
  for (std::string n; std::getline(names, n, ',');) known.insert(n);
  const auto dlls = DistDlls();
  EXPECT_FALSE(dlls.empty());
  for (const std::string& path : dlls) {
    EXPECT_TRUE(known.count(std::filesystem::path(path).stem().string())) << path;
  }
}

TEST(DllShapeTest, ExportsImportsAndMachine) {
  const std::set<std::string> allowed = {"msvcrt.dll", "kernel32.dll", "user32.dll"};
  for (const std::string& path : DistDlls()) {
    SCOPED_TRACE(path);
    std::vector<uint8_t> bytes;
    pe::Image image;
    ASSERT_TRUE(Load(path, bytes, image));
    EXPECT_EQ(image.machine, pe::kMachineI386);
    EXPECT_EQ(image.optionalMagic, pe::kMagicPe32);
    EXPECT_TRUE(image.characteristics & pe::kFileDll);
    ASSERT_EQ(image.exports.size(), 1u);
    EXPECT_EQ(image.exports[0].name, "REALPluginMain");
    for (const pe::Import& im : image.imports) {
      EXPECT_TRUE(allowed.count(Lower(im.dll))) << im.dll << "!" << im.name;
      EXPECT_FALSE(im.name.empty()) << "import by ordinal from " << im.dll;
    }
    EXPECT_FALSE(image.hasTlsDirectory);
    EXPECT_TRUE(image.otherRelocationTypes.empty());
    for (const pe::Section& s : image.sections) {
      EXPECT_NE(s.name, ".ctors");
      EXPECT_NE(s.name, ".CRT");
      EXPECT_NE(s.name, ".tls");
    }
  }
}

TEST(DllShapeTest, VersionResourceNamesTheFileAndTheRelease) {
  const uint16_t numbers[4] = {PLUG_VERSION_NUMBERS};
  for (const std::string& path : DistDlls()) {
    SCOPED_TRACE(path);
    std::vector<uint8_t> bytes;
    pe::Image image;
    ASSERT_TRUE(Load(path, bytes, image));
    pe::VersionInfo info;
    ASSERT_TRUE(pe::ReadVersionInfo(bytes, image, info));
    EXPECT_EQ(info.fileType, 2u);  // a DLL
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(info.fileVersion[i], numbers[i]);
      EXPECT_EQ(info.productVersion[i], numbers[i]);
    }
    const std::string file = std::filesystem::path(path).filename().string();
    EXPECT_EQ(info.strings["FileVersion"], PLUG_VERSION);
    EXPECT_EQ(info.strings["ProductVersion"], PLUG_VERSION);
    EXPECT_EQ(info.strings["OriginalFilename"], file);
    EXPECT_EQ(info.strings["InternalName"], std::filesystem::path(path).stem().string());
    EXPECT_GE(info.strings["FileDescription"].size(), 10u);
    EXPECT_FALSE(info.strings["ProductName"].empty());
  }
}

}  // namespace
