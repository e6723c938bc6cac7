/*
 * Serves files under one root folder as standard streams, whether they live in the virtual file
 * system or on the disk. A caller's relative name is resolved first, giving a normalised key for
 * the virtual system and the cache, and a full path for plain files. The cache remembers plain
 * files known to exist, under a lock, and its entries are dropped before a delete or a move. The
 * ClearFile overloads delete the bundles that the asset list does not name, and do nothing when it
 * names none.
 */
#include "framework/io/FileEx.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <streambuf>

#include "engine/core/Log.h"
#include "framework/core/CLog.h"
#include "framework/ini/FastIni.h"
#include "framework/io/SafePath.h"
#include "framework/settings/LocalSetting.h"

namespace fs = std::filesystem;

namespace morvane::VirtualSystem {

namespace {

// A standard stream over a virtual file, so callers handle virtual and plain files alike.
class VirtualStreamBuf : public std::streambuf {
 public:
  // A virtual file has one stream; the facade hands it out at position 0, as it does plain files.
  explicit VirtualStreamBuf(std::shared_ptr<VirtualFileInfo> info)
      : info_(std::move(info)), s_(info_->Open()) {
    s_->SetPosition(0);
  }

 protected:
  // After a refill the virtual stream stands at the end of the buffered bytes, ahead of what the
  // reader has consumed.
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    int32_t n = s_->Read(reinterpret_cast<uint8_t*>(buf_), sizeof buf_);
    if (n <= 0) return traits_type::eof();
    setg(buf_, buf_, buf_ + n);
    return traits_type::to_int_type(*gptr());
  }
  // There is no put area: bytes go straight to the virtual stream, and single characters arrive
  // through overflow. The read-ahead is dropped first so that the write lands where the reader
  // stands.
  std::streamsize xsputn(const char* p, std::streamsize n) override {
    DropGetArea();
    s_->Write(reinterpret_cast<const uint8_t*>(p), static_cast<int32_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    // Called without a character there is nothing to write, and nothing is pending, so this
    // reports success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
  }
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
    DropGetArea();
    // Position() is the reader's own place only because the read-ahead was just given back. Asking
    // for the current position comes through here too, so it also empties the buffer.
    int64_t base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? s_->Position() : s_->Length();
    s_->Seek(base + off, 0);
    return s_->Position();
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    return seekoff(off_type(pos), std::ios_base::beg, which);
  }
  int sync() override {
    s_->Flush();
    return 0;
  }

 private:
  // Bytes read ahead but not consumed are given back before a write or a seek.
  void DropGetArea() {
    // With 4096 bytes read from position 0 and 100 of them consumed, the stream goes back from
    // 4096 by 3996 to 100.
    if (gptr() && gptr() < egptr()) s_->SetPosition(s_->Position() - (egptr() - gptr()));
    setg(nullptr, nullptr, nullptr);
  }
  std::shared_ptr<VirtualFileInfo> info_;
  std::shared_ptr<VirtualStream> s_;
  char buf_[4096];
};

class VirtualIOStream : public std::iostream {
 public:
  explicit VirtualIOStream(std::shared_ptr<VirtualFileInfo> info)
      : std::iostream(nullptr), buf_(std::move(info)) {
    // The base class is built before buf_, so it starts with a null buffer and gets the real one
    // here.
    rdbuf(&buf_);
    // Must follow rdbuf: the null buffer had set badbit, which rdbuf clears, and asking for
    // exceptions while it was set would throw at once.
    exceptions(std::ios_base::badbit);
  }

 private:
  VirtualStreamBuf buf_;
};

// The normalised relative name (the cache and virtual-table key) and the plain path.
struct Resolved {
  std::string key;
  std::string full;
};

std::optional<Resolved> ResolveRp(const std::string& rp) {
  auto full = SafePath::Resolve(FileEx::RootFolder, rp);
  if (!full) return std::nullopt;
  // Relies on Resolve accepting only names that Normalize accepts as well.
  return Resolved{*SafePath::Normalize(rp), *full};
}

bool IsPlainFile(const std::string& full) {
  // An error while asking counts as no file instead of being thrown.
  std::error_code ec;
  return fs::is_regular_file(full, ec);
}

}  // namespace

// The cache holds positive answers only: a missing key means unknown, and the caller has to ask
// the disk.
bool FileEx::CacheHas(const std::string& key) {
  std::lock_guard lock(spin);
  return exCache.count(key) != 0;
}

