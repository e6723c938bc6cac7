/*
 * Packs many files into the numbered data files of a few disks and keeps a table from path to
 * disk, first unit, space and length. A file first enters the table, gets its space from
 * SetLength, and is then read and written through its shared stream, which turns a position into a
 * place in a data file. The spin lock guards the table, the unit maps and the heads; disk access
 * runs outside it, under the locks of the data files. SaveAsync writes the table to the index, and
 * LoadIndex checks it and rebuilds table and maps from it.
 */
#include "framework/io/VirtualFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/ThreadPool.h"
#include "framework/core/CLog.h"
#include "framework/data/FileBytes.h"

namespace fs = std::filesystem;

namespace morvane::VirtualSystem {

namespace {

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// v & (v - 1) clears the lowest set bit, so only a power of two leaves 0; the sign test keeps 0
// itself out.
bool IsPowerOfTwo(int32_t v) {
  return v > 0 && (v & (v - 1)) == 0;
}

// Exact for the powers of two Create lets through: 4096 gives 12, so units << 12 is bytes and
// bytes >> 12 is units.
int32_t Log2(int32_t v) {
  int32_t bits = 0;
  while ((1 << bits) < v) ++bits;
  return bits;
}

// Little-endian writer and bounds-checked reader of the index.
void PutI32(std::vector<uint8_t>& out, int32_t v) {
  // Shifting the unsigned form keeps negative values exact: -1 is written as four 0xff bytes, and
  // I32 gives -1 back.
  auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// Reads the index front to back; each read asks Need for its bytes first, so a cut-off index
// raises instead of being read past its end.
class IndexReader {
 public:
  explicit IndexReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  std::size_t Remaining() const { return bytes_.size() - pos_; }
  uint8_t U8() {
    Need(1);
    return bytes_[pos_++];
  }
  int32_t I32() {
    Need(4);
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
      u |= static_cast<uint32_t>(bytes_[pos_ + static_cast<std::size_t>(i)]) << (8 * i);
    pos_ += 4;
    return static_cast<int32_t>(u);
  }
  std::string ShortString() {
    std::size_t n = U8();
    Need(n);
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return s;
  }

 private:
  void Need(std::size_t n) const {
    if (Remaining() < n)
      throw std::runtime_error("vfs.dat: " + std::to_string(n) + " bytes wanted at byte " +
                               std::to_string(pos_) + ", " + std::to_string(Remaining()) + " left");
  }
  std::span<const uint8_t> bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

// ---- VirtualDisk

VirtualDisk::VirtualDisk(std::string root, const VirtualDiskConfig& config)
    : diskSpace(config.mapBytes, config.maxUnits),
      BlockSize(config.blockSize),
      DiskSize(config.diskSize),
      rootfolder(std::move(root)),
      Name(config.name) {
  int32_t units = diskSpace.Units();
  // Rounded up, so a last, partly used data file counts too: 10 units at 4 units per file make 3
  // files.
  int32_t count = units / DiskSize + (units % DiskSize ? 1 : 0);
  for (int32_t i = 0; i < count; ++i) files_.push_back(std::make_unique<DiskFile>());
}

VirtualDisk::~VirtualDisk() {
  for (auto& f : files_) {
    if (f->writeFd >= 0) ::close(f->writeFd);
    if (f->readFd >= 0) ::close(f->readFd);
  }
}

std::string VirtualDisk::DiskFilePath(int32_t n) const {
  return rootfolder + "/" + Name + std::to_string(n) + ".dat";
}

// Finds the data file of a unit and the unit's first byte in it. With 4 units per file and blocks
// of 4096 bytes, unit 10 is in file 2 at byte (10 - 8) * 4096 = 8192.
VirtualDisk::DiskFile& VirtualDisk::FileOf(int32_t offset, int64_t& byteInFile) {
  if (offset < 0 || offset >= diskSpace.Units()) throw std::out_of_range("virtual disk unit out of range");
  int32_t n = offset / DiskSize;
  byteInFile = static_cast<int64_t>(BlockSize) * (offset - n * DiskSize);
  return *files_[static_cast<std::size_t>(n)];
}

// Writes count bytes at pos inside the run that starts at unit offset and is space bytes long. The
// caller checks that pos + count fits the run; here nothing stops a write from reaching the next
// file's units.
void VirtualDisk::Write(int32_t offset, int32_t space, int64_t pos, const uint8_t* data, int32_t count) {
  try {
    int64_t base = 0;
    DiskFile& f = FileOf(offset, base);
    std::lock_guard lock(f.writeLock);
    // The data file is created at the first write and its descriptor kept; reading has its own
    // descriptor and lock, so readers and writers of one data file do not wait for each other.
    if (f.writeFd < 0) {
      fs::create_directories(rootfolder);
      std::string path = DiskFilePath(offset / DiskSize);
      f.writeFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      if (f.writeFd < 0) ThrowErrno("open " + path);
    }
    struct stat st {};
    if (::fstat(f.writeFd, &st) != 0) ThrowErrno("stat disk file");
    // The data file is made to cover the whole run, not just the bytes written: base 8192 and
    // space 4096 need 12288 bytes. A longer file is left alone, since cutting it would destroy the
    // runs behind this one.
    if (st.st_size < base + space && ::ftruncate(f.writeFd, base + space) != 0)
      ThrowErrno("lengthen disk file");
    int64_t at = base + pos;
    // pwrite may take fewer bytes than asked, so the loop goes on from where it stopped; an
    // interrupted call is repeated unchanged.
    while (count > 0) {
      ssize_t n = ::pwrite(f.writeFd, data, static_cast<std::size_t>(count), at);
      if (n < 0) {
        if (errno == EINTR) continue;
        ThrowErrno("write disk file");
      }
      data += n;
      at += n;
      count -= static_cast<int32_t>(n);
    }
  } catch (const std::exception& e) {
    CLog::LogError(engine::MessageAndTrace(e));
    throw;
  }
}

int32_t VirtualDisk::Read(int32_t offset, int64_t pos, uint8_t* data, int32_t count) {
  int64_t base = 0;
  DiskFile& f = FileOf(offset, base);
  std::lock_guard lock(f.readLock);
  if (f.readFd < 0) {
    std::string path = DiskFilePath(offset / DiskSize);
    f.readFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (f.readFd < 0) {
      // A data file that does not exist yet holds no bytes, so this is an empty read and not an
      // error; readFd stays negative and the next read tries again.
      if (errno == ENOENT) return 0;
      ThrowErrno("open " + path);
    }
  }
  int32_t total = 0;
  while (total < count) {
    ssize_t n = ::pread(f.readFd, data + total, static_cast<std::size_t>(count - total), base + pos + total);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno("read disk file");
    }
    // The data file ends before the wanted range does; the caller gets the shorter count.
    if (n == 0) break;
    total += static_cast<int32_t>(n);
  }
  return total;
}

void VirtualDisk::Flush() {
  // Writes go straight to the file; nothing is held back in this process.
  changed = true;
}

// ---- VirtualFileInfo and VirtualStream

std::shared_ptr<VirtualStream> VirtualFileInfo::Open() {
  // All callers share one stream and with it one position, so a read by one moves the place where
  // another goes on.
  std::lock_guard lock(streamMutex_);
  if (!stream_) stream_ = std::make_shared<VirtualStream>(this);
  return stream_;
}

std::shared_ptr<VirtualFileSystem> VirtualStream::System() const {
  // Files refer to their system weakly and do not keep it alive; the pointer returned here holds
  // it for the length of one operation.
  auto sys = fileInfo->system.lock();
  if (!sys) throw std::ios_base::failure("the virtual file system of " + fileInfo->path + " is gone");
  return sys;
}

int64_t VirtualStream::Length() const {
  auto sys = System();
  std::lock_guard lock(sys->spin);
  return fileInfo->HeadData.dataLen;
}

int64_t VirtualStream::Seek(int64_t offset, int /*origin*/) {
  pos = std::clamp<int64_t>(offset, 0, Length());
  return 0;
}

void VirtualStream::SetLength(int64_t length) {
  auto sys = System();
  int32_t space = 0;
  {
    std::lock_guard lock(sys->spin);
    space = fileInfo->HeadData.space;
  }
  // Space is given once. A file that has some is left as it is, because the system's SetLength
  // raises for it.
  if (space == 0) sys->SetLength(*fileInfo, length);
}

void VirtualStream::Write(const uint8_t* buffer, int32_t count) {
  if (count <= 0) return;
  auto sys = System();
  // The head is copied under the lock and the disk is used without it, so other threads do not
  // spin during a slow write.
  VFBase head;
  {
    std::lock_guard lock(sys->spin);
    head = fileInfo->HeadData;
  }
  // A negative offset means that SetLength has found no room or that the file was deleted.
  if (head.offset < 0) throw std::ios_base::failure("no disk space reserved for " + fileInfo->path);
  // The limit is the reserved space, not the current length: with 4096 bytes reserved, 100 bytes
  // at position 4000 would end at 4100 and are refused.
  if (pos + count > head.space) throw std::ios_base::failure("数据溢出，超过文件申请空间");
  sys->virtualDisks[head.disk]->Write(head.offset, head.space, pos, buffer, count);
  pos += count;
  // The length only grows here: rewriting the first 10 bytes of a 100-byte file leaves it at 100.
  std::lock_guard lock(sys->spin);
  // A file deleted meanwhile has lost its space; its length stays 0.
  if (fileInfo->HeadData.offset == head.offset)
    fileInfo->HeadData.dataLen = std::max<int32_t>(fileInfo->HeadData.dataLen, static_cast<int32_t>(pos));
}

int32_t VirtualStream::Read(uint8_t* buffer, int32_t count) {
  _read = true;
  auto sys = System();
  VFBase head;
  {
    std::lock_guard lock(sys->spin);
    head = fileInfo->HeadData;
  }
  if (head.offset < 0 || count <= 0 || pos >= head.dataLen) return 0;
  // Cut to the written length, as the rest of the space may still hold bytes of a deleted file: at
  // position 90 of 100, a request for 50 gets 10.
  auto n = static_cast<int32_t>(std::min<int64_t>(count, head.dataLen - pos));
  int32_t got = sys->virtualDisks[head.disk]->Read(head.offset, pos, buffer, n);
  pos += got;
  return got;
}

void VirtualStream::Flush() {
  auto sys = System();
  uint8_t disk = 0;
  {
    std::lock_guard lock(sys->spin);
    disk = fileInfo->HeadData.disk;
  }
  sys->virtualDisks[disk]->Flush();
}

// ---- VirtualFileSystem

std::shared_ptr<VirtualFileSystem> VirtualFileSystem::Create(std::string root,
                                                             const std::vector<VirtualDiskConfig>& disks) {
  // The disk number is stored in one byte, in the head and in the index, hence at most 256 disks.
  if (disks.empty() || disks.size() > 256)
    throw std::invalid_argument("a virtual file system has 1 to 256 disks");
  // The system must be owned by a shared_ptr, because files take weak_from_this and SaveAsync
  // takes shared_from_this.
  std::shared_ptr<VirtualFileSystem> vfs(new VirtualFileSystem(std::move(root)));
  for (const auto& d : disks) {
    // Block sizes must be powers of two because bytes and units are converted by shifting with
    // Bits; diskSize is a divisor and must not be 0.
    if (!IsPowerOfTwo(d.blockSize) || d.diskSize <= 0 || d.mapBytes <= 0 || d.maxUnits <= 0)
      throw std::invalid_argument("virtual disk \"" + d.name + "\": bad geometry");
    // The three lists run in step, indexed by disk number. The index stores that number, so a
    // changed order of disks would send saved files to the wrong disk.
    vfs->virtualDisks.push_back(std::make_unique<VirtualDisk>(vfs->rootfolder, d));
    vfs->blocks.push_back(d.blockSize);
    vfs->Bits.push_back(Log2(d.blockSize));
  }
  return vfs;
}

std::shared_ptr<VirtualFileInfo> VirtualFileSystem::OpenOrCreateFile(const std::string& path) {
  // The index keeps the path length in one byte, so a longer path could not be saved.
  if (path.size() > 255)
    throw std::length_error("virtual file path longer than 255 bytes: " + path.substr(0, 64));
  std::lock_guard lock(spin);
  auto it = files.find(path);
  if (it != files.end()) return it->second;
  // A new file is just a table entry; it takes no units until SetLength is called.
  auto info = std::make_shared<VirtualFileInfo>();
  info->path = path;
  info->HeadData.hash = HashKey::Hash(path);
  info->system = weak_from_this();
  files.emplace(path, info);
  changed = true;
  return info;
}

std::shared_ptr<VirtualFileInfo> VirtualFileSystem::Find(const std::string& path) const {
  std::lock_guard lock(spin);
  auto it = files.find(path);
  return it == files.end() ? nullptr : it->second;
}

std::size_t VirtualFileSystem::FileCount() const {
  std::lock_guard lock(spin);
  return files.size();
}

// Picks the first disk whose block holds the whole file, or disk 0 when none does. With blocks of
// 1024 and 4096, 3000 bytes take one unit of disk 1, while 10000 bytes take 10 units of disk 0, a
// space of 10240.
void VirtualFileSystem::SetLength(VirtualFileInfo& vf, int64_t len) {
  std::size_t i = 0;
  while (i < blocks.size() && !(blocks[i] < len)) ++i;
  if (i == blocks.size()) i = 0;
  int64_t unitSize = blocks[i];
  int64_t units = len > 0 ? len / unitSize + (len % unitSize ? 1 : 0) : 0;
  bool hadSpace = false;
  bool allocated = false;
  {
    std::lock_guard lock(spin);
    if (vf.HeadData.space != 0) {
      hadSpace = true;
    } else {
      vf.HeadData.disk = static_cast<uint8_t>(i);
      vf.HeadData.dataLen = 0;
      int32_t at = -1;
      // Space is a 32-bit byte count, so a run that would exceed it is not asked for; it ends like
      // a full disk, with offset -1 and space 0.
      if (units > 0 && (units << Bits[i]) <= std::numeric_limits<int32_t>::max())
        at = virtualDisks[i]->diskSpace.Alloc(static_cast<int32_t>(units));
      allocated = at >= 0;
      vf.HeadData.space = allocated ? static_cast<int32_t>(units << Bits[i]) : 0;
      vf.HeadData.offset = at;
      changed = true;
    }
  }
  // Raising and logging wait until the spin lock is released, so other threads do not spin while
  // the message is built.
  if (hadSpace) throw std::runtime_error("当前未支持修改文件大小功能");
  if (!allocated) CLog::LogError("未能申请到磁盘空间:" + vf.path);
}

// The caller must hold the spin lock. Heads without space are passed over; otherwise bytes become
// units again, 10240 >> 10 giving 10.
void VirtualFileSystem::ReleaseLocked(const VFBase& head) {
  if (head.offset < 0 || head.space <= 0 || head.disk >= virtualDisks.size()) return;
  virtualDisks[head.disk]->diskSpace.Release(head.offset, head.space >> Bits[head.disk]);
}

bool VirtualFileSystem::Delete(const std::string& path) {
  std::lock_guard lock(spin);
  auto it = files.find(path);
  if (it == files.end()) return false;
  // Must come before the head is reset, since offset and space are read from it.
  ReleaseLocked(it->second->HeadData);
  // A stream still open on the file must not write into units that now belong to others.
  it->second->HeadData = VFBase{.hash = it->second->HeadData.hash};
  files.erase(it);
  changed = true;
  return true;
}

bool VirtualFileSystem::Move(const std::string& src, const std::string& des) {
  if (des.size() > 255)
    throw std::length_error("virtual file path longer than 255 bytes: " + des.substr(0, 64));
  std::lock_guard lock(spin);
  auto it = files.find(src);
  if (it == files.end()) return false;
  if (src == des) return true;
  // This reference keeps the file alive while it is out of the table. Its data stays where it is;
  // the path, hash and table key change, so an open stream carries on. A file already at des gives
  // up its units.
  auto info = it->second;
  files.erase(it);
  if (auto old = files.find(des); old != files.end()) {
    ReleaseLocked(old->second->HeadData);
    old->second->HeadData = VFBase{.hash = old->second->HeadData.hash};
    files.erase(old);
  }
  info->path = des;
  info->HeadData.hash = HashKey::Hash(des);
  files.emplace(des, std::move(info));
  changed = true;
  return true;
}

// Drops the unprotected files, then rebuilds the unit maps from those that remain, instead of
// releasing run by run; units that no listed file owns come free as well.
void VirtualFileSystem::ClearFile(const std::unordered_set<HashKey>& protect) {
  changed = true;
  std::lock_guard lock(spin);
  for (auto it = files.begin(); it != files.end();) {
    if (protect.count(HashKey(it->first))) {
      ++it;
      continue;
    }
    // As in Delete, a stream still open on the file must find no space to write into.
    it->second->HeadData = VFBase{.hash = it->second->HeadData.hash};
    it = files.erase(it);
  }
  for (auto& disk : virtualDisks) disk->diskSpace.Clear();
  for (auto& [path, info] : files) {
    const VFBase& h = info->HeadData;
    if (h.offset >= 0 && h.space > 0) virtualDisks[h.disk]->diskSpace.Fill(h.offset, h.space >> Bits[h.disk]);
  }
}

// Copies the heads and paths under the lock, so Save can serialise and write without holding it.
std::vector<VfsIndexEntry> VirtualFileSystem::Snapshot() const {
  std::vector<VfsIndexEntry> out;
  std::lock_guard lock(spin);
  out.reserve(files.size());
  for (const auto& [path, info] : files) {
    VfsIndexEntry e{info->HeadData, path};
    e.head.hash = HashKey::Hash(path);
    out.push_back(std::move(e));
  }
  return out;
}

// ParseIndex must read the fields in this same order. An entry takes 18 bytes plus its path, so
// "a/b" takes 21, after the 4 bytes of the file count.
std::vector<uint8_t> VirtualFileSystem::SerializeIndex(const std::vector<VfsIndexEntry>& entries) {
  std::vector<uint8_t> out;
  PutI32(out, static_cast<int32_t>(entries.size()));
  for (const auto& e : entries) {
    if (e.path.size() > 255) throw std::length_error("virtual file path longer than 255 bytes");
    out.push_back(e.head.disk);
    PutI32(out, e.head.offset);
    PutI32(out, e.head.space);
    PutI32(out, e.head.dataLen);
    PutI32(out, e.head.hash);
    out.push_back(static_cast<uint8_t>(e.path.size()));
    out.insert(out.end(), e.path.begin(), e.path.end());
  }
  return out;
}

std::vector<VfsIndexEntry> VirtualFileSystem::ParseIndex(std::span<const uint8_t> bytes) {
  IndexReader in(bytes);
  int32_t count = in.I32();
  constexpr std::size_t kSmallestEntry = 1 + 4 * 4 + 1;
  // Checked before reserve, so a damaged count cannot ask for huge memory: with 40 bytes left, at
  // most 40 / 18 = 2 entries are believed.
  if (count < 0 || static_cast<std::size_t>(count) > in.Remaining() / kSmallestEntry)
    throw std::runtime_error("vfs.dat: file count " + std::to_string(count) + " does not fit the data");
  std::vector<VfsIndexEntry> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    VfsIndexEntry e;
    e.head.disk = in.U8();
    e.head.offset = in.I32();
    e.head.space = in.I32();
    e.head.dataLen = in.I32();
    e.head.hash = in.I32();
    e.path = in.ShortString();
    out.push_back(std::move(e));
  }
  return out;
}

void VirtualFileSystem::Save() {
  auto bytes = SerializeIndex(Snapshot());
  fs::create_directories(rootfolder);
  Framework::WriteFileAtomically(IndexPath(),
                                 std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::future<void> VirtualFileSystem::SaveAsync() {
  std::promise<void> done;
  auto future = done.get_future();
  if (!changed) {
    done.set_value();
    return future;
  }
  auto self = shared_from_this();
  // std::promise cannot be copied, but the task is passed to Post and may still be run here
  // afterwards, so both share one promise.
  auto promise = std::make_shared<std::promise<void>>(std::move(done));
  auto task = [self, promise] {
    // Cleared before the save, so a change made while it runs sets the flag again and is written
    // by the next save.
    self->changed = false;
    try {
      self->Save();
      promise->set_value();
    } catch (const std::exception& e) {
      self->changed = true;  // the next save tries again
      CLog::LogError(engine::MessageAndTrace(e));
      promise->set_exception(std::current_exception());
    }
  };
  // When the pool does not take the task it runs on the calling thread, so the future is completed
  // either way.
  if (!engine::ThreadPool::Shared().Post(task)) task();
  return future;
}

// Builds new maps and a new table on the side and installs them at the end, so an entry that
// raises leaves the current state as it was. Without an index file nothing changes.
void VirtualFileSystem::LoadIndex() {
  std::string path = IndexPath();
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto entries = ParseIndex(bytes);

  std::vector<DiskSpace> maps;
  for (auto& d : virtualDisks) {
    maps.push_back(d->diskSpace);
    maps.back().Clear();
  }
  std::unordered_map<std::string, std::shared_ptr<VirtualFileInfo>> table;
  for (const auto& e : entries) {
    const VFBase& h = e.head;
    auto bad = [&](const char* why) {
      throw std::runtime_error("vfs.dat: entry \"" + e.path + "\": " + why);
    };
    // bad raises, so each check can rely on those before it; this one must come before blocks,
    // Bits and maps are indexed by the disk number.
    if (h.disk >= virtualDisks.size()) bad("no such disk");
    if (h.dataLen < 0 || h.dataLen > h.space) bad("length outside its space");
    if (h.offset >= 0) {
      int32_t unitSize = blocks[h.disk];
      if (h.space <= 0 || h.space % unitSize != 0) bad("space is not whole units");
      int32_t units = h.space >> Bits[h.disk];
      DiskSpace& map = maps[h.disk];
      // The whole run must lie on the disk before its units are looked up one by one. Units of
      // earlier entries are already marked, which is how an overlap is found.
      if (!map.IsValidRun(h.offset, units)) bad("space outside the disk");
      for (int32_t u = h.offset; u < h.offset + units; ++u)
        if (map.IsUsed(u)) bad("space shared with another file");
      map.Fill(h.offset, units);
    } else if (h.offset != -1 || h.space != 0) {
      // A file without space has exactly offset -1 and space 0, as SetLength leaves it for length
      // 0.
      bad("space without a position");
    }
    if (table.count(e.path)) bad("listed twice");
    auto info = std::make_shared<VirtualFileInfo>();
    info->HeadData = h;
    // The hash is worked out from the path again, so the stored one has no effect.
    info->HeadData.hash = HashKey::Hash(e.path);
    info->path = e.path;
    info->system = weak_from_this();
    table.emplace(e.path, std::move(info));
  }
  // Table and maps change under one lock, so no other thread sees the files of one index with the
  // units of another.
  std::lock_guard lock(spin);
  files = std::move(table);
  for (std::size_t i = 0; i < virtualDisks.size(); ++i) virtualDisks[i]->diskSpace = std::move(maps[i]);
  changed = false;
}

}  // namespace morvane::VirtualSystem
