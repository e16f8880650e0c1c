// The statement language of plughost: a small subset of the host language's call
// syntax, parsed into a tree before anything runs, so that a statement with a syntax
// error or a bad literal has no effect at all.
//
//   statement  := [ target "=" ] expr
//               | On SOURCE "." EVENT [ Show expr { "," expr } ] [ Return expr ]
//               | Off SOURCE "." EVENT
//   target     := NAME                       a variable
//               | NAME "(" args ")"           a global method's assignment form
//               | postfix "." NAME [ "(" args ")" ]   a property or a method's assignment form
//   expr       := unary { ("+" | "-") unary }
//   unary      := "-" unary | postfix
//   postfix    := primary { "." NAME [ "(" args ")" ] }
//   primary    := INTEGER | DOUBLE | STRING | True | False | nil
//               | New NAME | NAME [ "(" args ")" ] | "(" expr ")"
//
// Literals: decimal Integers (a leading "-" folds into the literal, so -2147483648 is
// one), "&hFF" and "0xFF" as 32-bit patterns (&hFFFFFFFF is -1), Doubles ("1.5",
// "2e3", "1e+21"), strings in double quotes with \xNN, \\ and \" escapes. Names and
// keywords ignore case. A "'" outside a string starts a comment.
//
// On attaches a handler to an event of an object (SOURCE a variable) or of a class
// (SOURCE a class name, for every instance without a handler of its own); Off removes
// it. The Show and Return expressions are kept unevaluated: they run each time the
// event is raised, with the event's parameters as variables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plughost {

struct Expr {
  enum class Kind {
    Integer,   // integer
    Double,    // dbl
    String,    // text holds the bytes
    Boolean,   // boolean
    Nil,
    Name,      // a variable, or a global method called without parentheses
    Call,      // name(args): a builtin or a global method
    Member,    // operands[0].name, with args when hasArgs
    New,       // New name
    Add,       // operands[0] + operands[1]
    Subtract,  // operands[0] - operands[1]
    Negate,    // -operands[0]
  };
  Kind kind = Kind::Nil;
  int32_t integer = 0;
  double dbl = 0;
  bool boolean = false;
  std::string text;  // a name, or a string literal's bytes
  bool hasArgs = false;
  std::vector<Expr> args;
  std::vector<Expr> operands;
  int height = 1;  // nodes on the longest path down from here
};

struct Statement {
  enum class Kind {
    Empty,        // blank or a comment
    Expression,   // value
    SetVariable,  // variable = value
    Assign,       // target = value, through a setter (target is a Call or Member)
    Handle,       // On source.event [Show shows...] [Return value]
    Unhandle,     // Off source.event
  };
  Kind kind = Kind::Empty;
  std::string variable;
  Expr target;
  Expr value;
  // Handle and Unhandle.
  std::string source, event;
  std::vector<Expr> shows;
  bool hasAnswer = false;  // a Return clause: its expression is `value`
};

// Parses one statement; false and a one-line reason in `error` if it is malformed.
bool ParseStatement(const std::string& line, Statement& out, std::string& error);

// How nested an expression may be (parentheses, calls, operator chains), so that no
// input line can exhaust the runner's stack.
constexpr int kMaxExpressionDepth = 64;

}  // namespace plughost
