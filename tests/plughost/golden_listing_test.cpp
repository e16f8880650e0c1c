// The reader of the listings (tools/listing/listing.h) that the DLL suites and the
// bare-metal image take their declarations, versions, data sizes and flags from: every
// committed listing reads back line for line, each kind of line gives the fields it
// states, and a line it cannot read is reported rather than skipped or misread.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/golden_listing.h"

namespace {

using listing::ClassFields;
using listing::Member;
using listing::Record;

const std::string kGoldenDir = std::string(PLUG_SOURCE_DIR) + "/tests/plughost/golden";

TEST(GoldenListing, EveryCommittedListingReadsBackLineForLine) {
  for (const std::string& dll : golden::ShippedDlls()) {
    SCOPED_TRACE(dll);
    std::ifstream f(kGoldenDir + "/" + dll + ".list", std::ios::binary);
    std::ostringstream text;
    text << f.rdbuf();
    const listing::Listing l = golden::ReadListing(dll);
    EXPECT_FALSE(l.records.empty());
    EXPECT_GE(l.interfaceVersion, 0);
    const std::string again = listing::Text(l);
    EXPECT_TRUE(again == text.str()) << listing::FirstDifference(text.str(), again);
  }
}

TEST(GoldenListing, EachLineGivesItsFields) {
  const std::string text =
      "x.dll: interface version 3\n"
      "x.dll: method \"Plain() as Integer\"\n"
      "x.dll: method \"Set(i as Integer) as Integer\" [assignable]\n"
      "x.dll: class Thing\n"
      "x.dll:   record version 3, data 12, constructor, destructor\n"
      "x.dll:   property Size as Integer, flags 0\n"
      "x.dll:   property Owner as Thing, flags 2 [assignable]\n"
      "x.dll:   method \"Say(s as String) as \"quoted\"\" [assignable]\n"
      "x.dll:   event \"Changed (value as Integer)\"\n"
      "x.dll: class Bare\n"
      "x.dll:   record version 5, data 0, destructor\n"
      "x.dll: extension MemoryBlock\n"
      "x.dll:   record version 5, data 0\n"
      "x.dll:   method \"Clear()\"\n";
  std::vector<std::string> problems;
  const listing::Listing got = listing::Parse("x.dll", text, problems);
  EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
  EXPECT_EQ(got.interfaceVersion, 3);
  const std::vector<Record> want = {
      {Record::Kind::Method, "Plain() as Integer", false, {}, {}},
      {Record::Kind::Method, "Set(i as Integer) as Integer", true, {}, {}},
      {Record::Kind::Class,
       "Thing",
       false,
       ClassFields{3, 12, true, true},
       {{Member::Kind::Property, "Size", "Integer", 0, false},
        {Member::Kind::Property, "Owner", "Thing", 2, true},
        {Member::Kind::Method, "Say(s as String) as \"quoted\"", "", 0, true},
        {Member::Kind::Event, "Changed (value as Integer)", "", 0, false}}},
      {Record::Kind::Class, "Bare", false, ClassFields{5, 0, false, true}, {}},
      {Record::Kind::Extension,
       "MemoryBlock",
       false,
       ClassFields{5, 0, false, false},
       {{Member::Kind::Method, "Clear()", "", 0, false}}},
  };
  EXPECT_TRUE(got.records == want);
  EXPECT_EQ(got.GlobalDeclarations(), (std::vector<std::string>{"Plain() as Integer", "Set(i as Integer) as Integer"}));
  EXPECT_EQ(got.Count(Record::Kind::Class), 2u);
  ASSERT_NE(got.Find("Thing"), nullptr);
  EXPECT_EQ(got.Find("Thing")->Of(Member::Kind::Property).size(), 2u);
  EXPECT_EQ(got.Find("MemoryBlock"), &got.records[4]);
  EXPECT_EQ(got.Find("Plain() as Integer"), nullptr);  // a global method is not a class
  EXPECT_EQ(listing::Text(got), text);
}

TEST(GoldenListing, LinesItCannotReadAreReported) {
  const char* const lines[] = {
      "method \"NoPrefix()\"",
      "y.dll: method \"OtherDll()\"",
      "x.dll:   method \"MemberBeforeAnyRecord()\"",
      "x.dll: method NotQuoted()",
      "x.dll: method \"Unclosed()",
      "x.dll: class Two Words",
      "x.dll: class ",
      "x.dll: structure Thing",
      "x.dll:method \"NoSpace()\"",
      "x.dll: interface version",
      "x.dll: interface version five",
      "x.dll: interface version -1",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    std::vector<std::string> problems;
    listing::Parse("x.dll", std::string(line) + "\n", problems);
    EXPECT_EQ(problems.size(), 1u);
  }
  // After a class line its record line must come first; members follow it.
  const char* const afterClass[] = {
      "x.dll:   property Size as Integer, flags 0",     // the record line is missing
      "x.dll:   record version 5",                      // no data size
      "x.dll:   record version 5, data 012",            // not as it is written
      "x.dll:   record version 5, data 4, destructor, constructor",
      "x.dll:   record version 5, data -4",
      "x.dll:   record version 5, data 4, finalizer",
      "x.dll: method \"Global()\"",                     // the class ends without its record line
  };
  for (const char* line : afterClass) {
    SCOPED_TRACE(line);
    std::vector<std::string> problems;
    listing::Parse("x.dll", std::string("x.dll: class Thing\n") + line + "\n", problems);
    EXPECT_EQ(problems.size(), 1u) << testing::PrintToString(problems);
  }
  const char* const members[] = {
      "x.dll:   property Size as Integer",  // no flags
      "x.dll:   property Size, flags 0",
      "x.dll:   property  as Integer, flags 0",
      "x.dll:   property Size as , flags 0",
      "x.dll:   property Size as Integer, flags x",
      "x.dll:   method Clear()",
      "x.dll:   event \"Changed ()\" [assignable]",
      "x.dll:   field Size",
      "x.dll:    method \"ThreeSpaces()\"",
      "x.dll:   record version 5, data 0",  // a second record line
  };
  for (const char* line : members) {
    SCOPED_TRACE(line);
    std::vector<std::string> problems;
    listing::Parse("x.dll", std::string("x.dll: class Thing\nx.dll:   record version 5, data 0\n") + line + "\n",
                   problems);
    EXPECT_EQ(problems.size(), 1u);
  }
  std::vector<std::string> problems;
  listing::Parse("x.dll", "x.dll: method \"Global()\"\nx.dll:   method \"Member()\"\n", problems);
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "line 2 is not a listing line of x.dll: x.dll:   method \"Member()\""}));
  problems.clear();
  listing::Parse("x.dll", "x.dll: method \"Global()\"\nx.dll: interface version 5\n", problems);
  EXPECT_EQ(problems.size(), 1u) << "the interface version comes first";
  problems.clear();
  listing::Parse("x.dll", "x.dll: extension MemoryBlock\n", problems);
  EXPECT_EQ(problems, (std::vector<std::string>{"line 2: the listing ends before the record line of MemoryBlock"}));
}

}  // namespace