void FileEx::CacheAdd(const std::string& key) {
  std::lock_guard lock(spin);
  exCache.insert(key);
}

void FileEx::CacheRemove(const std::string& key) {
  std::lock_guard lock(spin);
  exCache.erase(key);
}

std::optional<std::string> FileEx::PlainPath(const std::string& rp) {
  auto r = ResolveRp(rp);
  if (!r) return std::nullopt;
  return r->full;
}

bool FileEx::Exists(const std::string& rp) {
  return ExistsState(rp) > 0;
}

// Returns 1 for a virtual file, 2 for a plain one and 0 for neither or for a refused name. The
// virtual system is asked first, so it wins when both hold the name.
int32_t FileEx::ExistsState(const std::string& rp) {
  auto r = ResolveRp(rp);
  if (!r) return 0;
  if (fileSystem && fileSystem->Exists(r->key)) return 1;
  if (CacheHas(r->key)) return 2;
  if (IsPlainFile(r->full)) {
    CacheAdd(r->key);
    return 2;
  }
  return 0;
}

bool FileEx::Exists(const std::string& rp, int len) {
  auto r = ResolveRp(rp);
  if (!r) return false;
  // Uses the same length test as OpenOrCreateFile, so a file is looked for where it would be
  // created; for such a length the plain file is not consulted.
  if (len > 0 && fileSystem && len <= CriticalValue) return fileSystem->Exists(r->key);
  if (CacheHas(r->key)) return true;
  if (IsPlainFile(r->full)) {
    CacheAdd(r->key);
    return true;
  }
  return false;
}

std::unique_ptr<std::iostream> FileEx::OpenOrCreateFile(const std::string& rp, int64_t length) {
  auto r = ResolveRp(rp);
  if (!r) throw std::invalid_argument("refused path \"" + rp.substr(0, 256) + "\"");
  // With the limit of 1048576 that Reset sets, a length of 1048576 goes to the virtual system and
  // 1048577 to a plain file. A length of 0 or less means a plain file too.
  if (length > 0 && fileSystem && length <= CriticalValue) {
    auto vf = fileSystem->OpenOrCreateFile(r->key);
    // The length is set only while the header shows no space; otherwise the file is opened as it
    // stands.
    if (vf->HeadData.space == 0) fileSystem->SetLength(*vf, length);
    return std::make_unique<VirtualIOStream>(std::move(vf));
  }
  fs::path full(r->full);
  fs::create_directories(full.parent_path());
  // Opening for both reading and writing does not create a missing file, so an empty one is made
  // first. An existing file keeps its content.
  if (!fs::exists(full)) {
    std::ofstream create(full, std::ios::binary);
    if (!create) throw std::ios_base::failure("cannot create " + r->full);
  }
  auto stream = std::make_unique<std::fstream>(full, std::ios::in | std::ios::out | std::ios::binary);
  if (!stream->is_open()) throw std::ios_base::failure("cannot open " + r->full);
  stream->exceptions(std::ios_base::badbit);
  return stream;
}

void FileEx::Delete(const std::string& rp) {
  auto r = ResolveRp(rp);
  if (!r) return;
  CacheRemove(r->key);
  if (fileSystem && fileSystem->Delete(r->key)) return;
  std::error_code ec;
  // Looks at the name itself, so a link is removed and its target is left alone. A missing file is
  // not an error.
  auto st = fs::symlink_status(r->full, ec);
  if (st.type() == fs::file_type::not_found) return;
  // Checked because fs::remove would also delete an empty folder.
  if (st.type() == fs::file_type::directory) throw std::invalid_argument("not a file: " + r->full);
  fs::remove(r->full);
}

void FileEx::Move(const std::string& src, const std::string& des) {
  auto from = ResolveRp(src);
  auto to = ResolveRp(des);
  if (!from || !to)
    throw std::invalid_argument("refused move \"" + src.substr(0, 256) + "\" -> \"" + des.substr(0, 256) +
                                "\"");
  // Keys are dropped before the move and the target's is added only after the rename, so a failed
  // rename leaves neither name cached and the next lookup asks the disk.
  CacheRemove(from->key);
  if (fileSystem && fileSystem->Move(from->key, to->key)) {
    // A cached key stands for a plain file, which the target no longer is.
    CacheRemove(to->key);
    return;
  }
  CacheRemove(to->key);
  fs::path target(to->full);
  fs::create_directories(target.parent_path());
  // rename replaces an existing target atomically.
  fs::rename(from->full, target);
  CacheAdd(to->key);
}

