#include "assets/steps/AssetsChecker2.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "assets/steps/StepText.h"
#include "assets/version/AssetsVersionControl.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ThreadPool.h"
#include "framework/core/CLog.h"
#include "framework/io/FileEx.h"
#include "framework/io/SafePath.h"
#include "framework/settings/LocalSetting.h"

using morvane::Framework::FastIni;
using morvane::Framework::StringSpan;
using morvane::VirtualSystem::FileEx;
namespace fs = std::filesystem;

// ---- SectionChecker ------------------------------------------------------------------------

void SectionChecker::Initial() {
  const auto count = parts ? static_cast<int32_t>(parts->size()) : 0;
  top = count;
  lens.assign(static_cast<std::size_t>(count) + 1, 0);
  remains.assign(static_cast<std::size_t>(count) + 1, 0);
  allAssets.assign(static_cast<std::size_t>(count) + 1, {});
  downloadLength = 0;
  listedLength = 0;
  deferred.clear();
  listings.clear();
  runs.clear();
}

void SectionChecker::ThreadCheck() {
  try {
    if (kvs) {
      const auto count = static_cast<int32_t>(kvs->size());
      auto take = [&](int32_t last) {
        return nextSection ? nextSection->fetch_add(1, std::memory_order_relaxed) : last + threadCount;
      };
      for (int32_t i = nextSection ? take(0) : threadID; i < count; i = take(i)) {
        const auto& section = (*kvs)[static_cast<std::size_t>(i)];
        if (section.first.View() == IgnoreSection) continue;
        SectionRun run;
        run.section = i;
        for (const auto& a : allAssets) run.assetsBegin.push_back(a.size());
        run.deferredBegin = deferred.size();
        runs.push_back(std::move(run));
        CheckSection(section);
      }
    }
  } catch (const std::exception& e) {
    Failed.store(true);
    CLog::LogError(engine::MessageAndTrace(e));
  }
  Done.store(true, std::memory_order_release);
}

void SectionChecker::CheckSection(const SectionRef& section) {
  const std::string_view name = section.first.View();
  const std::string secName = std::string(name) + "/";
  const std::string suffix = name == "video" ? std::string(".mp4") : bundleSuffix;
  std::optional<std::string> cname;
  if (combine) {
    const std::string_view first = name.substr(0, name.find('/'));
    if (auto it = combine->find(first); it != combine->end()) cname = std::string(it->second.View());
  }
  if (!section.second) return;
  folder_ = OpenFolder(name);
  if (folder_.fd >= 0) folder_.listed = ListFolder(folder_.fd);
  try {
    for (const auto& entry : *section.second) CheckKeyValue(secName, cname, entry, suffix);
    if (folder_.listed) KeepListing();
  } catch (...) {
    if (folder_.fd >= 0) ::close(folder_.fd);
    folder_ = Folder();
    throw;
  }
  if (folder_.fd >= 0) ::close(folder_.fd);
  folder_ = Folder();
}

SectionChecker::Folder SectionChecker::OpenFolder(std::string_view section) const {
  Folder f;
  if (FileEx::fileSystem || FileEx::RootFolder.empty()) {
    f.facade = true;
    return f;
  }
  auto dir = morvane::SafePath::Normalize(section);
  if (!dir) {
    f.facade = true;  // the facade refuses and logs each entry
    return f;
  }
  // The root itself may be reached through a link, as the clean-up's walk reaches it; below it,
  // every folder is opened without following a link.
  int fd = ::open(FileEx::RootFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) f.missing = true;
    else f.facade = true;
    return f;
  }
  std::size_t start = 0;
  while (start <= dir->size()) {
    std::size_t slash = dir->find('/', start);
    if (slash == std::string::npos) slash = dir->size();
    const std::string part = dir->substr(start, slash - start);
    start = slash + 1;
    const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    const int why = errno;
    ::close(fd);
    if (next < 0) {
      if (why == ENOENT) f.missing = true;
      else f.linked = true;  // a link (or a file) where a folder should be
      return f;
    }
    fd = next;
  }
  f.fd = fd;
  f.rel = *dir;
  return f;
}

void SectionChecker::KeepListing() {
  // The folder's bundles that one of the section's own entries names (marked as each entry was
  // checked) are protected; the rest are judged against the whole list by the clean-up. An entry
  // of another type than file or folder is left to the clean-up's own reading of the folder.
  morvane::VirtualSystem::FileEx::FolderListing listing;
  for (const auto& e : names_) {
    if (e.named) continue;
    const std::string_view name(nameBytes_.data() + e.offset, e.size);
    if (e.type == DT_DIR) {
      listing.folders.emplace_back(name);
    } else if (e.type == DT_REG) {
      if (name.size() > 3 && name.substr(name.size() - 3) == ".ab") listing.candidates.emplace_back(name);
    } else if (e.type != DT_LNK) {
      return;
    }
  }
  listings.emplace_back(folder_.rel, std::move(listing));
}

