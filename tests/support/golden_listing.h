// What a shipped DLL registers, as its golden listing states it
// (tests/plughost/golden/<dll>.list, which the plughost suite holds equal to what the
// built DLL registers). The tests keep declarations, member names and types, the
// registration order and the events there and nowhere else: a test takes them from
// the listing and checks beside them only what a listing cannot show.
//
// The lines, each prefixed by "<dll>.dll: " (tools/plughost/listing.h writes them):
//   method "DECLARATION" [assignable]     a global method record
//   class NAME / extension NAME           a class or class extension record, then its
//     property NAME as TYPE [assignable]  members in record order, indented by two
//     method "DECLARATION" [assignable]   spaces; " [assignable]" only where the
//     event "DECLARATION"                 member has a setter
#pragma once

#include <string>
#include <vector>

namespace golden {

struct Member {
  enum class Kind { Property, Method, Event };
  Kind kind = Kind::Method;
  std::string text;  // a property's name, else the declaration
  std::string type;  // a property's type
  bool assignable = false;
  bool operator==(const Member&) const = default;
};

struct Record {
  enum class Kind { Method, Class, Extension };
  Kind kind = Kind::Method;
  std::string text;  // a global method's declaration, else the class name
  bool assignable = false;
  std::vector<Member> members;

  // The members of one kind, in record order.
  std::vector<Member> Of(Member::Kind kind) const;
  bool operator==(const Record&) const = default;
};

struct Listing {
  std::string dll;  // the file name without ".dll"
  std::vector<Record> records;

  // The declarations of the global method records, in order.
  std::vector<std::string> GlobalDeclarations() const;
  // The class or extension record of that name, or nullptr.
  const Record* Find(const std::string& className) const;
};

// Reads listing text of <dll>.dll; every line it cannot read is added to `problems`.
Listing ParseListing(const std::string& dll, const std::string& text, std::vector<std::string>& problems);

// The committed listing of <dll>.dll; a missing file or a line it cannot read fails
// the current test.
Listing ReadListing(const std::string& dll);

// The listing as text, line for line as plughost writes it.
std::string ListingText(const Listing& listing);

// Where two texts part, for a readable failure: the line number and both lines.
std::string FirstDifference(const std::string& committed, const std::string& built);

}  // namespace golden
