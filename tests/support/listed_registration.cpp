#include "tests/support/listed_registration.h"

#include <gtest/gtest.h>

namespace {

using golden::Member;
using golden::Record;

std::string Text(const char* s) { return s ? s : "(null)"; }

Record ListedClass(const host::Registration& r) {
  const host::ClassDefRec& rec = ClassRecord(r);
  Record out;
  out.kind = r.kind == host::Registration::Kind::Class ? Record::Kind::Class : Record::Kind::Extension;
  out.text = Text(rec.name);
  for (uint32_t i = 0; i < rec.propertyCount; ++i) {
    const host::PropertyRec& p = rec.properties[i];
    out.members.push_back({Member::Kind::Property, Text(p.name), Text(p.type), p.setter != 0});
  }
  for (uint32_t i = 0; i < rec.methodCount; ++i) {
    const host::MethodRec& m = rec.methods[i];
    out.members.push_back({Member::Kind::Method, Text(m.declaration), "", m.setter != 0});
  }
  // An extension brings no events; one that does shows them here and not in the listing.
  for (uint32_t i = 0; i < rec.eventCount; ++i) {
    out.members.push_back({Member::Kind::Event, Text(rec.events[i].declaration), "", false});
  }
  if (r.propertyCount != rec.propertyCount || r.methodCount != rec.methodCount) {
    ADD_FAILURE() << "the host took " << r.propertyCount << " of " << rec.propertyCount << " properties and "
                  << r.methodCount << " of " << rec.methodCount << " methods of " << out.text;
  }
  return out;
}

}  // namespace

golden::Listing RegisteredListing(const host::Host& host, const std::string& dll) {
  golden::Listing listing{dll, {}};
  for (const host::Registration& r : host.registrations()) {
    if (r.plugin == nullptr || r.plugin->name != dll) continue;
    if (r.kind == host::Registration::Kind::Method) {
      const auto& m = *static_cast<const host::MethodRec*>(r.record);
      listing.records.push_back({Record::Kind::Method, Text(m.declaration), m.setter != 0, {}});
    } else {
      listing.records.push_back(ListedClass(r));
    }
  }
  return listing;
}

void ExpectRegisteredAsListed(const host::Host& host, const std::string& dll) {
  const std::string listed = golden::ListingText(golden::ReadListing(dll));
  const std::string registered = golden::ListingText(RegisteredListing(host, dll));
  EXPECT_FALSE(listed.empty()) << "tests/plughost/golden/" << dll << ".list lists nothing";
  EXPECT_TRUE(listed == registered) << dll << ".dll registers other than tests/plughost/golden/" << dll
                                    << ".list states, at " << golden::FirstDifference(listed, registered);
}

const host::Registration* ClassRegistration(const host::Host& host, const std::string& className) {
  for (const host::Registration& r : host.registrations()) {
    if (r.kind != host::Registration::Kind::Method && r.name == className) return &r;
  }
  return nullptr;
}