bool SectionChecker::ListFolder(int fd) {
  nameBytes_.clear();
  names_.clear();
  nameSlots_.clear();
  const int copy = ::dup(fd);  // closedir closes the descriptor it was given
  if (copy < 0) return false;
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    ::close(copy);
    return false;
  }
  bool ok = true;
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (!d) {
      ok = errno == 0;
      break;
    }
    const std::string_view name(d->d_name);
    if (name == "." || name == "..") continue;
    if (nameBytes_.size() + name.size() + 1 > UINT32_MAX) {
      ok = false;
      break;
    }
    NameEntry e;
    e.offset = static_cast<uint32_t>(nameBytes_.size());
    e.size = static_cast<uint32_t>(name.size());
    e.type = d->d_type;
    nameBytes_.append(name);
    nameBytes_.push_back('\0');
    names_.push_back(e);
  }
  ::closedir(dir);
  if (!ok) {
    nameBytes_.clear();
    names_.clear();
    nameSlots_.clear();
    return false;
  }
  // At most half full, so a probe ends soon on a free slot.
  std::size_t slots = 16;
  while (slots < 2 * names_.size()) slots *= 2;
  nameSlots_.assign(slots, 0);
  const std::size_t mask = slots - 1;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const std::string_view name(nameBytes_.data() + names_[i].offset, names_[i].size);
    std::size_t at = std::hash<std::string_view>{}(name) & mask;
    while (nameSlots_[at] != 0) at = (at + 1) & mask;
    nameSlots_[at] = static_cast<uint32_t>(i + 1);
  }
  return true;
}

int64_t SectionChecker::FindName(std::string_view name) const {
  if (nameSlots_.empty()) return -1;
  const std::size_t mask = nameSlots_.size() - 1;
  for (std::size_t at = std::hash<std::string_view>{}(name) & mask;; at = (at + 1) & mask) {
    const uint32_t slot = nameSlots_[at];
    if (slot == 0) return -1;
    const NameEntry& e = names_[slot - 1];
    if (e.size == name.size() && std::string_view(nameBytes_.data() + e.offset, e.size) == name) return slot - 1;
  }
}

namespace {
// A file is whole when it exists and, where the list knows its size (above 0), has that size:
// a truncated or overwritten bundle is fetched again instead of failing on every start.
bool HoldsToSize(const std::string& secName, std::size_t fieldCount) {
  return fieldCount < 3 && secName != "zip/";
}

// One name inside a folder that the path helper accepts as it is: not empty, not "." or "..", no
// separator, no control byte and no ':'. The same test as a name without separators passing
// SafePath::IsSafe, without building the normalised copy.
bool PlainComponent(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const unsigned char c : name) {
    if (c < 0x20 || c == 0x7f || c == ':' || c == '/' || c == '\\') return false;
  }
  return true;
}

bool WholeThroughFacade(const std::string& file, int32_t len, bool holdToSize) {
  if (!FileEx::Exists(file, len)) return false;
  if (len <= 0 || !holdToSize) return true;
  auto plain = FileEx::PlainPath(file);
  std::error_code ec;
  if (!plain || !std::filesystem::is_regular_file(*plain, ec))
    return true;  // not a plain file: kept as found
  const auto size = std::filesystem::file_size(*plain, ec);
  return !ec && size == static_cast<std::uintmax_t>(len);
}
}  // namespace

SectionChecker::Presence SectionChecker::Test(const Folder& folder, const std::string& secName,
                                              const std::string& name, int32_t len, bool holdToSize) const {
  if (folder.facade) return WholeThroughFacade(secName + name, len, holdToSize) ? Presence::Present : Presence::Missing;
  if (folder.missing) return Presence::Missing;
  if (folder.linked || folder.fd < 0 || !PlainComponent(name)) return Presence::Deferred;
  if (folder.listed) {
    const int64_t at = FindName(name);
    if (at < 0) return Presence::Missing;
    if (names_[static_cast<std::size_t>(at)].type == DT_REG && (!holdToSize || len <= 0)) return Presence::Present;
    // A file held to its size, or an entry of another or unknown type: stat'ed as before.
  }
  struct stat st {};
  if (::fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISREG(st.st_mode))
      return !holdToSize || len <= 0 || st.st_size == len ? Presence::Present : Presence::Missing;
  } else if (errno == ENOENT) {
    return Presence::Missing;
  }
  return Presence::Deferred;
}

