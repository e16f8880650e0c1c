#include "tools/plughost/syntax.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace plughost {
namespace {

struct SyntaxError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }
int HexValue(char c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

bool SameWord(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  }
  return i == a.size() && b[i] == 0;
}

// A character as it may be shown in a message.
std::string Shown(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x21 && u <= 0x7e) return std::string("'") + c + "'";
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02x", u);
  return text;
}

struct Token {
  enum class Kind { End, Integer, Double, String, Name, LParen, RParen, Comma, Dot, Equals, Plus, Minus };
  Kind kind = Kind::End;
  std::string text;       // the name, the string's bytes, or the literal as written
  uint64_t integer = 0;   // an Integer literal's value (decimal: up to 2^31)
  bool decimal = false;   // an Integer written in decimal (a "-" may fold into it)
  double dbl = 0;
};

class Lexer {
 public:
  explicit Lexer(const std::string& line) : s_(line) {}

  std::vector<Token> Tokens() {
    std::vector<Token> out;
    for (;;) {
      Token t = Next();
      const bool end = t.kind == Token::Kind::End;
      out.push_back(std::move(t));
      if (end) return out;
    }
  }

 private:
  char At(size_t i) const { return i < s_.size() ? s_[i] : '\0'; }

  Token Next() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    Token t;
    if (pos_ >= s_.size() || s_[pos_] == '\'') return t;  // the rest is a comment
    const char c = s_[pos_];
    if (IsNameStart(c)) {
      const size_t start = pos_;
      while (IsNameChar(At(pos_))) ++pos_;
      t.kind = Token::Kind::Name;
      t.text = s_.substr(start, pos_ - start);
      return t;
    }
    if (IsDigit(c) || c == '&') return Number();
    if (c == '"') return String();
    ++pos_;
    switch (c) {
      case '(': t.kind = Token::Kind::LParen; return t;
      case ')': t.kind = Token::Kind::RParen; return t;
      case ',': t.kind = Token::Kind::Comma; return t;
      case '.': t.kind = Token::Kind::Dot; return t;
      case '=': t.kind = Token::Kind::Equals; return t;
      case '+': t.kind = Token::Kind::Plus; return t;
      case '-': t.kind = Token::Kind::Minus; return t;
    }
    throw SyntaxError("unexpected character " + Shown(c));
  }

  // The literal from `start` to the end of its run of letters, digits and dots, for
  // a message.
  std::string Written(size_t start) const {
    size_t end = start;
    while (end < s_.size() && (IsNameChar(s_[end]) || s_[end] == '.' || s_[end] == '&')) ++end;
    return s_.substr(start, end - start);
  }

  Token Number() {
    const size_t start = pos_;
    Token t;
    t.kind = Token::Kind::Integer;
    const bool ampersandHex = s_[pos_] == '&' && (At(pos_ + 1) | 0x20) == 'h';
    const bool zeroXHex = s_[pos_] == '0' && (At(pos_ + 1) | 0x20) == 'x';
    if (s_[pos_] == '&' && !ampersandHex) throw SyntaxError("bad literal " + Written(start) + ": '&' starts &h hex");
    if (ampersandHex || zeroXHex) {
      pos_ += 2;
      const size_t digits = pos_;
      uint64_t v = 0;
      while (IsHexDigit(At(pos_))) {
        v = v * 16 + static_cast<uint64_t>(HexValue(s_[pos_++]));
        if (v > 0xFFFFFFFFu) throw SyntaxError("bad literal " + Written(start) + ": more than 32 bits");
      }
      if (pos_ == digits) throw SyntaxError("bad literal " + Written(start) + ": hex digits expected");
      if (IsNameChar(At(pos_))) throw SyntaxError("bad literal " + Written(start));
      t.integer = v;
      t.text = s_.substr(start, pos_ - start);
      return t;
    }
    while (IsDigit(At(pos_))) ++pos_;
    bool isDouble = false;
    if (At(pos_) == '.' && IsDigit(At(pos_ + 1))) {
      isDouble = true;
      ++pos_;
      while (IsDigit(At(pos_))) ++pos_;
    }
    if ((At(pos_) | 0x20) == 'e') {
      size_t p = pos_ + 1;
      if (At(p) == '+' || At(p) == '-') ++p;
      if (!IsDigit(At(p))) throw SyntaxError("bad literal " + Written(start) + ": exponent digits expected");
      while (IsDigit(At(p))) ++p;
      pos_ = p;
      isDouble = true;
    }
    if (IsNameChar(At(pos_))) throw SyntaxError("bad literal " + Written(start));
    t.text = s_.substr(start, pos_ - start);
    if (isDouble) {
      t.kind = Token::Kind::Double;
      errno = 0;
      t.dbl = std::strtod(t.text.c_str(), nullptr);
      if (std::isinf(t.dbl)) throw SyntaxError("bad literal " + t.text + ": out of the Double range");
      return t;
    }
    t.decimal = true;
    uint64_t v = 0;
    for (char d : t.text) {
      v = v * 10 + static_cast<uint64_t>(d - '0');
      // 2^31 itself is kept: it is an Integer only after a "-".
      if (v > 0x80000000u) throw SyntaxError("bad literal " + t.text + ": out of the Integer range");
    }
    t.integer = v;
    return t;
  }

  Token String() {
    Token t;
    t.kind = Token::Kind::String;
    ++pos_;
    for (;;) {
      if (pos_ >= s_.size()) throw SyntaxError("bad literal: string without its closing '\"'");
      const char c = s_[pos_++];
      if (c == '"') return t;
      if (c != '\\') {
        t.text += c;
        continue;
      }
      if (pos_ >= s_.size()) throw SyntaxError("bad literal: string without its closing '\"'");
      const char e = At(pos_++);
      if (e == '\\' || e == '"') {
        t.text += e;
      } else if (e == 'x' && IsHexDigit(At(pos_)) && IsHexDigit(At(pos_ + 1))) {
        t.text += static_cast<char>(HexValue(s_[pos_]) * 16 + HexValue(s_[pos_ + 1]));
        pos_ += 2;
      } else if (e == 'x') {
        throw SyntaxError("bad literal: \\x takes two hex digits");
      } else {
        const bool printable = e >= 0x21 && e <= 0x7e;
        throw SyntaxError("bad literal: unknown escape \\" + (printable ? std::string(1, e) : Shown(e)) +
                          " (only \\xNN, \\\\ and \\\" exist)");
      }
    }
  }

  const std::string& s_;
  size_t pos_ = 0;
};

