/*
 * Reads and writes zip archives held in memory through libzip. The reading functions each open the
 * caller's bytes afresh with Open and drop the archive again through the Archive destructor, so no
 * state lasts between calls and an entry index refers to the archive's own order. Write builds an
 * archive into a libzip buffer source, closes it to produce the bytes and copies them out.
 * Failures are raised as ZipError.
 */
#include "engine/io/Zip.h"

#include <zip.h>

#include <memory>

namespace engine::zip {
namespace {

// Returns a copy because the text belongs to the error object, which the callers finalize before
// they throw.
std::string ErrorText(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  return text;
}

// Owns an opened archive and discards it, which closes it without writing anything back.
struct Archive {
  zip_t* z = nullptr;
  ~Archive() {
    if (z) zip_discard(z);
  }
};

// Opens a read-only archive over the bytes (which must outlive it).
void Open(std::span<const uint8_t> bytes, Archive& archive) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the bytes, which stay the caller's.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!src) {
    std::string why = ErrorText(&error);
    zip_error_fini(&error);
    throw ZipError("zip: " + why);
  }
  archive.z = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive.z) {
    // An opened archive takes over the source; after a failure it is still ours to free.
    zip_source_free(src);
    std::string why = ErrorText(&error);
    zip_error_fini(&error);
    throw ZipError("zip: not a readable archive: " + why);
  }
  zip_error_fini(&error);
}

}  // namespace

int64_t EntryCount(std::span<const uint8_t> archive) {
  Archive a;
  Open(archive, a);
  return zip_get_num_entries(a.z, 0);
}

std::vector<std::string> EntryNames(std::span<const uint8_t> archive) {
  Archive a;
  Open(archive, a);
  std::vector<std::string> names;
  const zip_int64_t n = zip_get_num_entries(a.z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(a.z, static_cast<zip_uint64_t>(i), 0);
    // A name that cannot be read becomes an empty string, so positions in the list still match the
    // indexes ReadEntry takes.
    names.emplace_back(name ? name : "");
  }
  return names;
}

std::vector<uint8_t> ReadEntry(std::span<const uint8_t> archive, int64_t index, uint64_t maxSize) {
  Archive a;
  Open(archive, a);
  const zip_int64_t n = zip_get_num_entries(a.z, 0);
  if (index < 0 || index >= n) throw ZipError("zip: no entry " + std::to_string(index));
  zip_stat_t st;
  zip_stat_init(&st);
  // libzip marks which fields it filled in, so size is used only when its bit is set.
  if (zip_stat_index(a.z, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
    throw ZipError("zip: cannot read the entry's size");
  if (st.size > maxSize) throw ZipError("zip: the entry is larger than " + std::to_string(maxSize) + " bytes");
  zip_file_t* f = zip_fopen_index(a.z, static_cast<zip_uint64_t>(index), 0);
  if (!f) throw ZipError(std::string("zip: cannot open the entry: ") + zip_strerror(a.z));
  // Declared after the archive, so the entry is closed before the archive is discarded.
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(f, &zip_fclose);
  std::vector<uint8_t> out;
  // The stated size is only a hint for the first allocation: the body is read until its end,
  // and the library checks the stored size and checksum against what it decoded.
  out.reserve(static_cast<std::size_t>(std::min<zip_uint64_t>(st.size, 64u << 20)));
  uint8_t buf[65536];
  while (true) {
    const zip_int64_t got = zip_fread(file.get(), buf, sizeof buf);
    if (got < 0) throw ZipError(std::string("zip: damaged entry: ") + zip_file_strerror(file.get()));
    if (got == 0) break;
    // out never exceeds maxSize, so this subtraction cannot wrap, whereas a sum could. With
    // maxSize 100000, a first block of 65536 leaves 34464, and a second block of 40000 raises
    // before it is stored.
    if (static_cast<uint64_t>(got) > maxSize - out.size())
      throw ZipError("zip: the entry is larger than " + std::to_string(maxSize) + " bytes");
    out.insert(out.end(), buf, buf + got);
  }
  if (out.size() != st.size) throw ZipError("zip: the entry is not as long as the archive says");
  return out;
}

std::vector<uint8_t> Write(const std::vector<Entry>& entries) {
  // The library writes nothing at all for an archive without entries; an empty archive is its
  // end-of-directory record alone.
  if (entries.empty()) {
    std::vector<uint8_t> empty(22, 0);
    empty[0] = 'P';
    empty[1] = 'K';
    empty[2] = 5;
    empty[3] = 6;
    return empty;
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* store = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!store) throw ZipError("zip: " + ErrorText(&error));
  // Closing the archive gives up its reference to the source; this extra one keeps the written
  // bytes readable afterwards.
  zip_source_keep(store);
  std::unique_ptr<zip_source_t, decltype(&zip_source_free)> keep(store, &zip_source_free);
  zip_t* z = zip_open_from_source(store, ZIP_TRUNCATE, &error);
  if (!z) {
    std::string why = ErrorText(&error);
    zip_error_fini(&error);
    throw ZipError("zip: " + why);
  }
  zip_error_fini(&error);
  for (const auto& e : entries) {
    // The entry's bytes are borrowed, not copied, and are read when the archive is closed, so
    // entries must stay unchanged until then.
    zip_source_t* data = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
    // With ZIP_FL_OVERWRITE a later entry of the same name replaces the earlier one instead of
    // failing.
    if (!data || zip_file_add(z, e.name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      // The archive owns the source only once the add has succeeded.
      if (data) zip_source_free(data);
      std::string why = zip_strerror(z);
      zip_discard(z);
      throw ZipError("zip: cannot add " + e.name + ": " + why);
    }
  }
  // The compression and writing happen here, so errors in them surface now. A failed close leaves
  // the archive open, hence the discard.
  if (zip_close(z) != 0) {
    std::string why = zip_strerror(z);
    zip_discard(z);
    throw ZipError("zip: " + why);
  }
  std::vector<uint8_t> out;
  if (zip_source_open(store) != 0) throw ZipError("zip: cannot read the written archive");
  // Moving to the end and asking for the position gives the length; the second seek goes back for
  // the read.
  zip_source_seek(store, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(store);
  zip_source_seek(store, 0, SEEK_SET);
  out.resize(static_cast<std::size_t>(size < 0 ? 0 : size));
  const zip_int64_t got = out.empty() ? 0 : zip_source_read(store, out.data(), out.size());
  zip_source_close(store);
  if (got != static_cast<zip_int64_t>(out.size())) throw ZipError("zip: cannot read the written archive");
  return out;
}

}  // namespace engine::zip