void SectionChecker::CheckKeyValue(const std::string& secName, const std::optional<std::string>& cname,
                                   const KeyMap::value_type& entry, const std::string& suffix) {
  CheckCount.fetch_add(1, std::memory_order_relaxed);
  const std::string_view value = entry.second.View();
  const auto fields = steps::SplitFields(value);
  const int32_t len = fields.size() >= 2 ? steps::ParseInt32(fields[1]) : 0;
  // The total counts a value without any ',' read whole as its size.
  listedLength += fields.size() >= 2 ? len : steps::ParseInt32(value);
  const std::string_view real = fields[0];
  // The bundle this entry names in the section's folder is protected from the clean-up, built-in
  // or not.
  if (folder_.listed) {
    name_.assign(real);
    name_ += bundleSuffix;
    if (PlainComponent(name_)) {
      if (const int64_t at = FindName(name_); at >= 0) names_[static_cast<std::size_t>(at)].named = true;
    }
  }
  if (buildIn) {
    path_.assign(secName);
    path_ += real;
    if (buildIn->count(path_) != 0) return;
  }

  std::size_t part = static_cast<std::size_t>(top);
  if (parts && !parts->empty()) {
    path_.assign(secName);
    path_ += entry.first.View();
    for (std::size_t p = 0; p < parts->size(); ++p) {
      if ((*parts)[p].find(std::string_view(path_)) != (*parts)[p].end()) {
        part = p;
        break;
      }
    }
  }
  lens[part] += len;
  name_.assign(real);
  name_ += suffix;
  // A piece of a combined pack (an offset follows the size) gives the piece's size, not the
  // file's: only a file of its own is held to its listed size.
  // The listed size is the served file's. A piece of a combined pack (an offset follows the
  // size) is smaller than its file, and a script archive's bundle is unpacked from the listed
  // ".zip": neither is held to it.
  const Presence presence = Test(folder_, secName, name_, len, HoldsToSize(secName, fields.size()));
  if (presence == Presence::Present) return;

  AssetsInfo info;
  info.block = secName;
  info.key = std::string(entry.first.View());
  info.value = std::string(value);
  info.name = std::string(real);
  info.suffix = suffix;
  info.len = len;
  if (fields.size() >= 3) {
    info.offset = steps::ParseInt32(fields[2]);
    info.cname = cname;
  } else {
    info.offset = -1;
  }
  if (presence == Presence::Deferred) {
    deferred.push_back({part, secName + name_, std::move(info)});
    return;
  }
  allAssets[part].push_back(std::move(info));
  downloadLength += len;
  remains[part] += len;
}

// ---- AssetsChecker2 ------------------------------------------------------------------------

bool AssetsChecker2::HeldToListedSize(const AssetsInfo& info) {
  return info.len > 0 && info.offset < 0 && HoldsToSize(info.block, 2);
}

int32_t AssetsChecker2::Pos() const {
  int32_t sum = 0;
  for (const auto& c : checkers) sum += c.CheckCount.load(std::memory_order_relaxed);
  return sum;
}

