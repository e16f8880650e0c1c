// A DLL's reference page: the skeleton that `plughost --markdown` writes, with the
// entries of its reference text merged in. Each section keeps its heading and tables
// as generated; the class or extension's own entry follows its introduction, and the
// entries of the section's registrations follow its tables, in registration order.
#pragma once

#include <string>
#include <vector>

#include "tools/refpages/reference_text.h"

namespace refpages {

struct MergedPage {
  std::string markdown;
  // Everything that keeps the page from being complete: problems of the skeleton and
  // of the reference text, registrations without an entry, entries that name nothing
  // registered, assignable members whose entry does not say what the value does.
  std::vector<std::string> problems;
};

// `referenceName` is how the page names the reference file ("plugin/reference.txt").
MergedPage MergePage(const std::string& skeletonMarkdown, const std::string& referenceText,
                     const std::string& referenceName);

}  // namespace refpages
