#include "tools/plughost/builtins.h"

#include <cstring>

#include "host/guard_alloc.h"
#include "tools/plughost/fault_guard.h"
#include "tools/plughost/outcome.h"
#include "tools/plughost/png_file.h"
#include "tools/plughost/value_text.h"

namespace plughost {

using host::Value;

std::string KindName(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Void: return "no value";
    case Value::Kind::Nil: return "nil";
    case Value::Kind::Integer: return "Integer";
    case Value::Kind::Double: return "Double";
    case Value::Kind::Boolean: return "Boolean";
    case Value::Kind::String: return "String";
    case Value::Kind::Object: return v.obj() ? v.ClassName() : "nil";
  }
  return "?";
}

namespace {

std::string WithArticle(const std::string& noun) {
  const char c = noun.empty() ? 'x' : static_cast<char>(noun[0] | 0x20);
  return (c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' ? "an " : "a ") + noun;
}

void* AddressOf(const Value& v) { return reinterpret_cast<void*>(static_cast<uintptr_t>(v.Bits())); }

// Copies `n` bytes under the fault guard; `what` names the builtin in the error.
void GuardedCopy(void* to, const void* from, size_t n, const char* what) {
  std::string fault;
  if (!RunCatchingFaults([&] { std::memcpy(to, from, n); }, fault)) {
    throw StatementError(std::string(what) + ": " + fault);
  }
}

}  // namespace

const Builtins::Row Builtins::kMemoryRows[] = {
    {"Alloc(size as Integer) as Integer", &Builtins::Alloc},
    {"Poke(address as Integer, bytes as String)", &Builtins::Poke},
    {"Peek(address as Integer, count as Integer) as String", &Builtins::Peek},
    {"NewMemoryBlock(size as Integer) as MemoryBlock", &Builtins::NewMemoryBlock},
    {"NewSurface(width as Integer, height as Integer, depth as Integer) as RGBSurface", &Builtins::NewSurface},
    {"SavePNG(surface as RGBSurface, path as String)", &Builtins::SavePNG},
    {"BlockBytes(block as MemoryBlock) as String", &Builtins::BlockBytes},
    {"Hex(bytes as String) as String", &Builtins::Hex},
    {nullptr, nullptr},
};

Builtins::Builtins(host::Host& host, DesktopDriver& desktop) : host_(host), desktop_(desktop) {
  AddRows(kMemoryRows);
  AddRows(kKeyboardRows);
}

void Builtins::AddRows(const Row* rows) {
  for (const Row* row = rows; row->declaration; ++row) {
    Entry e;
    std::string error;
    host::ParseDeclaration(row->declaration, e.decl, error);
    e.run = row->run;
    entries_.push_back(e);
  }
}

const Builtins::Entry* Builtins::Find(const std::string& name) const {
  for (const Entry& e : entries_) {
    if (host::SameName(e.decl.name, name)) return &e;
  }
  return nullptr;
}

bool Builtins::Has(const std::string& name) const { return Find(name) != nullptr; }

std::vector<std::string> Builtins::Declarations() const {
  std::vector<std::string> out;
  for (const Entry& e : entries_) out.push_back(e.decl.text);
  return out;
}

std::string Builtins::ArgumentMismatch(const Entry& e, const std::vector<Value>& args) const {
  const std::vector<host::Parameter>& params = e.decl.params;
  if (args.size() != params.size()) {
    return e.decl.name + " takes " + std::to_string(params.size()) + (params.size() == 1 ? " argument" : " arguments") +
           ", not " + std::to_string(args.size());
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const host::TypeRef& type = params[i].type;
    const Value& a = args[i];
    // What the host passes to a plug-in's parameter, but for nil where a named class is
    // declared: the builtins read through such an argument, so it must be an instance.
    const bool instanceNeeded = type.kind == host::TypeKind::Object && !host::SameName(type.name, "Object");
    if (!host_.AcceptsValue(type, a) || (instanceNeeded && a.obj() == nullptr)) {
      return e.decl.name + ": " + params[i].name + " must be " + WithArticle(type.name) + ", not " + KindName(a) +
             " (" + e.decl.text + ")";
    }
  }
  return "";
}

Value Builtins::Call(const std::string& name, const std::vector<Value>& args) {
  // The form the host's rule of overloads picks; if none fits, why the first form of
  // the name with as many parameters as there are arguments (else the first form)
  // does not.
  std::vector<const Entry*> forms;
  std::vector<const host::Declaration*> declarations;
  const Entry* sameCount = nullptr;
  for (const Entry& e : entries_) {
    if (!host::SameName(e.decl.name, name)) continue;
    forms.push_back(&e);
    declarations.push_back(&e.decl);
    if (sameCount == nullptr && e.decl.params.size() == args.size()) sameCount = &e;
  }
  if (forms.empty()) throw StatementError("unknown builtin " + name);
  const int fit = host_.FittingForm(declarations, args);
  const Entry& chosen = fit >= 0 ? *forms[fit] : sameCount ? *sameCount : *forms.front();
  const std::string mismatch = ArgumentMismatch(chosen, args);
  if (!mismatch.empty()) throw StatementError(mismatch);
  return (this->*(chosen.run))(args);
}

void Builtins::Reserve(int64_t bytes, const char* what) {
  if (bytes < 0) throw StatementError(std::string(what) + ": a size cannot be negative");
  if (bytes > kMaxSize) throw StatementError(std::string(what) + ": more than " + std::to_string(kMaxSize) + " bytes");
  if (allocated_ + bytes > kMaxTotal) {
    throw StatementError(std::string(what) + ": this session has allocated " + std::to_string(allocated_) +
                         " bytes already");
  }
  allocated_ += bytes;
}

Value Builtins::Alloc(const std::vector<Value>& args) {
  const int32_t size = args[0].AsInt();
  Reserve(size, "Alloc");
  // Never freed: addresses handed to user code stay valid until the runner exits.
  uint8_t* p = host::GuardedAlloc(static_cast<size_t>(size));
  return Value::Int(static_cast<int32_t>(reinterpret_cast<uintptr_t>(p)));
}

Value Builtins::Poke(const std::vector<Value>& args) {
  const std::string bytes = args[1].Text();
  GuardedCopy(AddressOf(args[0]), bytes.data(), bytes.size(), "Poke");
  return Value();
}

Value Builtins::Peek(const std::vector<Value>& args) {
  const int32_t count = args[1].AsInt();
  if (count < 0) throw StatementError("Peek: a count cannot be negative");
  Reserve(count, "Peek");
  std::string bytes(static_cast<size_t>(count), '\0');
  GuardedCopy(bytes.data(), AddressOf(args[0]), bytes.size(), "Peek");
  return host_.NewString(bytes);
}

Value Builtins::NewMemoryBlock(const std::vector<Value>& args) {
  const int32_t size = args[0].AsInt();
  Reserve(size, "NewMemoryBlock");
  return host_.NewMemoryBlock(size);
}

Value Builtins::NewSurface(const std::vector<Value>& args) {
  const int32_t width = args[0].AsInt();
  const int32_t height = args[1].AsInt();
  const int32_t depth = args[2].AsInt();
  if (width < 0 || height < 0) throw StatementError("NewSurface: width and height cannot be negative");
  if (depth < 1 || depth > 32) throw StatementError("NewSurface: depth must be 1 to 32 bits per pixel");
  const int64_t rowBytes = host::Host::DefaultRowBytes(width, depth);
  if (rowBytes > kMaxSize) throw StatementError("NewSurface: rows of more than " + std::to_string(kMaxSize) + " bytes");
  Reserve(rowBytes * height, "NewSurface");
  return host_.NewSurface(width, height, depth, static_cast<int32_t>(rowBytes));
}

Value Builtins::SavePNG(const std::vector<Value>& args) {
  // Read as the host lays its surfaces out, not through a plug-in: B,G,R in the first
  // three bytes of a pixel (the fourth byte of depth 32 is not shown).
  const auto* s = reinterpret_cast<const host::SurfaceRec*>(args[0].obj());
  const int32_t bytesPerPixel = s->depth == 32 ? 4 : s->depth == 24 ? 3 : 0;
  if (bytesPerPixel == 0) {
    throw StatementError("SavePNG: a surface of depth " + std::to_string(s->depth) + " has no R,G,B pixels to save");
  }
  if (s->width <= 0 || s->height <= 0) throw StatementError("SavePNG: the surface has no pixels");
  const int64_t rowTriples = int64_t{s->width} * 3;
  Reserve(rowTriples * s->height, "SavePNG");
  std::string rgb(static_cast<size_t>(rowTriples * s->height), '\0');
  std::string row(static_cast<size_t>(int64_t{s->width} * bytesPerPixel), '\0');
  for (int32_t y = 0; y < s->height; ++y) {
    GuardedCopy(row.data(), s->baseAddress + int64_t{y} * s->rowBytes, row.size(), "SavePNG");
    char* out = rgb.data() + y * rowTriples;
    for (int32_t x = 0; x < s->width; ++x) {
      const char* pixel = row.data() + x * bytesPerPixel;
      out[3 * x] = pixel[2];
      out[3 * x + 1] = pixel[1];
      out[3 * x + 2] = pixel[0];
    }
  }
  std::string error;
  if (!WritePngFile(args[1].Text(), s->width, s->height, reinterpret_cast<const uint8_t*>(rgb.data()), error)) {
    throw StatementError("SavePNG: " + error);
  }
  return Value();
}

Value Builtins::BlockBytes(const std::vector<Value>& args) {
  const auto* block = reinterpret_cast<const host::MemoryBlockRec*>(args[0].obj());
  const int32_t size = block->size;
  if (size < 0) throw StatementError("BlockBytes: the block's size is negative (" + std::to_string(size) + ")");
  Reserve(size, "BlockBytes");
  std::string bytes(static_cast<size_t>(size), '\0');
  GuardedCopy(bytes.data(), block->data, bytes.size(), "BlockBytes");
  return host_.NewString(bytes);
}

Value Builtins::Hex(const std::vector<Value>& args) {
  Reserve(int64_t{2} * args[0].Text().size(), "Hex");
  return host_.NewString(HexText(args[0].Text()));
}

}  // namespace plughost