void FileEx::SaveAsync() {
  if (fileSystem) fileSystem->SaveAsync();
}

std::optional<HashKey> FileEx::ProtectedKey(std::string_view section, std::string_view value,
                                            std::string_view suffix) {
  std::string name(section);
  name += '/';
  // Only the part before the first comma names the file: section "ui", value "main,12" and suffix
  // ".ab" give "ui/main.ab" before normalising. Without a comma the whole value is taken.
  name += value.substr(0, value.find(','));
  name += suffix;
  auto normalized = SafePath::Normalize(name);
  if (!normalized) return std::nullopt;
  return HashKey(std::move(*normalized));
}

// Builds the set of names to keep and hands it on. Values whose name is refused add nothing, and a
// missing section table leaves the set empty.
void FileEx::ClearFile(const Framework::FastIni& ini) {
  std::unordered_set<HashKey> protect;
  if (const auto* sections = ini.Sections()) {
    for (const auto& [section, entries] : *sections) {
      for (const auto& [key, value] : entries) {
        if (auto k = ProtectedKey(section.View(), value.View(), LocalSetting::ABSuffix))
          protect.insert(std::move(*k));
      }
    }
  }
  ClearFile(protect);
}

void FileEx::ClearFile(const std::unordered_set<HashKey>& protect) {
  try {
    // An empty set would make every bundle stale, so an empty list must stop here.
    if (protect.empty()) {
      engine::Log::Warning("ClearFile: the asset list names no bundle; nothing is deleted");
      return;
    }
    if (RootFolder.empty()) {
      CLog::LogError("ClearFile: no root folder");
      return;
    }
    if (fileSystem) fileSystem->ClearFile(protect);
    fs::path root(RootFolder);
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return;
    // Gather first, delete after: removing while iterating can skip entries.
    std::vector<std::pair<fs::path, std::string>> stale;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::none);
         it != fs::recursive_directory_iterator(); ++it) {
      // Tested before is_regular_file, which follows links and would accept a link to a file.
      if (it->is_symlink()) {
        it.disable_recursion_pending();
        continue;
      }
      if (!it->is_regular_file() || it->path().extension() != ".ab") continue;
      std::string rel = it->path().lexically_relative(root).generic_string();
      // The path relative to the root, with "/" separators, has to match the form ProtectedKey
      // builds.
      if (!protect.count(HashKey(rel))) stale.emplace_back(it->path(), std::move(rel));
    }
    for (auto& [path, rel] : stale) {
      CacheRemove(rel);
      // Throws on failure, which ends the pass; stale files not yet reached stay.
      fs::remove(path);
    }
  } catch (const std::exception& e) {
    CLog::LogError(engine::MessageAndTrace(e));
  }
}

namespace {

bool IsBundleName(std::string_view name) {
  // The name ".ab" alone is refused, as in the plain walk, where such a path has no extension.
  return name.size() > 3 && name.substr(name.size() - 3) == ".ab";
}

// Reads the folders under `fd` (taken over and closed) that `known` does not hold, gathering the
// "*.ab" files of every folder as candidates; links are neither followed nor gathered.
void GatherCandidates(int fd, const std::string& rel,
                      const std::unordered_map<std::string, FileEx::FolderListing>& known,
                      std::vector<std::string>& candidates, int depth) {
  const auto prefix = rel.empty() ? std::string() : rel + "/";
  // Each level keeps its folder open, so the depth is bounded. Throwing here means nothing gets
  // deleted, as the caller deletes only after gathering is complete.
  if (depth >= 64) {
    ::close(fd);
    throw std::runtime_error("ClearFile: folders nested too deep under \"" + rel + "\"");
  }
  std::vector<std::string> folders;
  // A known listing replaces reading the folder, but its subfolders are still opened and visited
  // below. The root is read from the disk even if it is listed.
  if (auto it = known.find(rel); it != known.end() && !rel.empty()) {
    for (const auto& name : it->second.candidates) candidates.push_back(prefix + name);
    folders = it->second.folders;
  } else {
    const int copy = ::dup(fd);  // closedir closes the descriptor it reads
    DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!dir) {
      // Saved before the close calls, which may overwrite errno.
      const int why = errno;
      if (copy >= 0) ::close(copy);
      ::close(fd);
      throw std::runtime_error("ClearFile: cannot read the folder \"" + rel + "\": " + std::strerror(why));
    }
    for (const dirent* d = ::readdir(dir); d; d = ::readdir(dir)) {
      const std::string_view name(d->d_name);
      if (name == "." || name == "..") continue;
      unsigned char type = d->d_type;
      // Some file systems do not report the type, so it is asked for without following links.
      // Anything but a folder or a regular file becomes DT_LNK, which both branches below ignore.
      if (type == DT_UNKNOWN) {
        struct stat st {};
        if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
      }
      if (type == DT_DIR)
        folders.emplace_back(name);
      else if (type == DT_REG && IsBundleName(name))
        candidates.push_back(prefix + std::string(name));
    }
    ::closedir(dir);
  }
  for (const auto& name : folders) {
    // Opened relative to the parent's descriptor and without following a link, so the walk stays
    // in the folder it has already opened.
    const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (sub < 0) continue;  // a link, or gone meanwhile
    try {
      // The callee takes over sub, so the handler has only fd to release.
      GatherCandidates(sub, prefix + name, known, candidates, depth + 1);
    } catch (...) {
      ::close(fd);
      throw;
    }
  }
  ::close(fd);
}

}  // namespace

