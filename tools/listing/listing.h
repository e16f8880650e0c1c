// What a DLL registers, as a listing: one line per record or member, in registration
// order, each prefixed by the DLL's file name. `plughost --list` writes it, the
// committed golden listings (tests/plughost/golden/<dll>.list) are in it, and the
// tests and the bare-metal image take every declaration, name, type, version, data
// size and flag from it; this is its one reader and writer.
//
//   plugin.dll: interface version 3                the version the DLL announced, if any
//   plugin.dll: method "BitVal(bitNumber as Integer) as Integer"     a global method
//   plugin.dll: class QorBitSet                    a class, or "extension NAME" for a
//   plugin.dll:   record version 3, data 12, destructor     class extension; then its
//   plugin.dll:   property Size as Integer, flags 0         record's own fields (the
//   plugin.dll:   method "Clear()"                          layout version, the bytes
//   plugin.dll:   event "Changed (value as Integer)"        of instance data, whether it
//                                                           has a constructor and a
// destructor) and its members in record order, indented by two spaces.
// " [assignable]" ends a method or property line whose member has a setter.
// Declarations are written verbatim; the quotes are the first and last characters of
// their part of the line, so a declaration may hold quotes of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace listing {

struct Member {
  enum class Kind { Property, Method, Event };
  Kind kind = Kind::Method;
  std::string text;    // a property's name, else the declaration
  std::string type;    // a property's type
  uint32_t flags = 0;  // a property's flags
  bool assignable = false;
  bool operator==(const Member&) const = default;
};

// The fields of a class or extension record beside its members.
struct ClassFields {
  int32_t version = 0;
  uint32_t dataSize = 0;
  bool constructor = false;
  bool destructor = false;
  bool operator==(const ClassFields&) const = default;
};

struct Record {
  enum class Kind { Method, Class, Extension };
  Kind kind = Kind::Method;
  std::string text;  // a global method's declaration, else the class name
  bool assignable = false;
  ClassFields fields;  // a class's or extension's
  std::vector<Member> members;

  // The members of one kind, in record order.
  std::vector<Member> Of(Member::Kind kind) const;
  bool operator==(const Record&) const = default;
};

struct Listing {
  std::string file;               // the DLL's file name, e.g. "plugin.dll"
  int32_t interfaceVersion = -1;  // -1: none announced
  std::vector<Record> records;

  // The declarations of the global method records, in order.
  std::vector<std::string> GlobalDeclarations() const;
  // The class or extension record of that name, or nullptr.
  const Record* Find(const std::string& className) const;
  // Records of each kind.
  size_t Count(Record::Kind kind) const;
};

// Reads the listing text of the DLL `file`; every line it cannot read is added to
// `problems`.
Listing Parse(const std::string& file, const std::string& text, std::vector<std::string>& problems);

// The listing as text, line for line.
std::string Text(const Listing& listing);

// Where two texts part, for a readable failure: the line number and both lines.
std::string FirstDifference(const std::string& expected, const std::string& actual);

}  // namespace listing
