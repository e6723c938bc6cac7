#pragma once
// The facade over the downloaded-assets folder: every path is relative to RootFolder and goes
// through the path helper, so names from lists and servers stay inside it. A process-wide cache
// remembers the files seen to exist, so the integrity check's many tests touch the disk once per
// file; deleting, moving or clearing a file takes it out of the cache again.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/SpinLock.h"
#include "framework/io/HashKey.h"
#include "framework/io/VirtualFileSystem.h"

namespace morvane::Framework {
class FastIni;
}

namespace morvane::VirtualSystem {

class FileEx {
 public:
  static inline int32_t CriticalValue = 1048576;  // largest file the virtual file system takes
  static inline std::string RootFolder;
  // Only ever set where the build switch UseVFS is on; the facade then routes small files there.
  static inline std::shared_ptr<VirtualFileSystem> fileSystem;

  static bool Exists(const std::string& rp);
  // 1: in the virtual file system; 2: a plain file (seen before, or found now); 0: neither.
  static int32_t ExistsState(const std::string& rp);
  static bool Exists(const std::string& rp, int len);

  // Opens (creating when missing, with its folder) for reading and writing at position 0; an
  // existing file keeps its content. Write errors raise. A refused path raises.
  static std::unique_ptr<std::iostream> OpenOrCreateFile(const std::string& rp, int64_t length);
  static void Delete(const std::string& rp);
  // The target is replaced in one step: it is the old file or the moved one, never missing.
  static void Move(const std::string& src, const std::string& des);
  static void SaveAsync();

  // Protects, for every entry of every section s of the asset list, s + "/" + the entry's value
  // up to its first "," + the bundle suffix, and deletes the other bundles (below).
  static void ClearFile(const Framework::FastIni& ini);
  // Deletes every "*.ab" file under the root whose relative path is not protected. Links are
  // never followed or removed. An empty protected set deletes nothing: an empty list means the
  // list is missing, not that no bundle is wanted. Failures are logged through CLog.
  static void ClearFile(const std::unordered_set<HashKey>& protect);
  // What a caller has already read of one folder under the root: its subfolders, and the
  // "*.ab" files in it that the list may not protect (the folder's other bundles it knows to be
  // protected).
  struct FolderListing {
    std::vector<std::string> folders;
    std::vector<std::string> candidates;
  };
  // The clean-up of ClearFile(ini) with some folders already read, keyed by their normalised
  // path relative to the root: those are not read again, and the protected set is built only when
  // some bundle may be stale. Every other folder is read once, as ClearFile(protect) does.
  static void ClearFile(const Framework::FastIni& ini,
                        const std::unordered_map<std::string, FolderListing>& known);
  // The protected form of one list entry: section + "/" + realName + suffix, normalised.
  static std::optional<HashKey> ProtectedKey(std::string_view section, std::string_view value,
                                             std::string_view suffix);

  // The plain path of rp under the root, or nothing (logged) when the path helper refuses it.
  static std::optional<std::string> PlainPath(const std::string& rp);

  // Tests: empty cache, no root, no virtual file system, default threshold.
  static void Reset();

 private:
  static bool CacheHas(const std::string& key);
  static void CacheAdd(const std::string& key);
  static void CacheRemove(const std::string& key);

  static inline engine::SpinLock spin;
  static inline std::unordered_set<std::string> exCache;
};

}  // namespace morvane::VirtualSystem
