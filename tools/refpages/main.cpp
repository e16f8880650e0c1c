// refpages: writes a DLL's reference page, the skeleton that `plughost --markdown`
// wrote for it merged with the DLL's reference text (see merge.h).
//
//   refpages SKELETON.md REFERENCE.txt >PAGE.md
//
// The page goes to standard output; every problem (a registration without an entry,
// an entry that names nothing registered, a missing field) to standard error, and then
// the exit status is 1. The examples are not run here: the plughost tests run them.
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/refpages/merge.h"

namespace {

bool ReadFile(const char* path, std::string& text) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  text = s.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: refpages SKELETON.md REFERENCE.txt >PAGE.md\n";
    return 2;
  }
  std::string skeleton, reference;
  for (int i = 1; i < 3; ++i) {
    if (!ReadFile(argv[i], i == 1 ? skeleton : reference)) {
      std::cerr << "refpages: cannot read " << argv[i] << "\n";
      return 2;
    }
  }
  const refpages::MergedPage page = refpages::MergePage(skeleton, reference, argv[2]);
  std::cout << page.markdown;
  for (const std::string& p : page.problems) std::cerr << "refpages: " << p << "\n";
  return page.problems.empty() ? 0 : 1;
}
