// The committed listing (tests/plughost/golden/<dll>.list) and reference page
// (docs/<dll>.md) of every DLL in dist/ match what plughost writes for the built DLL,
// the page with the DLL's reference text (<dll>/reference.txt) merged in. They guard
// every declaration string and the registration order, and that every registration
// has an entry and every entry a registration; `./build.sh docs` writes them afresh
// after a deliberate change. The DLL suites take every declaration, name, type and
// the order from these listings (tests/support/golden_listing.h).
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <set>
#include <sstream>

#include "tests/plughost/run_statements.h"
#include "tests/support/golden_listing.h"
#include "tools/refpages/merge.h"
#include "tools/refpages/reference_text.h"

using plughost_test::RunCommand;
using plughost_test::RunScript;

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

// What the committed file must hold: plughost's output, or for a page that output
// with the reference text merged in.
std::string Expected(const char* option, const std::string& dll, const std::string& out) {
  if (std::string(option) != "--markdown") return out;
  const std::string referenceName = dll + "/reference.txt";
  std::string reference;
  if (!ReadFile(std::string(PLUG_SOURCE_DIR) + "/" + referenceName, reference)) {
    ADD_FAILURE() << referenceName << " is missing: every DLL's page needs its reference text";
  }
  const refpages::MergedPage page = refpages::MergePage(out, reference, referenceName);
  for (const std::string& p : page.problems) ADD_FAILURE() << p;
  return page.markdown;
}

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
    const std::string built = Expected(option, dll, r.out);
    EXPECT_TRUE(built == committed) << path << " differs from the built DLL at "
                                    << listing::FirstDifference(committed, built) << kRegenerate;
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

// Every example of every reference text prints, statement by statement, what the page
// shows, in a fresh session with the page's DLL (and the ones it names) loaded, and
// leaves the host's ledger clean.
TEST(PlughostGolden, ReferenceExamplesPrintWhatThePagesShow) {
  const std::set<std::string> dlls = Names(PLUG_DIST_DIR, ".dll");
  ASSERT_FALSE(dlls.empty()) << "no DLLs in " << PLUG_DIST_DIR;
  for (const std::string& dll : dlls) {
    const std::string referenceName = dll + "/reference.txt";
    std::string text;
    if (!ReadFile(std::string(PLUG_SOURCE_DIR) + "/" + referenceName, text)) continue;  // reported above
    for (const refpages::Entry& e : refpages::ParseReferenceText(text).entries) {
      if (e.example.empty()) continue;
      SCOPED_TRACE(referenceName + ":" + std::to_string(e.exampleLine) + ": " + e.key);
      std::vector<std::string> paths = {std::string(PLUG_DIST_DIR) + "/" + dll + ".dll"};
      for (const std::string& extra : e.example.extraDlls) paths.push_back(std::string(PLUG_DIST_DIR) + "/" + extra);
      const plughost_test::Output r = RunScript(paths, e.example.Script());
      EXPECT_EQ(r.out, e.example.ExpectedOutput());
      EXPECT_EQ(r.err, "") << "the host's ledger complained";
      EXPECT_FALSE(r.failed) << "a statement of the example could not run";
    }
  }
}

}  // namespace
