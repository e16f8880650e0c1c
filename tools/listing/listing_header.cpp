// Writes the golden listings of the shipped DLLs as a C++ header for the bare-metal
// test image, which has no files to read: per DLL its interface version and how many
// records of each kind it registers, and every method's declaration under its DLL,
// owner, name and parameter count, the key the image's checks name a method by.
//
//   listing_header OUTPUT.h LISTING...     (each LISTING is <dir>/<dll>.list)
//
// Exit status 1, with the reason, for a listing it cannot read or two methods of one
// owner with the same name and parameter count (the key would not name one of them).
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/declaration.h"
#include "tools/listing/listing.h"

namespace {

// `s` as a C string literal.
std::string Literal(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = base.rfind(".list");
  return base.substr(0, dot) + ".dll";
}

struct Method {
  std::string file, owner, name;
  size_t parameters;
  std::string declaration;
};

bool Read(const std::string& path, listing::Listing& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    std::cerr << "listing_header: cannot read " << path << "\n";
    return false;
  }
  std::ostringstream text;
  text << f.rdbuf();
  std::vector<std::string> problems;
  out = listing::Parse(FileName(path), text.str(), problems);
  for (const std::string& p : problems) std::cerr << "listing_header: " << path << ": " << p << "\n";
  return problems.empty();
}

bool Add(std::vector<Method>& methods, const std::string& file, const std::string& owner, const std::string& text) {
  host::Declaration d;
  std::string error;
  if (!host::ParseDeclaration(text, d, error)) {
    std::cerr << "listing_header: " << file << ": " << text << ": " << error << "\n";
    return false;
  }
  for (const Method& m : methods) {
    if (m.file == file && m.owner == owner && m.name == d.name && m.parameters == d.params.size()) {
      std::cerr << "listing_header: " << file << ": " << text << " and " << m.declaration
                << " share a name and a parameter count\n";
      return false;
    }
  }
  methods.push_back({file, owner, d.name, d.params.size(), text});
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: listing_header OUTPUT.h LISTING...\n";
    return 2;
  }
  std::vector<listing::Listing> listings;
  std::vector<Method> methods;
  bool ok = true;
  for (int i = 2; i < argc; ++i) {
    listing::Listing l;
    if (!Read(argv[i], l)) {
      ok = false;
      continue;
    }
    for (const listing::Record& r : l.records) {
      if (r.kind == listing::Record::Kind::Method) {
        ok &= Add(methods, l.file, "", r.text);
        continue;
      }
      for (const listing::Member& m : r.members) {
        if (m.kind == listing::Member::Kind::Method) ok &= Add(methods, l.file, r.text, m.text);
      }
    }
    listings.push_back(l);
  }
  if (!ok) return 1;

  std::ostringstream h;
  h << "// Generated from the golden listings (tests/plughost/golden/) by tools/listing/listing_header.cpp.\n"
       "#pragma once\n\n#include <cstdint>\n\n"
       "struct ListedDll {\n"
       "  const char* file;\n"
       "  int32_t interfaceVersion;\n"
       "  uint32_t globalMethods, classes, extensions;\n"
       "};\n\n"
       "struct ListedMethod {\n"
       "  const char* file;\n"
       "  const char* owner;  // \"\" for a global method, else the class or extended class\n"
       "  const char* name;\n"
       "  uint32_t parameters;\n"
       "  const char* declaration;\n"
       "};\n\n"
       "constexpr ListedDll kListedDlls[] = {\n";
  for (const listing::Listing& l : listings) {
    h << "    {" << Literal(l.file) << ", " << l.interfaceVersion << ", " << l.Count(listing::Record::Kind::Method)
      << ", " << l.Count(listing::Record::Kind::Class) << ", " << l.Count(listing::Record::Kind::Extension) << "},\n";
  }
  h << "};\n\nconstexpr ListedMethod kListedMethods[] = {\n";
  for (const Method& m : methods) {
    h << "    {" << Literal(m.file) << ", " << Literal(m.owner) << ", " << Literal(m.name) << ", " << m.parameters
      << ",\n     " << Literal(m.declaration) << "},\n";
  }
  h << "};\n";

  std::ofstream out(argv[1], std::ios::binary);
  out << h.str();
  if (!out) {
    std::cerr << "listing_header: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
