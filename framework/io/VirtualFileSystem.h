#pragma once
// Small files packed into numbered disk files. Each virtual disk has a unit size, a space map and
// its disk files; each virtual file owns one run of units on one disk. The table of files is
// saved to the index "vfs.dat" and can be read back.
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/SpinLock.h"
#include "framework/io/DiskSpace.h"
#include "framework/io/HashKey.h"

namespace morvane::VirtualSystem {

class VirtualFileSystem;

// The per-file head as the index stores it.
struct VFBase {
  uint8_t disk = 0;
  int32_t offset = -1;  // first unit on the disk; -1: no space
  int32_t space = 0;    // bytes reserved
  int32_t dataLen = 0;  // bytes written so far
  int32_t hash = 0;
  bool operator==(const VFBase&) const = default;
};

struct VirtualDiskConfig {
  std::string name;          // disk files are rootfolder/name<n>.dat
  int32_t blockSize = 4096;  // bytes per unit, a power of two
  int32_t diskSize = 1024;   // units per disk file
  int32_t mapBytes = 1024;   // space map bytes: the disk holds 8 * mapBytes units
  int32_t maxUnits = 256;    // largest allocation in units
};

class VirtualDisk {
 public:
  VirtualDisk(std::string rootfolder, const VirtualDiskConfig& config);
  ~VirtualDisk();
  VirtualDisk(const VirtualDisk&) = delete;
  VirtualDisk& operator=(const VirtualDisk&) = delete;

  DiskSpace diskSpace;
  const int32_t BlockSize;
  const int32_t DiskSize;
  const std::string rootfolder;
  const std::string Name;
  std::atomic<bool> changed{false};

  std::string DiskFilePath(int32_t n) const;
  // Writes or reads at byte pos of the run that starts at unit `offset` and reserves `space`.
  // Write errors are logged through CLog and raised again.
  void Write(int32_t offset, int32_t space, int64_t pos, const uint8_t* data, int32_t count);
  int32_t Read(int32_t offset, int64_t pos, uint8_t* data, int32_t count);
  void Flush();

 private:
  struct DiskFile {
    engine::SpinLock writeLock;
    engine::SpinLock readLock;
    int writeFd = -1;
    int readFd = -1;
  };
  DiskFile& FileOf(int32_t offset, int64_t& byteInFile);
  std::vector<std::unique_ptr<DiskFile>> files_;
};

class VirtualStream;

class VirtualFileInfo {
 public:
  VFBase HeadData;
  std::string path;
  std::weak_ptr<VirtualFileSystem> system;

  // The file's one stream, made on first use.
  std::shared_ptr<VirtualStream> Open();

 private:
  std::mutex streamMutex_;
  std::shared_ptr<VirtualStream> stream_;
};

// A stream over one virtual file. Seek ignores its origin and clamps to the written length, as
// the file format's readers expect.
class VirtualStream {
 public:
  explicit VirtualStream(VirtualFileInfo* fileInfo) : fileInfo(fileInfo) {}

  bool CanRead() const { return _read; }
  bool CanSeek() const { return true; }
  bool CanWrite() const { return true; }
  int64_t Length() const;
  int64_t Position() const { return pos; }
  void SetPosition(int64_t value) { Seek(value, 0); }
  int64_t Seek(int64_t offset, int origin);
  void SetLength(int64_t length);
  // Raises an I/O error when the write would pass the reserved space, or when the file has no
  // space at all (a write that stored nothing must not pass for a success).
  void Write(const uint8_t* buffer, int32_t count);
  int32_t Read(uint8_t* buffer, int32_t count);
  void Flush();

 private:
  std::shared_ptr<VirtualFileSystem> System() const;
  VirtualFileInfo* fileInfo;
  int64_t pos = 0;
  bool _read = false;
};

// One index entry: the head and the path.
struct VfsIndexEntry {
  VFBase head;
  std::string path;
  bool operator==(const VfsIndexEntry&) const = default;
};

class VirtualFileSystem : public std::enable_shared_from_this<VirtualFileSystem> {
 public:
  static std::shared_ptr<VirtualFileSystem> Create(std::string rootfolder,
                                                   const std::vector<VirtualDiskConfig>& disks);

  std::shared_ptr<VirtualFileInfo> OpenOrCreateFile(const std::string& path);
  std::shared_ptr<VirtualFileInfo> Find(const std::string& path) const;
  bool Exists(const std::string& path) const { return Find(path) != nullptr; }
  std::size_t FileCount() const;

  // Reserves space for len bytes on a file that has none; a file with space raises an error.
  void SetLength(VirtualFileInfo& vf, int64_t len);
  bool Delete(const std::string& path);
  // A target already in the table is replaced and its space released.
  bool Move(const std::string& src, const std::string& des);
  // Keeps only the protected paths, then rebuilds every space map from the files left.
  void ClearFile(const std::unordered_set<HashKey>& protect);

  // When the table changed, writes the index on a thread-pool task; the future is ready when
  // it is written (at once when nothing changed).
  std::future<void> SaveAsync();
  // Writes the index now (temporary file, then rename).
  void Save();
  // Replaces the table with the saved index (nothing when there is none). A malformed index
  // raises an error and leaves the table as it was.
  void LoadIndex();

  std::string IndexPath() const { return rootfolder + "/vfs.dat"; }
  static std::vector<uint8_t> SerializeIndex(const std::vector<VfsIndexEntry>& entries);
  // Bounds-checked: short or malformed data raises std::runtime_error.
  static std::vector<VfsIndexEntry> ParseIndex(std::span<const uint8_t> bytes);

  std::vector<int32_t> blocks;  // unit size in bytes, per disk
  std::vector<int32_t> Bits;    // log2 of the unit size, per disk
  std::atomic<bool> changed{false};
  const std::string rootfolder;
  std::vector<std::unique_ptr<VirtualDisk>> virtualDisks;

 private:
  friend class VirtualStream;
  explicit VirtualFileSystem(std::string root) : rootfolder(std::move(root)) {}
  void ReleaseLocked(const VFBase& head);
  std::vector<VfsIndexEntry> Snapshot() const;

  // Guards the file table, the heads and the space maps.
  mutable engine::SpinLock spin;
  std::unordered_map<std::string, std::shared_ptr<VirtualFileInfo>> files;
};

}  // namespace morvane::VirtualSystem
