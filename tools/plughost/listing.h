// What a loaded DLL added to the language, written out from the host's registrations:
// as a listing (tools/listing/listing.h: one line per record or member, for checking a
// build against a golden file) or as a Markdown reference page.
#pragma once

#include <iosfwd>

#include "tools/plughost/session.h"

namespace plughost {

void WriteListing(std::ostream& out, host::Host& host, const LoadedFile& file);
void WriteMarkdown(std::ostream& out, host::Host& host, const LoadedFile& file);

}  // namespace plughost
