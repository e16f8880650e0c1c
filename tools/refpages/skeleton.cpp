/*
 * Reads the page back line by line. Lines before the first "## " heading form the header, and each
 * "## " heading opens a section whose kind sets the owner used in keys. "### " headings choose
 * which table the following rows fill. Each data row is split into cells and its code spans
 * unescaped, then turned into a key of the reference text. Unreadable headings and rows are
 * recorded in problems and the parse goes on.
 */
#include "tools/refpages/skeleton.h"

#include <sstream>

namespace refpages {
namespace {

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The text of one code span as plughost writes it in a heading or table cell: a fence
// of backticks, an optional blank on each side, the text with "|" escaped as "\|".
bool CodeSpan(const std::string& cell, std::string& text) {
  // The opening run of backticks sets the fence, and the cell must end with a run of the same
  // length.
  size_t fence = 0;
  while (fence < cell.size() && cell[fence] == '`') ++fence;
  if (fence == 0 || cell.size() < 2 * fence || cell.compare(cell.size() - fence, fence, std::string(fence, '`')) != 0) {
    return false;
  }
  std::string body = cell.substr(fence, cell.size() - 2 * fence);
  // The blanks are stripped only when both ends have one, so "`` x\|y ``" gives "x\|y" and then
  // "x|y".
  if (body.size() >= 2 && body.front() == ' ' && body.back() == ' ') body = body.substr(1, body.size() - 2);
  text.clear();
  for (size_t i = 0; i < body.size(); ++i) {
    // Only a backslash before "|" is dropped; any other backslash is kept.
    if (body[i] == '\\' && i + 1 < body.size() && body[i + 1] == '|') continue;
    text += body[i];
  }
  return true;
}

// The cells of a table row "| a | b | c |", split at "|" not escaped by "\".
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::string cell;
  // Starting at 1 skips the leading "|". Text after the last unescaped "|" is not returned as a
  // cell.
  for (size_t i = 1; i < row.size(); ++i) {
    if (row[i] == '|' && row[i - 1] != '\\') {
      const size_t b = cell.find_first_not_of(' ');
      const size_t e = cell.find_last_not_of(' ');
      // A cell of only blanks becomes "".
      cells.push_back(b == std::string::npos ? "" : cell.substr(b, e - b + 1));
      cell.clear();
    } else {
      cell += row[i];
    }
  }
  return cells;
}

enum class Table { None, Methods, Properties, Events };

// One table row of a section as a registration.
bool RowRegistration(const std::string& owner, Table table, const std::vector<std::string>& cells, Registration& r) {
  std::string name, second;
  if (cells.size() < 2 || !CodeSpan(cells[0], name) || !CodeSpan(cells[1], second)) return false;
  // Only a third cell of exactly "yes" marks the row assignable.
  r.assignable = cells.size() > 2 && cells[2] == "yes";
  switch (table) {
    case Table::Methods:
      // With owner QorBitSet and a second cell "Bit(bitNum as Integer) as Boolean", this gives
      // QorBitSet method "Bit(bitNum as Integer) as Boolean".
      r.key = (owner.empty() ? "method \"" : owner + " method \"") + second + "\"";
      return true;
    case Table::Properties:
      if (owner.empty()) return false;
      // A name cell `Bits` and a type cell `Integer` give "QorBitSet property Bits as Integer".
      r.key = owner + " property " + name + " as " + second;
      return true;
    case Table::Events:
      if (owner.empty()) return false;
      r.key = owner + " event \"" + second + "\"";
      return true;
    case Table::None:
      return false;
  }
  return false;
}

}  // namespace

Skeleton ParseSkeleton(const std::string& markdown) {
  Skeleton s;
  std::istringstream in(markdown);
  std::string line;
  Section* section = nullptr;
  std::string owner;  // the record name of the current class or extension section
  Table table = Table::None;
  int headings = 0;
  while (std::getline(in, line)) {
    // A second "# " heading is recorded, but its lines are still read.
    if (StartsWith(line, "# ") && ++headings > 1) s.problems.push_back("more than one page: " + line);
    if (StartsWith(line, "## ")) {
      s.sections.emplace_back();
      section = &s.sections.back();
      section->intro.push_back(line);
      std::string name;
      if (line == "## Global methods") {
        owner.clear();
        table = Table::Methods;
      } else if (StartsWith(line, "## Class ") && CodeSpan(line.substr(9), name)) {
        owner = name;
        section->ownerKey = "class " + name;
        table = Table::None;
      } else if (StartsWith(line, "## Extension of ") && CodeSpan(line.substr(16), name)) {
        owner = name;
        section->ownerKey = "extension " + name;
        table = Table::None;
      } else {
        s.problems.push_back("a section of unknown kind: " + line);
        owner.clear();
        table = Table::None;
      }
      continue;
    }
    if (section == nullptr) {
      s.header.push_back(line);
      continue;
    }
    if (StartsWith(line, "### ")) {
      // Any "### " heading replaces the current table kind, so rows under an unknown one fail.
      table = line == "### Properties" ? Table::Properties
              : line == "### Methods"  ? Table::Methods
              : line == "### Events"   ? Table::Events
                                       : Table::None;
      if (table == Table::None) s.problems.push_back("a table of unknown kind: " + line);
    }
    // Once the section's tables part has begun, every later line, blank or not, stays in tables.
    const bool inTables = !section->tables.empty() || StartsWith(line, "### ") || StartsWith(line, "| ");
    (inTables ? section->tables : section->intro).push_back(line);
    // Only lines starting "| " can be data. Separator rows such as "|---|" and column-heading rows
    // are skipped.
    if (!StartsWith(line, "| ") || StartsWith(line, "| Method |") || StartsWith(line, "| Property |") ||
        StartsWith(line, "| Event |")) {
      continue;
    }
    Registration r;
    if (RowRegistration(owner, table, Cells(line), r)) {
      section->registrations.push_back(r);
    } else {
      s.problems.push_back("a table row that names no registration: " + line);
    }
  }
  return s;
}

}  // namespace refpages
