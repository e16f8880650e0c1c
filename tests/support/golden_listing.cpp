#include "tests/support/golden_listing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace golden {
namespace {

constexpr char kAssignable[] = " [assignable]";

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Takes " [assignable]" off the end of `s`; true if it was there.
bool TakeAssignable(std::string& s) {
  const size_t n = sizeof kAssignable - 1;
  if (s.size() < n || s.compare(s.size() - n, n, kAssignable) != 0) return false;
  s.resize(s.size() - n);
  return true;
}

// `"DECLARATION"` as the whole of `s`: the quotes are the first and last characters,
// so a declaration may hold quotes of its own.
bool Quoted(const std::string& s, std::string& text) {
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
  text = s.substr(1, s.size() - 2);
  return true;
}

// One line without its prefix, into `listing`; false if it is not a listing line.
bool ReadLine(std::string line, Listing& listing) {
  const bool member = StartsWith(line, "  ");
  if (member) {
    line.erase(0, 2);
    if (listing.records.empty() || listing.records.back().kind == Record::Kind::Method) return false;
    Member m;
    m.assignable = TakeAssignable(line);
    if (StartsWith(line, "property ")) {
      m.kind = Member::Kind::Property;
      const size_t as = line.find(" as ", 9);
      if (as == std::string::npos) return false;
      m.text = line.substr(9, as - 9);
      m.type = line.substr(as + 4);
      if (m.text.empty() || m.type.empty()) return false;
    } else if (StartsWith(line, "method ")) {
      if (!Quoted(line.substr(7), m.text)) return false;
    } else if (StartsWith(line, "event ")) {
      m.kind = Member::Kind::Event;
      if (m.assignable || !Quoted(line.substr(6), m.text)) return false;
    } else {
      return false;
    }
    listing.records.back().members.push_back(m);
    return true;
  }
  Record r;
  if (StartsWith(line, "method ")) {
    r.assignable = TakeAssignable(line);
    if (!Quoted(line.substr(7), r.text)) return false;
  } else if (StartsWith(line, "class ")) {
    r.kind = Record::Kind::Class;
    r.text = line.substr(6);
  } else if (StartsWith(line, "extension ")) {
    r.kind = Record::Kind::Extension;
    r.text = line.substr(10);
  } else {
    return false;
  }
  if (r.kind != Record::Kind::Method && (r.text.empty() || r.text.find(' ') != std::string::npos)) return false;
  listing.records.push_back(r);
  return true;
}

std::string Mark(bool assignable) { return assignable ? kAssignable : ""; }

}  // namespace

std::vector<Member> Record::Of(Member::Kind k) const {
  std::vector<Member> out;
  for (const Member& m : members) {
    if (m.kind == k) out.push_back(m);
  }
  return out;
}

std::vector<std::string> Listing::GlobalDeclarations() const {
  std::vector<std::string> out;
  for (const Record& r : records) {
    if (r.kind == Record::Kind::Method) out.push_back(r.text);
  }
  return out;
}

const Record* Listing::Find(const std::string& className) const {
  for (const Record& r : records) {
    if (r.kind != Record::Kind::Method && r.text == className) return &r;
  }
  return nullptr;
}

Listing ParseListing(const std::string& dll, const std::string& text, std::vector<std::string>& problems) {
  Listing listing;
  listing.dll = dll;
  const std::string prefix = dll + ".dll: ";
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!StartsWith(line, prefix) || !ReadLine(line.substr(prefix.size()), listing)) {
      problems.push_back("line " + std::to_string(number) + " is not a listing line of " + dll + ".dll: " + line);
    }
  }
  return listing;
}

Listing ReadListing(const std::string& dll) {
  const std::string path = std::string(PLUG_GOLDEN_DIR) + "/" + dll + ".list";
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    ADD_FAILURE() << path << " is missing";
    return Listing{dll, {}};
  }
  std::ostringstream text;
  text << f.rdbuf();
  std::vector<std::string> problems;
  Listing listing = ParseListing(dll, text.str(), problems);
  for (const std::string& p : problems) ADD_FAILURE() << path << ": " << p;
  return listing;
}

std::string ListingText(const Listing& listing) {
  const std::string prefix = listing.dll + ".dll: ";
  std::string out;
  for (const Record& r : listing.records) {
    switch (r.kind) {
      case Record::Kind::Method:
        out += prefix + "method \"" + r.text + "\"" + Mark(r.assignable) + "\n";
        continue;
      case Record::Kind::Class: out += prefix + "class " + r.text + "\n"; break;
      case Record::Kind::Extension: out += prefix + "extension " + r.text + "\n"; break;
    }
    for (const Member& m : r.members) {
      out += prefix + "  ";
      switch (m.kind) {
        case Member::Kind::Property: out += "property " + m.text + " as " + m.type; break;
        case Member::Kind::Method: out += "method \"" + m.text + "\""; break;
        case Member::Kind::Event: out += "event \"" + m.text + "\""; break;
      }
      out += Mark(m.assignable) + "\n";
    }
  }
  return out;
}

std::string FirstDifference(const std::string& committed, const std::string& built) {
  std::istringstream w(committed), g(built);
  std::string a, b;
  for (int line = 1;; ++line) {
    const bool moreW = static_cast<bool>(std::getline(w, a)), moreG = static_cast<bool>(std::getline(g, b));
    if (!moreW && !moreG) return "the texts differ only in their last line end";
    if (!moreW || !moreG || a != b) {
      return "line " + std::to_string(line) + ":\n  committed: " + (moreW ? a : "(end)") +
             "\n  built:     " + (moreG ? b : "(end)");
    }
  }
}

}  // namespace golden
