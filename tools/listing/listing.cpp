#include "tools/listing/listing.h"

#include <cstdint>
#include <sstream>

namespace listing {
namespace {

constexpr char kAssignable[] = " [assignable]";
constexpr char kInterface[] = "interface version ";
constexpr char kFlags[] = ", flags ";

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Takes `suffix` off the end of `s`; true if it was there.
bool TakeSuffix(std::string& s, const std::string& suffix) {
  if (s.size() < suffix.size() || s.compare(s.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  s.resize(s.size() - suffix.size());
  return true;
}

// A whole decimal number (a leading '-' allowed) that `T` holds, into `value`.
template <class T>
bool Number(const std::string& s, T& value) {
  const bool negative = !s.empty() && s[0] == '-';
  const size_t first = negative ? 1 : 0;
  if (s.size() == first || s.size() > 11) return false;
  int64_t n = 0;
  for (size_t i = first; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    n = n * 10 + (s[i] - '0');
  }
  if (negative) n = -n;
  value = static_cast<T>(n);
  return static_cast<int64_t>(value) == n;
}

// `"DECLARATION"` as the whole of `s`.
bool Quoted(const std::string& s, std::string& text) {
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
  text = s.substr(1, s.size() - 2);
  return true;
}

std::string RecordLine(const ClassFields& f) {
  std::string s = "record version " + std::to_string(f.version) + ", data " + std::to_string(f.dataSize);
  if (f.constructor) s += ", constructor";
  if (f.destructor) s += ", destructor";
  return s;
}

// "record version V, data N[, constructor][, destructor]".
bool ReadRecordLine(const std::string& line, ClassFields& f) {
  std::vector<std::string> parts;
  std::istringstream in(line.substr(7));
  for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
  if (parts.size() < 2 || !StartsWith(parts[0], "version ") || !Number(parts[0].substr(8), f.version) ||
      !StartsWith(parts[1], " data ") || !Number(parts[1].substr(6), f.dataSize)) {
    return false;
  }
  size_t i = 2;
  f.constructor = i < parts.size() && parts[i] == " constructor";
  i += f.constructor;
  f.destructor = i < parts.size() && parts[i] == " destructor";
  i += f.destructor;
  return i == parts.size() && RecordLine(f) == line;
}

bool ReadMember(std::string line, Record& owner) {
  Member m;
  m.assignable = TakeSuffix(line, kAssignable);
  if (StartsWith(line, "property ")) {
    m.kind = Member::Kind::Property;
    const size_t as = line.find(" as ", 9);
    const size_t flags = line.rfind(kFlags);
    if (as == std::string::npos || flags == std::string::npos || flags < as) return false;
    m.text = line.substr(9, as - 9);
    m.type = line.substr(as + 4, flags - as - 4);
    if (m.text.empty() || m.type.empty() || !Number(line.substr(flags + sizeof kFlags - 1), m.flags)) return false;
  } else if (StartsWith(line, "method ")) {
    if (!Quoted(line.substr(7), m.text)) return false;
  } else if (StartsWith(line, "event ")) {
    m.kind = Member::Kind::Event;
    if (m.assignable || !Quoted(line.substr(6), m.text)) return false;
  } else {
    return false;
  }
  owner.members.push_back(m);
  return true;
}

// Reads listing lines one after another.
class Reader {
 public:
  explicit Reader(Listing& listing) : listing_(listing) {}

  // One line without its prefix; false if it is not a listing line here.
  bool Line(const std::string& line) {
    if (StartsWith(line, "  ")) {
      if (listing_.records.empty() || listing_.records.back().kind == Record::Kind::Method) return false;
      Record& owner = listing_.records.back();
      if (!awaitingFields_) return ReadMember(line.substr(2), owner);
      awaitingFields_ = false;
      return StartsWith(line, "  record ") && ReadRecordLine(line.substr(2), owner.fields);
    }
    if (awaitingFields_) {  // the class before ends without its record line
      awaitingFields_ = false;
      return false;
    }
    if (StartsWith(line, kInterface)) {
      return listing_.records.empty() && listing_.interfaceVersion == -1 &&
             Number(line.substr(sizeof kInterface - 1), listing_.interfaceVersion) && listing_.interfaceVersion >= 0;
    }
    Record r;
    std::string rest = line;
    if (StartsWith(rest, "method ")) {
      r.assignable = TakeSuffix(rest, kAssignable);
      if (!Quoted(rest.substr(7), r.text)) return false;
    } else if (StartsWith(rest, "class ")) {
      r.kind = Record::Kind::Class;
      r.text = rest.substr(6);
    } else if (StartsWith(rest, "extension ")) {
      r.kind = Record::Kind::Extension;
      r.text = rest.substr(10);
    } else {
      return false;
    }
    if (r.kind != Record::Kind::Method) {
      if (r.text.empty() || r.text.find(' ') != std::string::npos) return false;
      awaitingFields_ = true;
    }
    listing_.records.push_back(r);
    return true;
  }

  // A class or extension line not yet followed by its record line.
  bool awaitingFields() const { return awaitingFields_; }

 private:
  Listing& listing_;
  bool awaitingFields_ = false;
};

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

size_t Listing::Count(Record::Kind kind) const {
  size_t n = 0;
  for (const Record& r : records) n += r.kind == kind;
  return n;
}

Listing Parse(const std::string& file, const std::string& text, std::vector<std::string>& problems) {
  Listing listing;
  listing.file = file;
  Reader reader(listing);
  const std::string prefix = file + ": ";
  std::istringstream in(text);
  std::string line;
  int number = 1;
  for (; std::getline(in, line); ++number) {
    if (!StartsWith(line, prefix) || !reader.Line(line.substr(prefix.size()))) {
      problems.push_back("line " + std::to_string(number) + " is not a listing line of " + file + ": " + line);
    }
  }
  if (reader.awaitingFields()) {
    problems.push_back("line " + std::to_string(number) + ": the listing ends before the record line of " +
                       listing.records.back().text);
  }
  return listing;
}

std::string Text(const Listing& listing) {
  const std::string prefix = listing.file + ": ";
  std::string out;
  if (listing.interfaceVersion >= 0) out += prefix + kInterface + std::to_string(listing.interfaceVersion) + "\n";
  for (const Record& r : listing.records) {
    switch (r.kind) {
      case Record::Kind::Method:
        out += prefix + "method \"" + r.text + "\"" + Mark(r.assignable) + "\n";
        continue;
      case Record::Kind::Class: out += prefix + "class " + r.text + "\n"; break;
      case Record::Kind::Extension: out += prefix + "extension " + r.text + "\n"; break;
    }
    out += prefix + "  " + RecordLine(r.fields) + "\n";
    for (const Member& m : r.members) {
      out += prefix + "  ";
      switch (m.kind) {
        case Member::Kind::Property:
          out += "property " + m.text + " as " + m.type + kFlags + std::to_string(m.flags);
          break;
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

}  // namespace listing
