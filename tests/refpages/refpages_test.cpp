// refpages: reading reference texts and skeleton pages, and merging them. Each case is
// a reference text against one small skeleton (in the form plughost --markdown writes)
// and the problems it must raise, or the page it must give.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/refpages/merge.h"
#include "tools/refpages/reference_text.h"
#include "tools/refpages/skeleton.h"

namespace {

using refpages::EntryKind;

constexpr char kSkeleton[] = R"md(# demo.dll

What `demo.dll` adds to the language, in the order the host receives it.
Generated from the built DLL by `./build.sh docs` (`plughost --markdown`); do not edit.

Interface version: 5. Registers 2 global methods, 1 class and 1 class extension.

## Global methods

| Method | Declaration | Assignable |
|---|---|---|
| `Twice` | `Twice(x as Integer) as Integer` |  |
| `Zero` | `Zero() as Integer` |  |

## Class `Box`

A plug-in class with 4 bytes of instance data, a constructor and no destructor.

### Properties

| Property | Type | Assignable |
|---|---|---|
| `Size` | `Integer` | yes |

### Methods

| Method | Declaration | Assignable |
|---|---|---|
| `Item` | `Item(i as Integer) as String` | yes |

### Events

| Event | Declaration |
|---|---|
| `Changed` | `Changed (value as Integer)` |

## Extension of `MemoryBlock`

Members added to the host's class `MemoryBlock`.

### Methods

| Method | Declaration | Assignable |
|---|---|---|
| `Pipe` | ``` `A\|B` ``` |  |
)md";

// A reference text for kSkeleton with every field that each entry needs.
constexpr char kComplete[] = R"txt(# demo.dll's members
== overview
Demo members.

== method "Twice(x as Integer) as Integer"
Doubles x.
Arguments: any Integer; the result wraps.
Raises: nothing.
Example:
> Twice(2)
4

== method "Zero() as Integer"
Gives 0.
Raises: nothing.
Example:
> Zero()
0

== class Box
A box.
Example:
> b = New Box
> b
<Box>

== Box property Size as Integer
The size.
Arguments: the assigned size; negative sizes read back as 0.
Raises: nothing.
Example:
> b = New Box
> b.Size
0

== Box method "Item(i as Integer) as String"
An item.

Two paragraphs.
Arguments:
- i below 0: nil
- i too large: nil
Raises: OutOfBoundsException when the box is shut.
Note: items are strings.
Example: with other.dll, more.dll
> b = New Box
> b.Item(0)
nil

== Box event "Changed (value as Integer)"
Raised when the size changes.
Example:
> New Box
<Box>

== extension MemoryBlock
Members for blocks.
Example:
> 2
2

== MemoryBlock method "`A|B`"
Odd.
Raises: nothing.
Example:
> 1
1
)txt";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string Problems(const refpages::MergedPage& page) {
  std::string all;
  for (const std::string& p : page.problems) all += p + "\n";
  return all;
}

TEST(Refpages, SkeletonSectionsAndRegistrations) {
  const refpages::Skeleton s = refpages::ParseSkeleton(kSkeleton);
  EXPECT_TRUE(s.problems.empty());
  ASSERT_EQ(s.sections.size(), 3u);
  EXPECT_EQ(s.sections[0].ownerKey, "");
  EXPECT_EQ(s.sections[1].ownerKey, "class Box");
  EXPECT_EQ(s.sections[2].ownerKey, "extension MemoryBlock");
  std::vector<std::string> keys;
  std::vector<bool> assignable;
  for (const refpages::Section& sec : s.sections) {
    for (const refpages::Registration& r : sec.registrations) {
      keys.push_back(r.key);
      assignable.push_back(r.assignable);
    }
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"method \"Twice(x as Integer) as Integer\"", "method \"Zero() as Integer\"",
                                            "Box property Size as Integer", "Box method \"Item(i as Integer) as String\"",
                                            "Box event \"Changed (value as Integer)\"", "MemoryBlock method \"`A|B`\""}));
  EXPECT_EQ(assignable, (std::vector<bool>{false, false, true, true, false, false}));
}

