#include "host/declaration.h"

#include <cctype>

namespace host {
namespace {

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdent(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

class Scanner {
 public:
  explicit Scanner(const std::string& s) : s_(s) {}
  void Blanks() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }
  bool Ident(std::string& out) {
    if (pos_ >= s_.size() || !IsIdentStart(s_[pos_])) return false;
    size_t start = pos_;
    while (pos_ < s_.size() && IsIdent(s_[pos_])) ++pos_;
    out = s_.substr(start, pos_ - start);
    return true;
  }
  bool Char(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // " as " between blanks, any capitals.
  bool As() {
    size_t save = pos_;
    Blanks();
    std::string word;
    if (Ident(word) && SameName(word, "as") && pos_ < s_.size() && s_[pos_] == ' ') {
      Blanks();
      return true;
    }
    pos_ = save;
    return false;
  }
  bool AtEnd() const { return pos_ == s_.size(); }

 private:
  const std::string& s_;
  size_t pos_ = 0;
};

}  // namespace

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

TypeRef MakeType(const std::string& name) {
  TypeRef t;
  t.name = name;
  if (SameName(name, "integer")) {
    t.kind = TypeKind::Integer;
  } else if (SameName(name, "double")) {
    t.kind = TypeKind::Double;
  } else if (SameName(name, "boolean")) {
    t.kind = TypeKind::Boolean;
  } else if (SameName(name, "string")) {
    t.kind = TypeKind::String;
  } else {
    t.kind = TypeKind::Object;
  }
  return t;
}

bool ParseDeclaration(const std::string& text, Declaration& out, std::string& error) {
  out = Declaration{};
  out.text = text;
  Scanner s(text);
  if (!s.Ident(out.name)) {
    error = "a declaration starts with a name";
    return false;
  }
  s.Blanks();
  if (!s.Char('(')) {
    error = "'(' expected after the name";
    return false;
  }
  s.Blanks();
  if (!s.Char(')')) {
    for (;;) {
      Parameter p;
      std::string type;
      s.Blanks();
      if (!s.Ident(p.name) || !s.As() || !s.Ident(type)) {
        error = "a parameter is written 'name as Type'";
        return false;
      }
      p.type = MakeType(type);
      out.params.push_back(p);
      s.Blanks();
      if (s.Char(')')) break;
      if (!s.Char(',')) {
        error = "',' or ')' expected after a parameter";
        return false;
      }
    }
  }
  if (!s.AtEnd()) {
    std::string type;
    if (!s.As() || !s.Ident(type) || !s.AtEnd()) {
      error = "only ' as Type' may follow the parameter list";
      return false;
    }
    out.result = MakeType(type);
  }
  return true;
}

}  // namespace host
