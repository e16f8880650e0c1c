#include "tools/refpages/merge.h"

#include <set>

#include "tools/markdown/code_span.h"
#include "tools/refpages/skeleton.h"

namespace refpages {
namespace {

void Append(std::string& out, const std::vector<std::string>& lines) {
  for (const std::string& l : lines) out += l + "\n";
}

void TrimBlankEnd(std::vector<std::string>& lines) {
  while (!lines.empty() && lines.back().find_first_not_of(" \t") == std::string::npos) lines.pop_back();
}

// A labelled field: "**Label:** first line" and the lines after it; a field that starts
// with a list or a table gets its label as a line of its own.
void Field(std::string& out, const char* label, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  out += "\n**";
  out += label;
  out += ":**";
  const std::string& first = lines.front();
  const bool block = first.rfind("- ", 0) == 0 || first.rfind("| ", 0) == 0 || first.rfind("* ", 0) == 0;
  out += block ? "\n\n" : " ";
  Append(out, lines);
}

void Example(std::string& out, const refpages::Example& ex) {
  if (ex.empty()) return;
  out += "\n**Example";
  if (!ex.extraDlls.empty()) {
    out += "** (with ";
    for (size_t i = 0; i < ex.extraDlls.size(); ++i) out += (i ? ", `" : "`") + ex.extraDlls[i] + "`";
    out += " loaded):\n\n";
  } else {
    out += ":**\n\n";
  }
  out += "```text\n";
  for (const ExampleLine& l : ex.lines) out += (l.statement ? "> " : "") + l.text + "\n";
  out += "```\n";
}

void Body(std::string& out, const Entry& e) {
  Append(out, e.description);
  Field(out, "Arguments", e.arguments);
  Field(out, "Raises", e.raises);
  Field(out, "Note", e.note);
  Example(out, e.example);
}

std::string Code(const std::string& text) { return markdown::CodeSpan(text); }

std::string Heading(const Entry& e) {
  switch (e.kind) {
    case EntryKind::Property: return "### Property " + Code(e.declaration);
    case EntryKind::Event: return "### Event " + Code(e.declaration);
    default: return "### " + Code(e.declaration);
  }
}

}  // namespace

MergedPage MergePage(const std::string& skeletonMarkdown, const std::string& referenceText,
                     const std::string& referenceName) {
  MergedPage page;
  const Skeleton skeleton = ParseSkeleton(skeletonMarkdown);
  const ReferenceText text = ParseReferenceText(referenceText);
  for (const std::string& p : skeleton.problems) page.problems.push_back("plughost --markdown: " + p);
  for (const Problem& p : text.problems) {
    page.problems.push_back(referenceName + ":" + std::to_string(p.line) + ": " + p.message);
  }

  std::set<std::string> registered;
  auto entryFor = [&](const std::string& key) -> const Entry* {
    registered.insert(key);
    const Entry* e = text.Find(key);
    if (e == nullptr) page.problems.push_back(key + ": registered, but " + referenceName + " has no entry for it");
    return e;
  };

  std::string& out = page.markdown;
  std::vector<std::string> header = skeleton.header;
  TrimBlankEnd(header);
  Append(out, header);
  out += "\nThe descriptions and examples come from `" + referenceName +
         "`. An example is a session of plughost, the command-line runner that comes with the sources: "
         "a line starting with `>` is a statement, the lines after it are what it prints. The tests run every "
         "example against the built DLL.\n";
  if (const Entry* overview = text.Find("overview")) {
    registered.insert("overview");
    out += "\n";
    Append(out, overview->description);
  }

  for (const Section& s : skeleton.sections) {
    std::vector<std::string> intro = s.intro, tables = s.tables;
    TrimBlankEnd(intro);
    TrimBlankEnd(tables);
    out += "\n";
    Append(out, intro);
    if (!s.ownerKey.empty()) {
      if (const Entry* e = entryFor(s.ownerKey)) {
        out += "\n";
        Body(out, *e);
      }
    }
    if (!tables.empty()) {
      out += "\n";
      Append(out, tables);
    }
    for (const Registration& r : s.registrations) {
      const Entry* e = entryFor(r.key);
      if (e == nullptr) continue;
      if (r.assignable && e->arguments.empty()) {
        page.problems.push_back(r.key + ": assignable, but its entry has no \"Arguments:\" for the assigned value");
      }
      out += "\n" + Heading(*e) + "\n\n";
      Body(out, *e);
    }
  }

  for (const Entry& e : text.entries) {
    if (!registered.count(e.key)) {
      page.problems.push_back(referenceName + ":" + std::to_string(e.line) + ": " + e.key +
                              " names nothing the DLL registers");
    }
  }
  return page;
}

}  // namespace refpages
