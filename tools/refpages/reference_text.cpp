#include "tools/refpages/reference_text.h"

#include <set>
#include <sstream>

namespace refpages {
namespace {

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

bool Blank(const std::string& s) { return Trim(s).empty(); }

// A quoted declaration that makes up the rest of `s`: "text" with nothing after it.
bool Quoted(const std::string& s, std::string& inside) {
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
  inside = s.substr(1, s.size() - 2);
  return !inside.empty() && inside.find('"') == std::string::npos;
}

bool Word(const std::string& s) { return !s.empty() && s.find_first_of(" \t\"") == std::string::npos; }

void DropTrailingBlanks(std::vector<std::string>& lines) {
  while (!lines.empty() && Blank(lines.back())) lines.pop_back();
}

enum class Field { Description, Arguments, Raises, Note, Example };

struct FieldName {
  const char* label;
  Field field;
};
constexpr FieldName kFields[] = {
    {"Arguments:", Field::Arguments}, {"Raises:", Field::Raises}, {"Note:", Field::Note}, {"Example:", Field::Example}};

// The list of DLLs after "Example: with": "a.dll, b.dll".
bool ExtraDlls(const std::string& rest, std::vector<std::string>& dlls) {
  const std::string text = Trim(rest);
  if (text.empty()) return true;
  if (!StartsWith(text, "with ")) return false;
  std::istringstream list(text.substr(5));
  std::string name;
  while (std::getline(list, name, ',')) {
    name = Trim(name);
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".dll") != 0 || !Word(name)) return false;
    dlls.push_back(name);
  }
  return !dlls.empty();
}

const char* KindName(EntryKind k) {
  switch (k) {
    case EntryKind::Overview: return "the overview";
    case EntryKind::GlobalMethod: return "a global method";
    case EntryKind::Class: return "a class";
    case EntryKind::Extension: return "an extension";
    case EntryKind::Property: return "a property";
    case EntryKind::Method: return "a method";
    case EntryKind::Event: return "an event";
  }
  return "";
}

// The fields every kind of entry must have.
void CheckComplete(const Entry& e, std::vector<Problem>& problems) {
  auto missing = [&](const char* what) {
    problems.push_back({e.line, e.key + ": " + KindName(e.kind) + " needs " + what});
  };
  if (e.description.empty()) missing("a description");
  if (e.kind == EntryKind::Overview) {
    if (!e.arguments.empty() || !e.raises.empty() || !e.example.empty()) {
      problems.push_back({e.line, "the overview has a description and nothing else"});
    }
    return;
  }
  const bool callable =
      e.kind == EntryKind::GlobalMethod || e.kind == EntryKind::Method || e.kind == EntryKind::Property;
  if (callable && e.raises.empty()) missing("\"Raises:\"");
  if (e.TakesArguments() && e.arguments.empty()) missing("\"Arguments:\" (it takes arguments)");
  if (e.example.empty()) {
    missing("an \"Example:\"");
  } else if (!e.example.lines.front().statement) {
    problems.push_back({e.exampleLine, e.key + ": an example starts with a \"> \" statement"});
  }
}

}  // namespace

std::string Example::Script() const {
  std::string s;
  for (const ExampleLine& l : lines) {
    if (l.statement) s += l.text + "\n";
  }
  return s;
}

std::string Example::ExpectedOutput() const {
  std::string s;
  for (const ExampleLine& l : lines) {
    if (!l.statement) s += l.text + "\n";
  }
  return s;
}

bool Entry::TakesArguments() const {
  if (kind != EntryKind::GlobalMethod && kind != EntryKind::Method) return false;
  const size_t open = declaration.find('(');
  const size_t close = declaration.find(')', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || close == std::string::npos) return false;
  return !Blank(declaration.substr(open + 1, close - open - 1));
}

const Entry* ReferenceText::Find(const std::string& key) const {
  for (const Entry& e : entries) {
    if (e.key == key) return &e;
  }
  return nullptr;
}