const char* Describe(const Token& t) {
  switch (t.kind) {
    case Token::Kind::End: return "the end of the statement";
    case Token::Kind::Integer:
    case Token::Kind::Double: return "a number";
    case Token::Kind::String: return "a string";
    case Token::Kind::Name: return "a name";
    case Token::Kind::LParen: return "'('";
    case Token::Kind::RParen: return "')'";
    case Token::Kind::Comma: return "','";
    case Token::Kind::Dot: return "'.'";
    case Token::Kind::Equals: return "'='";
    case Token::Kind::Plus: return "'+'";
    case Token::Kind::Minus: return "'-'";
  }
  return "?";
}

bool IsKeyword(const std::string& name) {
  return SameWord(name, "true") || SameWord(name, "false") || SameWord(name, "nil") || SameWord(name, "new");
}

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

  Statement Parse() {
    Statement st;
    if (Peek().kind == Token::Kind::End) return st;
    // "On x.E" and "Off x.E": a keyword followed by a name (a variable or method named
    // On is followed by '=', '.', '(' or nothing).
    if (Peek().kind == Token::Kind::Name && (SameWord(Peek().text, "on") || SameWord(Peek().text, "off")) &&
        Peek(1).kind == Token::Kind::Name) {
      return Handler();
    }
    Expr first = Expression();
    if (Accept(Token::Kind::Equals)) {
      if (first.kind == Expr::Kind::Name) {
        st.kind = Statement::Kind::SetVariable;
        st.variable = first.text;
      } else if (first.kind == Expr::Kind::Call || first.kind == Expr::Kind::Member) {
        st.kind = Statement::Kind::Assign;
        st.target = std::move(first);
      } else {
        throw SyntaxError("only a variable, a method call or a property can be assigned");
      }
      st.value = Expression();
    } else {
      st.kind = Statement::Kind::Expression;
      st.value = std::move(first);
    }
    if (Peek().kind != Token::Kind::End) {
      throw SyntaxError(std::string(Describe(Peek())) + " where the statement should end");
    }
    return st;
  }

 private:
  Statement Handler() {
    Statement st;
    const bool on = SameWord(t_[pos_++].text, "on");
    st.kind = on ? Statement::Kind::Handle : Statement::Kind::Unhandle;
    st.source = Name("an object or class name");
    if (IsKeyword(st.source)) throw SyntaxError("expected an object or class name, found " + st.source);
    Expect(Token::Kind::Dot, "'.' and an event name");
    st.event = Name("an event name after '.'");
    if (on && Peek().kind == Token::Kind::Name && SameWord(Peek().text, "show")) {
      ++pos_;
      st.shows.push_back(Expression());
      while (Accept(Token::Kind::Comma)) st.shows.push_back(Expression());
    }
    if (on && Peek().kind == Token::Kind::Name && SameWord(Peek().text, "return")) {
      ++pos_;
      st.hasAnswer = true;
      st.value = Expression();
    }
    if (Peek().kind != Token::Kind::End) {
      throw SyntaxError(std::string(Describe(Peek())) + (on ? " where Show, Return or the end should be"
                                                             : " where the statement should end"));
    }
    return st;
  }

  const Token& Peek(size_t ahead = 0) const { return t_[std::min(pos_ + ahead, t_.size() - 1)]; }
  bool Accept(Token::Kind k) {
    if (Peek().kind != k) return false;
    ++pos_;
    return true;
  }
  void Expect(Token::Kind k, const char* what) {
    if (!Accept(k)) throw SyntaxError(std::string("expected ") + what + ", found " + Describe(Peek()));
  }
  std::string Name(const char* what) {
    if (Peek().kind != Token::Kind::Name) throw SyntaxError(std::string("expected ") + what + ", found " + Describe(Peek()));
    return t_[pos_++].text;
  }

  // Keeps the parser's recursion and the tree's height within kMaxExpressionDepth.
  struct Nesting {
    explicit Nesting(int& depth) : depth_(depth) {
      if (++depth_ > kMaxExpressionDepth) throw SyntaxError("expression nested too deeply");
    }
    ~Nesting() { --depth_; }
    int& depth_;
  };
  static Expr Node(Expr::Kind kind, std::vector<Expr> operands) {
    Expr e;
    e.kind = kind;
    e.operands = std::move(operands);
    Grow(e);
    return e;
  }
  static void Grow(Expr& e) {
    int h = 0;
    for (const Expr& o : e.operands) h = std::max(h, o.height);
    for (const Expr& a : e.args) h = std::max(h, a.height);
    e.height = h + 1;
    if (e.height > kMaxExpressionDepth) throw SyntaxError("expression nested too deeply");
  }

  Expr Expression() {
    Nesting nest(depth_);
    Expr left = Unary();
    for (;;) {
      Expr::Kind op;
      if (Accept(Token::Kind::Plus)) {
        op = Expr::Kind::Add;
      } else if (Accept(Token::Kind::Minus)) {
        op = Expr::Kind::Subtract;
      } else {
        return left;
      }
      std::vector<Expr> operands;
      operands.push_back(std::move(left));
      operands.push_back(Unary());
      left = Node(op, std::move(operands));
    }
  }

  Expr Unary() {
    Nesting nest(depth_);
    if (!Accept(Token::Kind::Minus)) return Postfix();
    // "-" and a decimal literal make one literal, so that -2147483648 is an Integer.
    if (Peek().kind == Token::Kind::Integer && Peek().decimal && Peek(1).kind != Token::Kind::Dot) {
      Expr e;
      e.kind = Expr::Kind::Integer;
      e.integer = static_cast<int32_t>(-static_cast<int64_t>(t_[pos_++].integer));
      return e;
    }
    std::vector<Expr> operand;
    operand.push_back(Unary());
    return Node(Expr::Kind::Negate, std::move(operand));
  }

  Expr Postfix() {
    Expr e = Primary();
    while (Accept(Token::Kind::Dot)) {
      Expr m;
      m.kind = Expr::Kind::Member;
      m.text = Name("a member name after '.'");
      m.operands.push_back(std::move(e));
      if (Peek().kind == Token::Kind::LParen) Arguments(m);
      Grow(m);
      e = std::move(m);
    }
    return e;
  }

  void Arguments(Expr& call) {
    Nesting nest(depth_);
    Expect(Token::Kind::LParen, "'('");
    call.hasArgs = true;
    if (Accept(Token::Kind::RParen)) return;
    for (;;) {
      call.args.push_back(Expression());
      if (Accept(Token::Kind::RParen)) return;
      Expect(Token::Kind::Comma, "',' or ')'");
    }
  }

  Expr Primary() {
    Expr e;
    const Token& t = Peek();
    switch (t.kind) {
      case Token::Kind::Integer:
        if (t.decimal && t.integer > 0x7FFFFFFFu) {
          throw SyntaxError("bad literal " + t.text + ": out of the Integer range");
        }
        e.kind = Expr::Kind::Integer;
        e.integer = static_cast<int32_t>(static_cast<uint32_t>(t.integer));
        ++pos_;
        return e;
      case Token::Kind::Double:
        e.kind = Expr::Kind::Double;
        e.dbl = t.dbl;
        ++pos_;
        return e;
      case Token::Kind::String:
        e.kind = Expr::Kind::String;
        e.text = t.text;
        ++pos_;
        return e;
      case Token::Kind::LParen: {
        ++pos_;
        Expr inner = Expression();
        Expect(Token::Kind::RParen, "')'");
        return inner;
      }
      case Token::Kind::Name: break;
      default: throw SyntaxError(std::string("expected a value, found ") + Describe(t));
    }
    const std::string name = t_[pos_++].text;
    if (SameWord(name, "true") || SameWord(name, "false")) {
      e.kind = Expr::Kind::Boolean;
      e.boolean = SameWord(name, "true");
      return e;
    }
    if (SameWord(name, "nil")) {
      e.kind = Expr::Kind::Nil;
      return e;
    }
    if (SameWord(name, "new")) {
      e.kind = Expr::Kind::New;
      e.text = Name("a class name after New");
      if (IsKeyword(e.text)) throw SyntaxError("expected a class name after New, found " + e.text);
      // "New Name()" is allowed: the constructor takes no arguments.
      if (Accept(Token::Kind::LParen)) Expect(Token::Kind::RParen, "')' (New takes no arguments)");
      return e;
    }
    e.text = name;
    if (Peek().kind == Token::Kind::LParen) {
      e.kind = Expr::Kind::Call;
      Arguments(e);
      Grow(e);
    } else {
      e.kind = Expr::Kind::Name;
    }
    return e;
  }

  std::vector<Token> t_;
  size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

bool ParseStatement(const std::string& line, Statement& out, std::string& error) {
  try {
    out = Parser(Lexer(line).Tokens()).Parse();
    return true;
  } catch (const SyntaxError& e) {
    out = Statement{};
    error = e.what();
    return false;
  }
}

}  // namespace plughost