std::vector<PartSet> AssetsChecker2::ParseParts(const std::string& text) {
  std::vector<PartSet> out;
  PartSet current;
  const auto size = static_cast<int32_t>(text.size());
  int32_t s = 0;
  for (int32_t i = 0; i < size; ++i) {
    const char c = text[static_cast<std::size_t>(i)];
    if (c == '=') {
      s = i + 1;
    } else if (c == ',') {
      current.insert(StringSpan(text, s, i));
      s = i + 1;
    } else if (c == '\n') {
      if (i > s) current.insert(StringSpan(text, s, i));
      if (!current.empty()) {
        out.push_back(std::move(current));
        current = PartSet();
      }
      s = i + 1;
    }
  }
  if (size > s) current.insert(StringSpan(text, s, size));
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

void AssetsChecker2::LoadPartsRecord2() {
  const std::string first = steps::FirstPackText();
  if (first.empty() || first == "0") return;
  try {
    auto path = morvane::SafePath::Resolve(LocalSetting::RecordPath, first + ".txt");
    if (!path) throw std::runtime_error("the part record name \"" + first + "\" was refused");
    std::ifstream in(*path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the part record " + *path);
    std::ostringstream text;
    text << in.rdbuf();
    partsText_ = text.str();
    parts = ParseParts(partsText_);
  } catch (const std::exception& e) {
    CLog::LogError(engine::MessageAndTrace(e));
  }
}

void AssetsChecker2::CheckAsync(std::shared_ptr<const BuildInSet> buildIn, Callback callBack) {
  buildIn_ = std::move(buildIn);
  callBack_ = std::move(callBack);
  auto self = shared_from_this();
  if (!engine::ThreadPool::Shared().Post([self] { self->RunTask(); })) {
    engine::Log::Error("the integrity check could not be started: the thread pool is shutting down");
  }
}

void AssetsChecker2::RunTask() {
  std::shared_ptr<const FastIni> table;
  try {
    // The list step keeps its copy as ".txt"; an unpacked app bundle brings the ".ini" copy.
    // Whichever is there serves, and a missing file never empties the loaded table.
    const std::string base = LocalSetting::RecordPath + "/assets" + steps::AssetsVersionText();
    std::error_code ec;
    if (fs::is_regular_file(base + ".ini", ec)) {
      listPath_ = base + ".ini";
    } else if (fs::is_regular_file(base + ".txt", ec)) {
      listPath_ = base + ".txt";
    } else {
      engine::Log::Error("the integrity check found no list at " + base + ".ini or .txt; the loaded list serves");
    }
    if (!listPath_.empty()) AssetsVersionControl::LoadNetVersion(listPath_);
    table = AssetsVersionControl::NetVersion;
    if (!table || !table->Sections() || table->Sections()->empty()) {
      engine::Log::Error("the integrity check has no asset list to check");
      failed_.store(true);
    }
  } catch (const std::exception& e) {
    failed_.store(true);
    CLog::LogError(engine::MessageAndTrace(e));
  }
  CheckTable(table, buildIn_, [self = shared_from_this()] { self->Finish(); });
}

void AssetsChecker2::CheckTable(std::shared_ptr<const FastIni> table, std::shared_ptr<const BuildInSet> buildIn,
                                std::function<void()> done) {
  done_ = std::move(done);
  buildIn_ = std::move(buildIn);
  table_ = std::move(table);
  kvs_.clear();
  combine = nullptr;
  const std::string suffix = LocalSetting::ABSuffix;
  bool anyEntry = false;
  try {
    if (table_ && table_->Sections()) {
      combine = table_->FindSection(std::string_view(IgnoreSection));
      // Sections in the order of the file where it is known, else in the table's own order.
      const auto& order = AssetsVersionControl::SectionOrder();
      if (table_ == AssetsVersionControl::NetVersion && order.size() == table_->Sections()->size()) {
        for (const auto& name : order) {
          auto it = table_->Sections()->find(std::string_view(name));
          if (it != table_->Sections()->end()) kvs_.emplace_back(it->first, &it->second);
        }
      } else {
        for (const auto& [name, keys] : *table_->Sections()) kvs_.emplace_back(name, &keys);
      }
      // Only the entry count is needed now (the progress shows it); the listed sizes are summed
      // by the workers as they read each entry, instead of in a walk of its own over the whole
      // list before they start.
      int32_t count = 0;
      for (const auto& [name, keys] : kvs_) {
        if (name.View() == IgnoreSection) continue;
        count += static_cast<int32_t>(keys->size());
      }
      anyEntry = count > 0;
      allAssetsCount.store(count, std::memory_order_relaxed);
    }
    LoadPartsRecord2();
  } catch (const std::exception& e) {
    failed_.store(true);
    CLog::LogError(engine::MessageAndTrace(e));
  }

  // Only a list with entries may decide which bundles are stale; the clean-up runs once the
  // workers are done, on their listings (see Merge).
  clean_ = anyEntry && !failed_.load();
  nextSection_.store(0, std::memory_order_relaxed);
  running_.store(WorkerCount);
  for (int32_t i = 0; i < WorkerCount; ++i) {
    auto& c = checkers[static_cast<std::size_t>(i)];
    c.combine = combine;
    c.parts = &parts;
    c.Initial();
    c.kvs = &kvs_;
    c.buildIn = buildIn_.get();
    c.bundleSuffix = suffix;
    c.threadID = i;
    c.threadCount = WorkerCount;
    c.nextSection = &nextSection_;
  }
  auto self = shared_from_this();
  for (int32_t i = 0; i < WorkerCount; ++i) {
    auto work = [self, i] {
      self->checkers[static_cast<std::size_t>(i)].ThreadCheck();
      if (self->running_.fetch_sub(1, std::memory_order_acq_rel) == 1) self->Merge();
    };
    // A pool that is going away runs nothing more: the worker runs here instead.
    if (!engine::ThreadPool::Shared().Post(work)) work();
  }
}

void AssetsChecker2::Merge() {
  const std::size_t partCount = checkers[0].lens.size();
  lens.assign(partCount, 0);
  remains.assign(partCount, 0);
  downloadLength = 0;
  assets.assign(partCount, {});
  // Which worker checked each section, and where its results lie in that worker's lists.
  struct Where {
    std::size_t worker = 0;
    std::size_t run = 0;
    bool checked = false;
  };
  std::vector<Where> where(kvs_.size());
  for (std::size_t w = 0; w < checkers.size(); ++w) {
    auto& c = checkers[w];
    if (c.Failed.load()) failed_.store(true);
    for (std::size_t k = 0; k < partCount && k < c.lens.size(); ++k) {
      lens[k] += c.lens[k];
      remains[k] += c.remains[k];
      // Each part grows once to its whole size instead of by doubling on this one thread.
      if (k < c.allAssets.size()) assets[k].reserve(assets[k].capacity() + c.allAssets[k].size());
    }
    downloadLength += c.downloadLength;
    for (std::size_t r = 0; r < c.runs.size(); ++r) {
      const auto at = static_cast<std::size_t>(c.runs[r].section);
      if (at < where.size()) where[at] = {w, r, true};
    }
  }
  // The results in the order a fixed share of every fourth section per worker gives, whichever
  // worker took a section: first sections 0, 4, 8, ..., then 1, 5, 9, ... and so on.
  auto order = [&](auto&& each) {
    const std::size_t stride = checkers.size();
    for (std::size_t first = 0; first < stride; ++first)
      for (std::size_t i = first; i < where.size(); i += stride)
        if (where[i].checked) each(checkers[where[i].worker], where[i].run);
  };
  order([&](SectionChecker& c, std::size_t r) {
    const auto& run = c.runs[r];
    for (std::size_t k = 0; k < partCount && k < c.allAssets.size(); ++k) {
      auto& from = c.allAssets[k];
      const std::size_t begin = k < run.assetsBegin.size() ? run.assetsBegin[k] : from.size();
      const std::size_t end =
          r + 1 < c.runs.size() && k < c.runs[r + 1].assetsBegin.size() ? c.runs[r + 1].assetsBegin[k] : from.size();
      assets[k].insert(assets[k].end(), std::make_move_iterator(from.begin() + static_cast<std::ptrdiff_t>(begin)),
                       std::make_move_iterator(from.begin() + static_cast<std::ptrdiff_t>(end)));
    }
  });
  for (auto& c : checkers)
    for (auto& a : c.allAssets) a.clear();
  for (const auto& c : checkers) allLen += c.listedLength;
  if (clean_) {
    // The bundles the list no longer names go, with every folder read once in all: the workers'
    // listings serve the section folders.
    std::unordered_map<std::string, morvane::VirtualSystem::FileEx::FolderListing> known;
    for (auto& c : checkers) {
      for (auto& [rel, listing] : c.listings) {
        auto& into = known[rel];
        into.folders.insert(into.folders.end(), listing.folders.begin(), listing.folders.end());
        into.candidates.insert(into.candidates.end(), listing.candidates.begin(), listing.candidates.end());
      }
      c.listings.clear();
    }
    try {
      FileEx::ClearFile(*table_, known);
    } catch (const std::exception& e) {
      CLog::LogError(engine::MessageAndTrace(e));
    }
  }
  // The clean-up is over: what lies behind a link is judged as the facade sees it now.
  order([&](SectionChecker& c, std::size_t r) {
    const std::size_t begin = c.runs[r].deferredBegin;
    const std::size_t end = r + 1 < c.runs.size() ? c.runs[r + 1].deferredBegin : c.deferred.size();
    for (std::size_t i = begin; i < end && i < c.deferred.size(); ++i) {
      auto& d = c.deferred[i];
      const bool holdToSize = d.info.offset < 0 && HoldsToSize(d.info.block, 2);
      if (WholeThroughFacade(d.file, d.info.len, holdToSize) || d.part >= assets.size()) continue;
      remains[d.part] += d.info.len;
      downloadLength += d.info.len;
      assets[d.part].push_back(std::move(d.info));
    }
  });
  for (auto& c : checkers) c.deferred.clear();
  // Taken out first: the handler may hold the checker itself.
  auto done = std::move(done_);
  done_ = nullptr;
  if (done) done();
}

void AssetsChecker2::Finish() {
  auto self = shared_from_this();
  engine::Player::Post([self] {
    auto cb = std::move(self->callBack_);
    if (cb) cb(*self);
  });
}
