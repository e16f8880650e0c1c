#include "tests/support/golden_listing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace golden {

listing::Listing ReadListing(const std::string& dll) {
  const std::string path = std::string(PLUG_GOLDEN_DIR) + "/" + dll + ".list";
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    ADD_FAILURE() << path << " is missing";
    return listing::Listing{dll + ".dll", -1, {}};
  }
  std::ostringstream text;
  text << f.rdbuf();
  std::vector<std::string> problems;
  listing::Listing l = listing::Parse(dll + ".dll", text.str(), problems);
  for (const std::string& p : problems) ADD_FAILURE() << path << ": " << p;
  return l;
}

std::vector<std::string> ShippedDlls() {
  std::vector<std::string> out;
  std::istringstream names(PLUG_DELIVERABLES);
  for (std::string name; std::getline(names, name, ',');) out.push_back(name);
  return out;
}

}  // namespace golden
