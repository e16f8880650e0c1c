// Declarations in the host language, as plug-ins register them:
//   Name(a as Integer, s as String) as Boolean
//   KeyUp (target as Object, key as Keystroke)
// Type names are case-insensitive; anything that is not a built-in value type names a
// class.
#pragma once

#include <string>
#include <vector>

namespace host {

enum class TypeKind { Void, Integer, Double, Boolean, String, Object };

struct TypeRef {
  TypeKind kind = TypeKind::Void;
  std::string name;  // as written ("integer", "MemoryBlock", ...); empty for Void
};

struct Parameter {
  std::string name;
  TypeRef type;
};

struct Declaration {
  std::string text;  // verbatim
  std::string name;
  std::vector<Parameter> params;
  TypeRef result;  // Void for a method without a result
};

// The kind of a type name ("Integer", "boolean", "Window", ...).
TypeRef MakeType(const std::string& name);

// Parses `text`; false with a reason in `error` if it is not a declaration.
bool ParseDeclaration(const std::string& text, Declaration& out, std::string& error);

// Case-insensitive comparison of names, as the host language has them.
bool SameName(const std::string& a, const std::string& b);

}  // namespace host
