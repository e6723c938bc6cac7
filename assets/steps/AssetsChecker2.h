#pragma once
// The integrity check behind FileCheckStep: it walks every section of the net assets list and
// tests, entry by entry, whether the file is on disk, sorting the missing ones into the download
// parts of the first-pack part record. A file of its own with a listed size must have that size
// (HeldToListedSize); no digest is compared, and built-in files are skipped.
//
// The check runs on the thread pool: one task reloads the list, then four SectionChecker workers
// take every fourth section each. A worker reads each section's folder once and looks its
// entries up in that listing; the same listing tells which bundles of the folder the list does
// not name. The worker that finishes last deletes the bundles the list no longer names, reading
// only the folders no worker read, then judges the entries reached through a link with the file
// facade, merges the results and hands the checker back on the main thread. No pool thread ever
// waits for another, so shutting the pool down never deadlocks on the check.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "assets/version/AssetsManager.h"
#include "framework/ini/FastIni.h"
#include "framework/io/FileEx.h"
#include "framework/strings/StringSpan.h"

using BuildInSet = std::unordered_set<std::string>;
using PartSet = std::unordered_set<morvane::Framework::StringSpan, morvane::Framework::StringSpanComparer,
                                   morvane::Framework::StringSpanComparer>;
using SectionRef = std::pair<morvane::Framework::StringSpan, const morvane::Framework::FastIni::KeyMap*>;

// One worker. Everything it writes is its own; the table, the part sets and the built-in set are
// only read while the workers run.
class SectionChecker {
 public:
  using KeyMap = morvane::Framework::FastIni::KeyMap;

  const KeyMap* combine = nullptr;
  const std::vector<PartSet>* parts = nullptr;
  std::vector<int64_t> lens;
  std::vector<int64_t> remains;
  int64_t downloadLength = 0;
  // The listed sizes of every entry this worker read, built-in ones included.
  int64_t listedLength = 0;
  std::vector<std::vector<AssetsInfo>> allAssets;
  int32_t top = 0;
  std::string IgnoreSection = "combine";
  int32_t threadID = 0;
  int32_t threadCount = 4;
  const std::vector<SectionRef>* kvs = nullptr;
  const BuildInSet* buildIn = nullptr;
  std::string bundleSuffix = ".ab";  // the bundle suffix, taken before the workers start

  // Read by other threads while the worker runs.
  std::atomic<bool> Done{false};
  std::atomic<int32_t> CheckCount{0};
  std::atomic<bool> Failed{false};  // the walk stopped on an error (logged)

  void Initial();
  void ThreadCheck();
  void CheckSection(const SectionRef& section);
  void CheckKeyValue(const std::string& secName, const std::optional<std::string>& cname,
                     const KeyMap::value_type& entry, const std::string& suffix);

 // Entries the worker could not judge on its own (a link on the way): tested after the clean-up
  // of unlisted bundles has finished, as the facade sees them then.
  struct Deferred {
    std::size_t part = 0;
    std::string file;  // path + suffix, for the facade
    AssetsInfo info;
  };
  std::vector<Deferred> deferred;
  // The folders this worker read, for the clean-up of unlisted bundles that follows the workers.
  std::vector<std::pair<std::string, morvane::VirtualSystem::FileEx::FolderListing>> listings;

  // Where the workers share one count of the next section to take, each takes the next one as
  // it finishes the last, so a worker held up (a slow folder, a busy core) delays one section
  // instead of its whole fourth of the list. Without it a worker takes every threadCount-th one.
  std::atomic<int32_t>* nextSection = nullptr;
  // The sections this worker checked, in its order: where each one's results start in
  // allAssets (per part) and in deferred, so the merge can put them in section order again.
  struct SectionRun {
    int32_t section = 0;
    std::vector<std::size_t> assetsBegin;
    std::size_t deferredBegin = 0;
  };
  std::vector<SectionRun> runs;

