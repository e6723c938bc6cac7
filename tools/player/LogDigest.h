#pragma once
// Log lines gathered for a summary: a line that repeats, with only its numbers changing (time
// values in addresses, attempt counts, slots), is kept once with a count, in the order the
// first of its kind arrived.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::tools {

class LogDigest {
 public:
  struct Entry {
    std::string first;  // the first line of its kind, as logged
    int count = 0;
  };

  void Add(std::string_view line);
  const std::vector<Entry>& entries() const { return entries_; }
  // Lines added, repeats included.
  int total() const { return total_; }
  bool empty() const { return entries_.empty(); }

  // The key lines of one kind share: every run of digits reads as one '#'.
  static std::string KindOf(std::string_view line);

 private:
  std::vector<Entry> entries_;
  std::map<std::string, std::size_t> index_;
  int total_ = 0;
};

}  // namespace morvane::tools
