// What a DLL handed the stand-in host, held to the DLL's golden listing
// (golden_listing.h): the interface version it announced, the records in order with
// their kinds, names, versions, data sizes, constructors and destructors, and the
// members of each as the DLL wrote them in its record (names, types, flags,
// declarations, which have setters, events). A test checks beside this only what a
// listing cannot show; what the host itself refuses in a record (reserved fields, a
// member without a function) its ledger reports.
#pragma once

#include <string>

#include "host/host.h"
#include "tests/support/golden_listing.h"

// The records that the loaded <dll>.dll registered, in order, as a listing: read from
// the records themselves, so it shows what the DLL wrote; a member the host refused,
// or a table pointer beside a count of 0, fails the current test.
listing::Listing RegisteredListing(const host::Host& host, const std::string& dll);

// Fails the current test, naming the first line that differs, unless the loaded
// <dll>.dll registered exactly what its golden listing states.
void ExpectRegisteredAsListed(const host::Host& host, const std::string& dll);

// The registration of the class or class extension `className`, or nullptr.
const host::Registration* ClassRegistration(const host::Host& host, const std::string& className);

// The record a class or class extension registration handed over.
inline const host::ClassDefRec& ClassRecord(const host::Registration& r) {
  return *static_cast<const host::ClassDefRec*>(r.record);
}