bool ParseKey(const std::string& key, Entry& e) {
  if (key == "overview") {
    e.kind = EntryKind::Overview;
    return true;
  }
  const size_t space = key.find(' ');
  if (space == std::string::npos) return false;
  const std::string first = key.substr(0, space), rest = key.substr(space + 1);
  if (first == "method") {
    e.kind = EntryKind::GlobalMethod;
    return Quoted(rest, e.declaration);
  }
  if (first == "class" || first == "extension") {
    e.kind = first == "class" ? EntryKind::Class : EntryKind::Extension;
    e.owner = rest;
    return Word(rest);
  }
  if (first == "property" || first == "event" || !Word(first)) return false;
  // OWNER property NAME as TYPE | OWNER method "DECL" | OWNER event "DECL"
  e.owner = first;
  const size_t space2 = rest.find(' ');
  if (space2 == std::string::npos) return false;
  const std::string what = rest.substr(0, space2), tail = rest.substr(space2 + 1);
  if (what == "method" || what == "event") {
    e.kind = what == "method" ? EntryKind::Method : EntryKind::Event;
    return Quoted(tail, e.declaration);
  }
  if (what == "property") {
    e.kind = EntryKind::Property;
    const size_t as = tail.find(" as ");
    if (as == std::string::npos || !Word(tail.substr(0, as)) || !Word(tail.substr(as + 4))) return false;
    e.declaration = tail;
    return true;
  }
  return false;
}

ReferenceText ParseReferenceText(const std::string& text) {
  ReferenceText r;
  std::set<std::string> keys;
  Entry* e = nullptr;
  Field field = Field::Description;
  std::set<Field> seen;

  auto finish = [&] {
    if (e == nullptr) return;
    DropTrailingBlanks(e->description);
    DropTrailingBlanks(e->arguments);
    DropTrailingBlanks(e->raises);
    DropTrailingBlanks(e->note);
    CheckComplete(*e, r.problems);
  };

  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (StartsWith(line, "#")) continue;
    if (StartsWith(line, "== ")) {
      finish();
      r.entries.emplace_back();
      e = &r.entries.back();
      e->key = Trim(line.substr(3));
      e->line = number;
      field = Field::Description;
      seen.clear();
      if (!ParseKey(e->key, *e)) r.problems.push_back({number, "not a key: " + e->key});
      if (!keys.insert(e->key).second) r.problems.push_back({number, "a second entry for " + e->key});
      continue;
    }
    if (e == nullptr) {
      if (!Blank(line)) r.problems.push_back({number, "text before the first \"== \" entry"});
      continue;
    }
    if (field == Field::Example) {
      if (Blank(line)) continue;
      if (StartsWith(line, "> ")) {
        e->example.lines.push_back({true, line.substr(2)});
      } else if (line == ">") {
        r.problems.push_back({number, e->key + ": an empty statement"});
      } else {
        e->example.lines.push_back({false, line});
      }
      continue;
    }
    bool started = false;
    for (const FieldName& f : kFields) {
      if (!StartsWith(line, f.label)) continue;
      started = true;
      if (!seen.insert(f.field).second) r.problems.push_back({number, e->key + ": a second \"" + f.label + "\""});
      field = f.field;
      const std::string rest = line.substr(std::string(f.label).size());
      if (field == Field::Example) {
        e->exampleLine = number;
        if (!ExtraDlls(rest, e->example.extraDlls)) {
          r.problems.push_back({number, e->key + ": \"Example:\" takes nothing or \"with a.dll, b.dll\""});
        }
      } else if (!Blank(rest)) {
        std::vector<std::string>& lines = field == Field::Arguments ? e->arguments
                                          : field == Field::Raises  ? e->raises
                                                                    : e->note;
        lines.push_back(Trim(rest));
      }
      break;
    }
    if (started) continue;
    std::vector<std::string>& lines = field == Field::Description ? e->description
                                      : field == Field::Arguments ? e->arguments
                                      : field == Field::Raises    ? e->raises
                                                                  : e->note;
    if (lines.empty() && Blank(line)) continue;  // no leading blank lines
    lines.push_back(line);
  }
  finish();
  return r;
}

}  // namespace refpages
