#include "tests/support/listed_registration.h"

#include <gtest/gtest.h>

namespace {

using listing::Member;
using listing::Record;

std::string Text(const char* s) { return s ? s : "(null)"; }

Record ListedClass(const host::Registration& r) {
  const host::ClassDefRec& rec = ClassRecord(r);
  Record out;
  out.kind = r.kind == host::Registration::Kind::Class ? Record::Kind::Class : Record::Kind::Extension;
  out.text = Text(rec.name);
  out.fields = {rec.version, rec.dataSize, rec.constructor != 0, rec.destructor != 0};
  for (uint32_t i = 0; i < rec.propertyCount; ++i) {
    const host::PropertyRec& p = rec.properties[i];
    out.members.push_back({Member::Kind::Property, Text(p.name), Text(p.type), p.flags, p.setter != 0});
  }
  for (uint32_t i = 0; i < rec.methodCount; ++i) {
    const host::MethodRec& m = rec.methods[i];
    out.members.push_back({Member::Kind::Method, Text(m.declaration), "", 0, m.setter != 0});
  }
  // An extension brings no events; one that does shows them here and not in the listing.
  for (uint32_t i = 0; i < rec.eventCount; ++i) {
    out.members.push_back({Member::Kind::Event, Text(rec.events[i].declaration), "", 0, false});
  }
  if (r.propertyCount != rec.propertyCount || r.methodCount != rec.methodCount) {
    ADD_FAILURE() << "the host took " << r.propertyCount << " of " << rec.propertyCount << " properties and "
                  << r.methodCount << " of " << rec.methodCount << " methods of " << out.text;
  }
  const struct {
    const char* what;
    bool table;
    uint32_t count;
  } tables[] = {{"properties", rec.properties != nullptr, rec.propertyCount},
                {"methods", rec.methods != nullptr, rec.methodCount},
                {"events", rec.events != nullptr, rec.eventCount}};
  for (const auto& t : tables) {
    if (t.count == 0 && t.table) ADD_FAILURE() << out.text << " hands a table of " << t.what << " with a count of 0";
  }
  return out;
}

}  // namespace

listing::Listing RegisteredListing(const host::Host& host, const std::string& dll) {
  listing::Listing out{dll + ".dll", -1, {}};
  for (const auto& plugin : host.plugins()) {
    if (plugin->name == dll) out.interfaceVersion = plugin->announcedVersion;
  }
  for (const host::Registration& r : host.registrations()) {
    if (r.plugin == nullptr || r.plugin->name != dll) continue;
    if (r.kind == host::Registration::Kind::Method) {
      const auto& m = *static_cast<const host::MethodRec*>(r.record);
      out.records.push_back({Record::Kind::Method, Text(m.declaration), m.setter != 0, {}, {}});
    } else {
      out.records.push_back(ListedClass(r));
    }
  }
  return out;
}

void ExpectRegisteredAsListed(const host::Host& host, const std::string& dll) {
  const listing::Listing listed = golden::ReadListing(dll);
  EXPECT_FALSE(listed.records.empty()) << "tests/plughost/golden/" << dll << ".list lists nothing";
  const std::string expected = listing::Text(listed);
  const std::string registered = listing::Text(RegisteredListing(host, dll));
  EXPECT_TRUE(expected == registered) << dll << ".dll registers other than tests/plughost/golden/" << dll
                                      << ".list states, at " << listing::FirstDifference(expected, registered);
}

const host::Registration* ClassRegistration(const host::Host& host, const std::string& className) {
  for (const host::Registration& r : host.registrations()) {
    if (r.kind != host::Registration::Kind::Method && r.name == className) return &r;
  }
  return nullptr;
}
