#include "tools/plughost/listing.h"

#include <ostream>

#include "tools/listing/listing.h"
#include "tools/markdown/code_span.h"

namespace plughost {
namespace {

using Kind = host::Registration::Kind;

bool Assignable(const host::Host& h, const host::Registration& r) {
  for (const host::MemberInfo& m : h.globalMethods()) {
    if (m.record == r.record) return m.setter != 0;
  }
  return false;
}

// The members one class or extension record brought with it.
struct Members {
  std::vector<const host::PropertyInfo*> properties;
  std::vector<const host::MemberInfo*> methods;
  std::vector<const host::EventInfo*> events;
};

Members MembersOf(const host::Registration& r) {
  Members m;
  const host::ClassInfo& cls = *r.cls;
  for (size_t i = 0; i < r.propertyCount; ++i) m.properties.push_back(&cls.properties[r.firstProperty + i]);
  for (size_t i = 0; i < r.methodCount; ++i) m.methods.push_back(&cls.methods[r.firstMethod + i]);
  if (r.kind == Kind::Class) {
    for (const host::EventInfo& e : cls.events) m.events.push_back(&e);
  }
  return m;
}

// Markdown: text inside a code span, in a table cell.
std::string Code(const std::string& text) { return markdown::CodeSpan(text, /*inTableCell=*/true); }

std::string Count(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void MethodTable(std::ostream& out, const std::vector<std::pair<const host::Declaration*, bool>>& methods) {
  out << "| Method | Declaration | Assignable |\n|---|---|---|\n";
  for (const auto& [decl, assignable] : methods) {
    out << "| " << Code(decl->name) << " | " << Code(decl->text) << " | " << (assignable ? "yes" : "") << " |\n";
  }
}

}  // namespace

void WriteListing(std::ostream& out, host::Host& host, const LoadedFile& file) {
  listing::Listing l;
  l.file = file.label;
  l.interfaceVersion = file.plugin->announcedVersion;
  for (const host::Registration& r : host.registrations()) {
    if (r.plugin != file.plugin) continue;
    if (r.kind == Kind::Method) {
      l.records.push_back({listing::Record::Kind::Method, r.name, Assignable(host, r), {}, {}});
      continue;
    }
    // The record's own fields as the DLL wrote them (an extension's are not the class's).
    const auto& rec = *static_cast<const host::ClassDefRec*>(r.record);
    listing::Record record{r.kind == Kind::Class ? listing::Record::Kind::Class : listing::Record::Kind::Extension,
                           r.name,
                           false,
                           {rec.version, rec.dataSize, rec.constructor != 0, rec.destructor != 0},
                           {}};
    const Members m = MembersOf(r);
    for (const host::PropertyInfo* p : m.properties) {
      record.members.push_back({listing::Member::Kind::Property, p->name, p->type.name, p->flags, p->setter != 0});
    }
    for (const host::MemberInfo* mi : m.methods) {
      record.members.push_back({listing::Member::Kind::Method, mi->decl.text, "", 0, mi->setter != 0});
    }
    for (const host::EventInfo* e : m.events) {
      record.members.push_back({listing::Member::Kind::Event, e->decl.text, "", 0, false});
    }
    l.records.push_back(record);
  }
  out << listing::Text(l);
}

void WriteMarkdown(std::ostream& out, host::Host& host, const LoadedFile& file) {
  std::vector<const host::Registration*> records;
  size_t globals = 0, classes = 0, extensions = 0;
  for (const host::Registration& r : host.registrations()) {
    if (r.plugin != file.plugin) continue;
    records.push_back(&r);
    globals += r.kind == Kind::Method;
    classes += r.kind == Kind::Class;
    extensions += r.kind == Kind::Extension;
  }
  out << "# " << file.label << "\n\n";
  out << "What `" << file.label << "` adds to the language, in the order the host receives it.\n";
  out << "Generated from the built DLL by `./build.sh docs` (`plughost --markdown`); do not edit.\n\n";
  if (file.plugin->announcedVersion < 0) {
    out << "Interface version: not announced. ";
  } else {
    out << "Interface version: " << file.plugin->announcedVersion << ". ";
  }
  if (records.empty()) {
    out << "The DLL registers nothing.\n";
    return;
  }
  out << "Registers " << Count(globals, "global method", "global methods") << ", " << Count(classes, "class", "classes")
      << " and " << Count(extensions, "class extension", "class extensions") << ".\n";

  for (size_t i = 0; i < records.size();) {
    const host::Registration& r = *records[i];
    if (r.kind == Kind::Method) {
      // A run of global method records makes one table.
      std::vector<std::pair<const host::Declaration*, bool>> run;
      for (; i < records.size() && records[i]->kind == Kind::Method; ++i) {
        const host::Registration& g = *records[i];
        for (const host::MemberInfo& m : host.globalMethods()) {
          if (m.record == g.record) run.push_back({&m.decl, m.setter != 0});
        }
      }
      out << "\n## Global methods\n\n";
      MethodTable(out, run);
      continue;
    }
    ++i;
    const Members m = MembersOf(r);
    if (r.kind == Kind::Class) {
      const host::ClassInfo& cls = *r.cls;
      out << "\n## Class " << Code(r.name) << "\n\n";
      out << "A plug-in class with " << Count(cls.dataSize, "byte", "bytes") << " of instance data, "
          << (cls.constructor ? "a constructor" : "no constructor") << " and "
          << (cls.destructor ? "a destructor" : "no destructor") << ".\n";
    } else {
      out << "\n## Extension of " << Code(r.name) << "\n\n";
      out << "Members added to the host's class " << Code(r.name) << ".\n";
    }
    if (!m.properties.empty()) {
      out << "\n### Properties\n\n| Property | Type | Assignable |\n|---|---|---|\n";
      for (const host::PropertyInfo* p : m.properties) {
        out << "| " << Code(p->name) << " | " << Code(p->type.name) << " | " << (p->setter ? "yes" : "") << " |\n";
      }
    }
    if (!m.methods.empty()) {
      out << "\n### Methods\n\n";
      std::vector<std::pair<const host::Declaration*, bool>> methods;
      for (const host::MemberInfo* mi : m.methods) methods.push_back({&mi->decl, mi->setter != 0});
      MethodTable(out, methods);
    }
    if (!m.events.empty()) {
      out << "\n### Events\n\n| Event | Declaration |\n|---|---|\n";
      for (const host::EventInfo* e : m.events) out << "| " << Code(e->decl.name) << " | " << Code(e->decl.text) << " |\n";
    }
  }
}

}  // namespace plughost
