// What a loaded DLL added to the language, written out from the host's registrations:
// as a listing (one line per record or member, for checking a build against a golden
// file) or as a Markdown reference page.
//
// Listing, every line prefixed by the DLL's file name:
//   plugin.dll: method "BitVal(bitNumber as Integer) as Integer"
//   plugin.dll: class QorBitSet
//   plugin.dll:   property Size as Integer [assignable]
//   plugin.dll:   method "Clear()"
//   plugin.dll:   event "Changed (value as Integer)"
// "extension NAME" stands for a class extension; " [assignable]" marks a member with a
// setter. Declarations are written verbatim, in registration order.
#pragma once

#include <iosfwd>

#include "tools/plughost/session.h"

namespace plughost {

void WriteListing(std::ostream& out, host::Host& host, const LoadedFile& file);
void WriteMarkdown(std::ostream& out, host::Host& host, const LoadedFile& file);

}  // namespace plughost