TEST(Refpages, KeysOfEveryKind) {
  struct Case {
    const char* key;
    bool valid;
    EntryKind kind;
    const char* owner;
    const char* declaration;
  };
  const Case cases[] = {
      {"overview", true, EntryKind::Overview, "", ""},
      {"method \"F(a as Integer)\"", true, EntryKind::GlobalMethod, "", "F(a as Integer)"},
      {"class QorBitSet", true, EntryKind::Class, "QorBitSet", ""},
      {"extension MemoryBlock", true, EntryKind::Extension, "MemoryBlock", ""},
      {"Box property Size as Integer", true, EntryKind::Property, "Box", "Size as Integer"},
      {"Box method \"Clear()\"", true, EntryKind::Method, "Box", "Clear()"},
      {"KeyManager event \"KeyUp (target as Object, key as Keystroke)\"", true, EntryKind::Event, "KeyManager",
       "KeyUp (target as Object, key as Keystroke)"},
      {"method F(a as Integer)", false, {}, "", ""},         // not quoted
      {"method \"F()\" extra", false, {}, "", ""},           // text after the quote
      {"method \"\"", false, {}, "", ""},                    // empty declaration
      {"class Two Words", false, {}, "", ""},
      {"Box property Size", false, {}, "", ""},              // no type
      {"Box property Size as Long Integer", false, {}, "", ""},
      {"Box field \"X\"", false, {}, "", ""},
      {"property Size as Integer", false, {}, "", ""},       // a member needs its owner
      {"Box", false, {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    refpages::Entry e;
    EXPECT_EQ(refpages::ParseKey(c.key, e), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.owner, c.owner);
    EXPECT_EQ(e.declaration, c.declaration);
  }
}

TEST(Refpages, EntryFieldsAndExample) {
  const refpages::ReferenceText t = refpages::ParseReferenceText(kComplete);
  EXPECT_TRUE(t.problems.empty());
  const refpages::Entry* item = t.Find("Box method \"Item(i as Integer) as String\"");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->description, (std::vector<std::string>{"An item.", "", "Two paragraphs."}));
  EXPECT_EQ(item->arguments, (std::vector<std::string>{"- i below 0: nil", "- i too large: nil"}));
  EXPECT_EQ(item->raises, (std::vector<std::string>{"OutOfBoundsException when the box is shut."}));
  EXPECT_EQ(item->note, (std::vector<std::string>{"items are strings."}));
  EXPECT_EQ(item->example.extraDlls, (std::vector<std::string>{"other.dll", "more.dll"}));
  EXPECT_EQ(item->example.Script(), "b = New Box\nb.Item(0)\n");
  EXPECT_EQ(item->example.ExpectedOutput(), "nil\n");
  EXPECT_TRUE(item->TakesArguments());
  EXPECT_FALSE(t.Find("method \"Zero() as Integer\"")->TakesArguments());
  // Carriage returns of a file written on Windows are dropped.
  const refpages::ReferenceText crlf = refpages::ParseReferenceText(
      "== method \"Zero() as Integer\"\r\nGives 0.\r\nRaises: nothing.\r\nExample:\r\n> Zero()\r\n0\r\n");
  EXPECT_TRUE(crlf.problems.empty());
  ASSERT_EQ(crlf.entries.size(), 1u);
  EXPECT_EQ(crlf.entries[0].example.Script(), "Zero()\n");
  EXPECT_EQ(crlf.entries[0].example.ExpectedOutput(), "0\n");
}

// The complete text merges without a problem: every line of the skeleton is kept, in
// order, and each entry lands in its section, after the tables.
TEST(Refpages, MergeKeepsTheSkeletonAndPlacesEveryEntry) {
  const refpages::MergedPage page = refpages::MergePage(kSkeleton, kComplete, "demo/reference.txt");
  EXPECT_EQ(Problems(page), "");
  std::istringstream skeleton(kSkeleton);
  size_t at = 0;
  for (std::string line; std::getline(skeleton, line);) {
    if (line.empty()) continue;
    const size_t found = page.markdown.find(line + "\n", at);
    ASSERT_NE(found, std::string::npos) << "skeleton line lost or out of order: " << line;
    at = found + line.size();
  }
  const char* inOrder[] = {
      "demo/reference.txt",
      "Demo members.",
      "| `Zero` |",
      "### `Twice(x as Integer) as Integer`\n\nDoubles x.\n\n**Arguments:** any Integer; the result wraps.\n\n"
      "**Raises:** nothing.\n\n**Example:**\n\n```text\n> Twice(2)\n4\n```\n",
      "### `Zero() as Integer`",
      "## Class `Box`\n\nA plug-in class with 4 bytes of instance data, a constructor and no destructor.\n\nA box.\n",
      "### Properties",
      "| `Changed` |",
      "### Property `Size as Integer`",
      "### `Item(i as Integer) as String`\n\nAn item.\n\nTwo paragraphs.\n\n**Arguments:**\n\n- i below 0: nil\n",
      "**Note:** items are strings.\n",
      "**Example** (with `other.dll`, `more.dll` loaded):\n",
      "### Event `Changed (value as Integer)`",
      "## Extension of `MemoryBlock`",
      "### `` `A|B` ``",
  };
  at = 0;
  for (const char* piece : inOrder) {
    const size_t found = page.markdown.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << piece << "\n" << page.markdown;
    at = found;
  }
  EXPECT_EQ(page.markdown.back(), '\n');
  EXPECT_EQ(page.markdown.find("\n\n\n"), std::string::npos) << "no double blank lines";
}

// Each change to the complete text and the problem it must raise.
TEST(Refpages, MergeReportsWhatIsMissingOrWrong) {
  struct Case {
    const char* what;
    std::string text;
    const char* problem;
  };
  const std::string c = kComplete;
  const Case cases[] = {
      {"a registration without an entry", Replace(c, "== method \"Zero() as Integer\"", "== method \"One() as Integer\""),
       "method \"Zero() as Integer\": registered, but demo/reference.txt has no entry"},
      {"an entry naming nothing registered", Replace(c, "== method \"Zero() as Integer\"", "== method \"One() as Integer\""),
       "method \"One() as Integer\" names nothing the DLL registers"},
      {"an entry for the wrong owner", Replace(c, "== Box property Size", "== MemoryBlock property Size"),
       "MemoryBlock property Size as Integer names nothing"},
      {"a method with arguments and no Arguments", Replace(c, "Arguments: any Integer; the result wraps.\n", ""),
       "needs \"Arguments:\" (it takes arguments)"},
      {"an assignable property without Arguments",
       Replace(c, "Arguments: the assigned size; negative sizes read back as 0.\n", ""),
       "Box property Size as Integer: assignable, but its entry has no \"Arguments:\""},
      {"no Raises", Replace(c, "Gives 0.\nRaises: nothing.\n", "Gives 0.\n"), "needs \"Raises:\""},
      {"no description", Replace(c, "Gives 0.\n", ""), "needs a description"},
      {"no example", Replace(c, "Example:\n> Zero()\n0\n", ""), "needs an \"Example:\""},
      {"an example without a statement", Replace(c, "> Zero()\n0\n", "0\n"), "an example starts with a \"> \" statement"},
      {"an example of an empty statement", Replace(c, "> Zero()\n", ">\n"), "an empty statement"},
      {"a bad DLL list", Replace(c, "Example: with other.dll, more.dll", "Example: other.dll"),
       "\"Example:\" takes nothing or \"with a.dll, b.dll\""},
      {"a field twice", Replace(c, "Raises: nothing.\nExample:\n> Zero()", "Raises: nothing.\nRaises: again.\nExample:\n> Zero()"),
       "a second \"Raises:\""},
      {"a duplicate entry", c + "\n== method \"Zero() as Integer\"\nAgain.\nRaises: nothing.\nExample:\n> Zero()\n0\n",
       "a second entry for method \"Zero() as Integer\""},
      {"a malformed key", Replace(c, "== class Box", "== class"), "not a key: class"},
      {"text before the first entry", "stray\n" + c, "text before the first \"== \" entry"},
      {"an overview with an example", Replace(c, "Demo members.\n", "Demo members.\nExample:\n> 1\n1\n"),
       "the overview has a description and nothing else"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const refpages::MergedPage page = refpages::MergePage(kSkeleton, k.text, "demo/reference.txt");
    EXPECT_NE(Problems(page).find(k.problem), std::string::npos) << Problems(page);
  }
}

TEST(Refpages, SkeletonThatCannotBeRead) {
  struct Case {
    const char* what;
    std::string skeleton;
    const char* problem;
  };
  const std::string s = kSkeleton;
  const Case cases[] = {
      {"two pages", s + "\n# other.dll\n", "more than one page"},
      {"an unknown section", Replace(s, "## Global methods", "## Globals"), "a section of unknown kind"},
      {"an unknown table", Replace(s, "### Events", "### Signals"), "a table of unknown kind"},
      {"a row without code spans", Replace(s, "| `Zero` | `Zero() as Integer` |", "| Zero | Zero() |"),
       "a table row that names no registration"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const refpages::MergedPage page = refpages::MergePage(k.skeleton, kComplete, "demo/reference.txt");
    EXPECT_NE(Problems(page).find(k.problem), std::string::npos) << Problems(page);
  }
}

}  // namespace
