// The reference text of a DLL (<dll folder>/reference.txt): what each registered
// global method, class, extension, property, method and event does, in the words of
// this project, with a runnable example. refpages merges it into the page that
// `plughost --markdown` writes; the plughost tests run every example.
//
// The file is a series of entries. Lines starting with "#" are comments. An entry
// starts with "== KEY", the registration it describes:
//
//   == method "BitVal(bitNumber as Integer) as Integer"      a global method
//   == class QorBitSet            == extension MemoryBlock    a class or class extension
//   == QorBitSet property Bits as Integer                     a member, after its class
//   == QorBitSet method "Bit(bitNum as Integer) as Boolean"     or extension name
//   == KeyManager event "KeyUp (target as Object, key as Keystroke)"
//   == overview                                               optional text for the page top
//
// Declarations are quoted exactly as the DLL registers them. Then, in this order:
//
//   what the member does (Markdown, one or more paragraphs; required)
//   Arguments: what nil, 0, negative and out-of-range arguments give
//   Raises: which host exception it raises and when ("nothing" when it never does)
//   Note: something a user must not miss (optional)
//   Example: [with other.dll, ...]
//   > statement            lines run by plughost, in order, with the DLL loaded
//   output                 what the statement before it prints (one line each)
//
// A field runs on to the next field, blank lines included. The example ends the entry.
#pragma once

#include <string>
#include <vector>

namespace refpages {

struct ExampleLine {
  bool statement = false;  // "> text" in the file
  std::string text;        // without the "> "
};

struct Example {
  std::vector<std::string> extraDlls;  // file names, as "with a.dll, b.dll" gives them
  std::vector<ExampleLine> lines;

  std::string Script() const;          // the statements, one per line
  std::string ExpectedOutput() const;  // the output lines, each ending in "\n"
  bool empty() const { return lines.empty(); }
};

enum class EntryKind { Overview, GlobalMethod, Class, Extension, Property, Method, Event };

struct Entry {
  std::string key;    // the text after "== "
  int line = 0;       // where the entry starts in the file
  EntryKind kind = EntryKind::Overview;
  std::string owner;  // the class or extension of a member
  std::string declaration;  // a method's or event's declaration; "Name as Type" for a property
  std::vector<std::string> description;  // lines as written, blank lines between paragraphs
  std::vector<std::string> arguments, raises, note;
  Example example;
  int exampleLine = 0;

  // Whether the declaration has parameters ("Name()" has none).
  bool TakesArguments() const;
};

struct Problem {
  int line = 0;
  std::string message;
};

struct ReferenceText {
  std::vector<Entry> entries;
  std::vector<Problem> problems;  // malformed lines, duplicate keys, missing fields

  const Entry* Find(const std::string& key) const;
};

// Parses the text of a reference file. Problems name lines of the file; an entry with
// problems is still kept, so that every problem of the file is reported at once.
ReferenceText ParseReferenceText(const std::string& text);

// Reads a key ("method \"...\"", "QorBitSet property Bits as Integer"...) into kind,
// owner and declaration; false if it is not a key.
bool ParseKey(const std::string& key, Entry& entry);

}  // namespace refpages
