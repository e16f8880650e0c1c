// The committed listing (tests/plughost/golden/<dll>.list) and reference page
// (docs/<dll>.md) of every DLL in dist/ match what plughost writes for the built DLL.
// They guard every declaration string and the registration order; `./build.sh docs`
// writes them afresh after a deliberate change.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <set>
#include <sstream>

#include "tests/plughost/run_statements.h"

using plughost_test::RunCommand;

namespace {

std::set<std::string> Names(const std::string& dir, const std::string& suffix) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0) {
        names.insert(n.substr(0, n.size() - suffix.size()));
      }
    }
    closedir(d);
  }
  return names;
}

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  text = s.str();
  return true;
}

const std::string kGoldenDir = std::string(PLUG_SOURCE_DIR) + "/tests/plughost/golden";
const std::string kDocsDir = std::string(PLUG_SOURCE_DIR) + "/docs";
const char kRegenerate[] = "; after a deliberate change run ./build.sh docs and commit the result";

void CompareAll(const char* option, const std::string& dir, const std::string& suffix) {
  const std::set<std::string> dlls = Names(PLUG_DIST_DIR, ".dll");
  ASSERT_FALSE(dlls.empty()) << "no DLLs in " << PLUG_DIST_DIR;
  for (const std::string& dll : dlls) {
    SCOPED_TRACE(dll);
    const std::string path = dir + "/" + dll + suffix;
    std::string committed;
    if (!ReadFile(path, committed)) {
      ADD_FAILURE() << path << " is missing" << kRegenerate;
      continue;
    }
    const auto r = RunCommand({option, std::string(PLUG_DIST_DIR) + "/" + dll + ".dll"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, committed) << path << " differs from the built DLL" << kRegenerate;
  }
  // A committed file whose DLL was not built means the DLL went missing. (Pages in
  // docs/ that are not a DLL's reference page are none of this test's business.)
  for (const std::string& name : Names(dir, suffix)) {
    std::string text;
    if (suffix == ".md" && !(ReadFile(dir + "/" + name + suffix, text) && text.rfind("# " + name + ".dll\n", 0) == 0)) {
      continue;
    }
    EXPECT_TRUE(dlls.count(name)) << dir << "/" << name << suffix << " has no " << name << ".dll in dist/";
  }
}

TEST(PlughostGolden, ListingsMatchTheBuiltDlls) { CompareAll("--list", kGoldenDir, ".list"); }

TEST(PlughostGolden, ReferencePagesMatchTheBuiltDlls) { CompareAll("--markdown", kDocsDir, ".md"); }

}  // namespace
