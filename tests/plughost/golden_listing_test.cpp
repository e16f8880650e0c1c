// The reader of the golden listings that the DLL suites take their declarations from
// (tests/support/golden_listing.h): every committed listing reads back line for line,
// each kind of line gives the fields it states, and a line it cannot read is reported
// rather than skipped or misread.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <sstream>

#include "tests/support/golden_listing.h"

namespace {

using golden::Member;
using golden::Record;

const std::string kGoldenDir = std::string(PLUG_SOURCE_DIR) + "/tests/plughost/golden";

TEST(GoldenListing, EveryCommittedListingReadsBackLineForLine) {
  int listings = 0;
  DIR* d = opendir(kGoldenDir.c_str());
  ASSERT_NE(d, nullptr) << kGoldenDir;
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n.size() <= 5 || n.compare(n.size() - 5, 5, ".list") != 0) continue;
    const std::string dll = n.substr(0, n.size() - 5);
    SCOPED_TRACE(n);
    std::ifstream f(kGoldenDir + "/" + n, std::ios::binary);
    std::ostringstream text;
    text << f.rdbuf();
    const golden::Listing listing = golden::ReadListing(dll);
    EXPECT_FALSE(listing.records.empty());
    const std::string again = golden::ListingText(listing);
    EXPECT_TRUE(again == text.str()) << golden::FirstDifference(text.str(), again);
    ++listings;
  }
  closedir(d);
  EXPECT_GT(listings, 0);
}

TEST(GoldenListing, EachLineGivesItsFields) {
  const std::string text =
      "x.dll: method \"Plain() as Integer\"\n"
      "x.dll: method \"Set(i as Integer) as Integer\" [assignable]\n"
      "x.dll: class Thing\n"
      "x.dll:   property Size as Integer\n"
      "x.dll:   property Owner as Thing [assignable]\n"
      "x.dll:   method \"Say(s as String) as \"quoted\"\" [assignable]\n"
      "x.dll:   event \"Changed (value as Integer)\"\n"
      "x.dll: extension MemoryBlock\n"
      "x.dll:   method \"Clear()\"\n";
  std::vector<std::string> problems;
  const golden::Listing got = golden::ParseListing("x", text, problems);
  EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
  const std::vector<Record> want = {
      {Record::Kind::Method, "Plain() as Integer", false, {}},
      {Record::Kind::Method, "Set(i as Integer) as Integer", true, {}},
      {Record::Kind::Class,
       "Thing",
       false,
       {{Member::Kind::Property, "Size", "Integer", false},
        {Member::Kind::Property, "Owner", "Thing", true},
        {Member::Kind::Method, "Say(s as String) as \"quoted\"", "", true},
        {Member::Kind::Event, "Changed (value as Integer)", "", false}}},
      {Record::Kind::Extension, "MemoryBlock", false, {{Member::Kind::Method, "Clear()", "", false}}},
  };
  EXPECT_TRUE(got.records == want);
  EXPECT_EQ(got.GlobalDeclarations(), (std::vector<std::string>{"Plain() as Integer", "Set(i as Integer) as Integer"}));
  ASSERT_NE(got.Find("Thing"), nullptr);
  EXPECT_EQ(got.Find("Thing")->Of(Member::Kind::Property).size(), 2u);
  EXPECT_EQ(got.Find("MemoryBlock"), &got.records[3]);
  EXPECT_EQ(got.Find("Plain() as Integer"), nullptr);  // a global method is not a class
  EXPECT_EQ(golden::ListingText(got), text);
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
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    std::vector<std::string> problems;
    golden::ParseListing("x", std::string(line) + "\n", problems);
    EXPECT_EQ(problems.size(), 1u);
  }
  // Members: after a class line they read, after a global method they do not.
  const char* const members[] = {
      "x.dll:   property Size",
      "x.dll:   property  as Integer",
      "x.dll:   property Size as ",
      "x.dll:   method Clear()",
      "x.dll:   event \"Changed ()\" [assignable]",
      "x.dll:   field Size",
      "x.dll:    method \"ThreeSpaces()\"",
  };
  for (const char* line : members) {
    SCOPED_TRACE(line);
    std::vector<std::string> problems;
    golden::ParseListing("x", std::string("x.dll: class Thing\n") + line + "\n", problems);
    EXPECT_EQ(problems.size(), 1u);
  }
  std::vector<std::string> problems;
  golden::ParseListing("x", "x.dll: method \"Global()\"\nx.dll:   method \"Member()\"\n", problems);
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "line 2 is not a listing line of x.dll: x.dll:   method \"Member()\""}));
}

}  // namespace