// Gathers the bundles on the disk first and builds keys only for sections that could protect one
// of them. The keys of known are folder paths relative to the root, with "/" separators. With a
// virtual file system the plain overload does the work, since files inside it are not found by
// this walk.
void FileEx::ClearFile(const Framework::FastIni& ini,
                       const std::unordered_map<std::string, FolderListing>& known) {
  if (fileSystem) return ClearFile(ini);
  try {
    if (RootFolder.empty()) {
      CLog::LogError("ClearFile: no root folder");
      return;
    }
    // The root itself may be reached through a link, as the plain walk reaches it.
    const int fd = ::open(RootFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    std::vector<std::string> candidates;
    GatherCandidates(fd, std::string(), known, candidates, 0);
    if (candidates.empty()) return;
    // A protected key begins with its section's normalised name, cut at a "/": a section whose
    // name is no such beginning of any candidate protects none of them, and its entries need no
    // key. A section the path helper refuses on its own is kept in, to be judged entry by entry.
    std::unordered_set<std::string_view> folders;
    for (const auto& c : candidates) {
      const std::string_view path(c);
      // The candidate "a/b/c.ab" adds "a", "a/b" and, below, itself. The views point into
      // candidates, which must stay unchanged until the sections have been judged.
      for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1))
        folders.insert(path.substr(0, slash));
      folders.insert(path);
    }
    std::unordered_set<HashKey> protect;
    bool anyKey = false;  // whether the list names any bundle at all, judged or not
    if (const auto* sections = ini.Sections()) {
      for (const auto& [section, entries] : *sections) {
        const auto name = SafePath::Normalize(section.View());
        const bool judged = !name || folders.count(std::string_view(*name)) != 0;
        for (const auto& [key, value] : entries) {
          if (!judged) {
            // Entries of a skipped section still count as proof that the list names a bundle; once
            // one is found, no more keys are built for them.
            if (!anyKey) anyKey = ProtectedKey(section.View(), value.View(), LocalSetting::ABSuffix).has_value();
            continue;
          }
          if (auto k = ProtectedKey(section.View(), value.View(), LocalSetting::ABSuffix)) {
            protect.insert(std::move(*k));
            anyKey = true;
          }
        }
      }
    }
    // Testing protect instead would be wrong here: it may be empty although the list names bundles
    // in other folders, and then all the candidates are stale.
    if (!anyKey) {
      engine::Log::Warning("ClearFile: the asset list names no bundle; nothing is deleted");
      return;
    }
    for (auto& rel : candidates) {
      // Takes over the candidate's string, which is allowed now that the views in folders are no
      // longer used.
      HashKey key(std::move(rel));
      if (protect.count(key)) continue;
      CacheRemove(key.key);
      // Never through a link: the file is removed only where it was found.
      const fs::path path = fs::path(RootFolder) / key.key;
      std::error_code ec;
      // A failed removal is passed over and the loop goes on with the next candidate.
      if (fs::symlink_status(path, ec).type() == fs::file_type::regular) fs::remove(path, ec);
    }
  } catch (const std::exception& e) {
    CLog::LogError(engine::MessageAndTrace(e));
  }
}

void FileEx::Reset() {
  CriticalValue = 1048576;
  RootFolder.clear();
  fileSystem.reset();
  // The lock covers only the cache; the fields above are changed without it, so no other call
  // should be running.
  std::lock_guard lock(spin);
  exCache.clear();
}

}  // namespace morvane::VirtualSystem
