// What a shipped DLL registers, as its committed golden listing states it
// (tests/plughost/golden/<dll>.list, in the format of tools/listing/listing.h, which
// the plughost suite holds equal to what the built DLL registers). The tests keep
// declarations, member names and types, the registration order, the events, the
// interface and record versions, data sizes and property flags there and nowhere
// else: a test takes them from the listing and checks beside them only what a listing
// cannot show.
#pragma once

#include <string>
#include <vector>

#include "tools/listing/listing.h"

namespace golden {

// The committed listing of <dll>.dll; a missing file or a line it cannot read fails
// the current test.
listing::Listing ReadListing(const std::string& dll);

// Every shipped DLL, by name without ".dll": each has its listing.
std::vector<std::string> ShippedDlls();

}  // namespace golden