 private:
  // The section's folder, opened once so that each entry costs one short lookup instead of a
  // whole path walk. Only real folders are taken this way: a link anywhere on the way, or a name
  // with folders of its own, leaves the entry to the facade.
  struct Folder {
    int fd = -1;           // the open folder
    bool missing = false;  // the folder does not exist: nothing in it exists
    bool linked = false;   // a link on the way: every entry is deferred
    bool facade = false;   // every entry goes through the facade at once (virtual file system)
    bool listed = false;   // names holds the folder's entries, read once
    std::string rel;       // the folder's normalised path under the root
  };
  // The folder's names, read in one pass into one buffer, with their entry types and an
  // open-addressed index over them: a listed entry that is missing costs a lookup instead of a
  // failed stat, and only a file held to its size is stat'ed. The same lookup marks the names
  // the section's own entries protect from the clean-up. All of it is reused from section to
  // section, so a worker allocates it about once instead of once per name.
  struct NameEntry {
    uint32_t offset = 0;  // into nameBytes_
    uint32_t size = 0;
    unsigned char type = 0;  // the folder entry's d_type
    bool named = false;      // one of the section's own entries names this bundle
  };
  std::string nameBytes_;
  std::vector<NameEntry> names_;     // in the order the folder gave them, "." and ".." left out
  std::vector<uint32_t> nameSlots_;  // index + 1 into names_, 0 for a free slot; a power of two
  std::string name_;                 // scratch: the entry's file name
  std::string path_;                 // scratch: section-relative paths for the set lookups
  bool ListFolder(int fd);
  // The index into names_ of exactly that name (case and all), or -1.
  int64_t FindName(std::string_view name) const;
  void KeepListing();
  enum class Presence { Present, Missing, Deferred };
  Folder OpenFolder(std::string_view section) const;
  // Present needs a regular file and, with holdToSize and a known size (above 0), that size.
  // name is the file's name in the section's folder; secName + name its path for the facade.
  Presence Test(const Folder& folder, const std::string& secName, const std::string& name, int32_t len,
                bool holdToSize) const;
  Folder folder_;
};

class AssetsChecker2 : public std::enable_shared_from_this<AssetsChecker2> {
 public:
  using Callback = std::function<void(AssetsChecker2&)>;
  static constexpr int32_t WorkerCount = 4;

  std::string IgnoreSection = "combine";
  const SectionChecker::KeyMap* combine = nullptr;
  std::vector<PartSet> parts;
  std::atomic<int32_t> allAssetsCount{0};
  int64_t allLen = 0;
  int64_t buildInLen = 0;
  std::array<SectionChecker, WorkerCount> checkers;
  std::vector<int64_t> lens;
  std::vector<int64_t> remains;
  int64_t downloadLength = 0;
  std::vector<std::vector<AssetsInfo>> assets;

  // Starts the check on the thread pool and returns at once; callBack(*this) runs on the main
  // thread once the check has ended (also when it failed: see failed()).
  void CheckAsync(std::shared_ptr<const BuildInSet> buildIn, Callback callBack);

  // The sum of the workers' counts of entries looked at; any thread.
  int32_t Pos() const;
  int32_t Length() const { return allAssetsCount.load(std::memory_order_relaxed); }

  // Reads the first-pack part record named by the version document into parts.
  void LoadPartsRecord2();
  // The parts of a record text: one set per line that names at least one entry, holding slices
  // of `text` (which must outlive them and stay unchanged).
  static std::vector<PartSet> ParseParts(const std::string& text);

  // Runs the check of `table` on the workers (the list loading of CheckAsync left out); done()
  // runs on the last worker's thread once the merge is complete. For the asynchronous check and
  // for measuring it.
  void CheckTable(std::shared_ptr<const morvane::Framework::FastIni> table, std::shared_ptr<const BuildInSet> buildIn,
                  std::function<void()> done);

  // Whether the check holds the entry's file to its listed size: a file of its own (no offset
  // into a combined pack) with a known size, outside the script archives' "zip/" section.
  static bool HeldToListedSize(const AssetsInfo& info);

  // Whether any part of the check failed (logged); the results then hold what was merged.
  bool failed() const { return failed_.load(); }
  // The list file the check read ("" when it kept the loaded table).
  const std::string& listPath() const { return listPath_; }

 private:
  void RunTask();
  void Merge();
  void Finish();

  std::shared_ptr<const BuildInSet> buildIn_;
  std::shared_ptr<const morvane::Framework::FastIni> table_;  // keeps the walked text alive
  std::vector<SectionRef> kvs_;
  std::string partsText_;  // the part sets are slices of this text
  std::atomic<int32_t> running_{0};
  std::atomic<int32_t> nextSection_{0};  // the next section a worker takes
  std::atomic<bool> failed_{false};
  bool clean_ = false;  // whether the walk may delete unlisted bundles
  std::function<void()> done_;
  Callback callBack_;
  std::string listPath_;
};
