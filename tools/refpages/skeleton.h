// The page that `plughost --markdown` writes for one DLL, read back into its parts:
// the header, then one section per run of global methods, class or class extension,
// in registration order, with the registrations their tables list.
//
// Registrations are named by the keys of the reference text (reference_text.h):
// method "DECL" for a global method; class NAME and extension NAME; NAME property P as T,
// NAME method "DECL" and NAME event "DECL" for the members of NAME.
#pragma once

#include <string>
#include <vector>

namespace refpages {

struct Registration {
  std::string key;
  bool assignable = false;
};

struct Section {
  std::string ownerKey;                    // "class X" or "extension X"; empty for global methods
  std::vector<std::string> intro;          // the heading and the lines before its first table
  std::vector<std::string> tables;         // the rest of the section as written
  std::vector<Registration> registrations;  // its table rows, in order
};

struct Skeleton {
  std::vector<std::string> header;  // up to the first section
  std::vector<Section> sections;
  std::vector<std::string> problems;  // what could not be read
};

Skeleton ParseSkeleton(const std::string& markdown);

}  // namespace refpages
