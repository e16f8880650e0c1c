// The reference ledger: every string and object the stand-in host hands out, whether
// it is still alive, the reference count the host expects it to have, and every
// misuse seen (a count going below zero, a freed or unknown object passed back, a
// count changed behind the host's back, a leak).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace host {

class Ledger {
 public:
  enum class Kind { String, Object };

  struct Entry {
    Kind kind = Kind::String;
    bool live = true;
    bool permanent = false;  // owned by the host itself (class names): never a leak
    int32_t expectedCount = 1;
    std::string label;  // class name or a short text preview, for messages
  };

  void Add(const void* p, Kind kind, std::string label, bool permanent = false);
  // The entry for a live string or object; null (and a complaint naming `use`) if
  // p is unknown, freed or of the other kind.
  Entry* Check(const void* p, Kind kind, const char* use);
  Entry* Find(const void* p);
  void MarkFreed(const void* p);

  void Complain(const std::string& what) { complaints_.push_back(what); }
  const std::vector<std::string>& complaints() const { return complaints_; }
  void ClearComplaints() { complaints_.clear(); }

  // Live entries that are not permanent.
  std::vector<std::pair<const void*, Entry>> Live() const;
  size_t LiveCount(Kind kind) const;

 private:
  std::map<const void*, Entry> entries_;
  std::vector<std::string> complaints_;
};

}  // namespace host
