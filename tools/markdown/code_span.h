// A Markdown code span of any text: the reference pages and the runner's --markdown
// output both quote declarations, which may hold backticks and, in a table, pipes.
#pragma once

#include <algorithm>
#include <string>

namespace markdown {

// The fence is one backtick longer than the longest run inside, with a blank inside it
// when the text starts or ends with a backtick. In a table cell a pipe would end the
// cell, so it is escaped.
inline std::string CodeSpan(const std::string& text, bool inTableCell = false) {
  size_t longest = 0, run = 0;
  for (char c : text) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const std::string fence(longest + 1, '`');
  const bool pad = !text.empty() && (text.front() == '`' || text.back() == '`');
  std::string body;
  for (char c : text) body += inTableCell && c == '|' ? std::string("\\|") : std::string(1, c);
  return fence + (pad ? " " : "") + body + (pad ? " " : "") + fence;
}

}  // namespace markdown
