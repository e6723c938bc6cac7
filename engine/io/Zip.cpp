#include "engine/io/Zip.h"

#include <zip.h>

#include <cstdio>

namespace engine::io {
namespace {

[[noreturn]] void Fail(const std::string& what, zip_error_t* error) {
  std::string message = what + ": " + zip_error_strerror(error);
  zip_error_fini(error);
  throw ZipError(message);
}

[[noreturn]] void FailArchive(const std::string& what, zip_t* za) {
  throw ZipError(what + ": " + zip_strerror(za));
}

}  // namespace

struct ZipReader::Impl {
  std::string bytes;
  zip_t* za = nullptr;
  ~Impl() {
    if (za) zip_discard(za);
  }
};

ZipReader::ZipReader(std::string_view bytes) : impl_(std::make_unique<Impl>()) {
  // libzip takes no bytes at all for an empty archive; an archive has at least its end record.
  if (bytes.empty()) throw ZipError("not a zip archive: no data");
  impl_->bytes.assign(bytes);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(impl_->bytes.data(), impl_->bytes.size(), 0, &error);
  if (!src) Fail("cannot read the archive", &error);
  impl_->za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!impl_->za) {
    zip_source_free(src);
    Fail("not a zip archive", &error);
  }
  zip_error_fini(&error);
}

ZipReader::~ZipReader() = default;
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;

int64_t ZipReader::Count() const { return zip_get_num_entries(impl_->za, 0); }

std::string ZipReader::Name(int64_t index) const {
  const char* name = zip_get_name(impl_->za, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS);
  if (!name) FailArchive("no entry " + std::to_string(index), impl_->za);
  return name;
}

std::string ZipReader::Read(int64_t index, uint64_t maxSize) const {
  zip_t* za = impl_->za;
  if (index < 0 || index >= Count()) throw ZipError("no entry " + std::to_string(index));
  auto at = static_cast<zip_uint64_t>(index);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za, at, 0, &st) != 0) FailArchive("cannot read entry " + std::to_string(index), za);
  if (!(st.valid & ZIP_STAT_SIZE)) throw ZipError("entry " + std::to_string(index) + " has no size");
  if (st.size > maxSize)
    throw ZipError("entry " + std::to_string(index) + " is " + std::to_string(st.size) + " bytes, more than " +
                   std::to_string(maxSize));
  zip_file_t* file = zip_fopen_index(za, at, 0);
  if (!file) FailArchive("cannot open entry " + std::to_string(index), za);
  std::string out(static_cast<size_t>(st.size), '\0');
  size_t got = 0;
  std::string failure;
  while (got < out.size()) {
    zip_int64_t n = zip_fread(file, out.data() + got, out.size() - got);
    if (n < 0) {
      failure = zip_file_strerror(file);
      break;
    }
    if (n == 0) {
      failure = "entry ends after " + std::to_string(got) + " of " + std::to_string(out.size()) + " bytes";
      break;
    }
    got += static_cast<size_t>(n);
  }
  if (failure.empty()) {
    // Reading on to the end makes libzip compare the checksum.
    char extra;
    zip_int64_t n = zip_fread(file, &extra, 1);
    if (n < 0)
      failure = zip_file_strerror(file);
    else if (n > 0)
      failure = "entry is longer than its recorded size";
  }
  zip_fclose(file);
  if (!failure.empty()) throw ZipError("damaged entry " + std::to_string(index) + ": " + failure);
  return out;
}

std::string WriteZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  // libzip writes nothing at all for an archive without entries; an empty archive is its end
  // record alone.
  if (entries.empty()) return std::string("PK\x05\x06", 4) + std::string(18, '\0');
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!src) Fail("cannot create an archive", &error);
  zip_source_keep(src);
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &error);
  if (!za) {
    zip_source_free(src);
    Fail("cannot create an archive", &error);
  }
  zip_error_fini(&error);
  auto abandon = [&](const std::string& what) {
    std::string message = what + ": " + zip_strerror(za);
    zip_discard(za);
    zip_source_free(src);
    throw ZipError(message);
  };
  for (const auto& [name, content] : entries) {
    zip_source_t* part = zip_source_buffer(za, content.data(), content.size(), 0);
    if (!part) abandon("cannot add " + name);
    if (zip_file_add(za, name.c_str(), part, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      zip_source_free(part);
      abandon("cannot add " + name);
    }
  }
  if (zip_close(za) != 0) abandon("cannot write the archive");

  std::string out;
  bool ok = zip_source_open(src) == 0;
  if (ok) {
    ok = zip_source_seek(src, 0, SEEK_END) == 0;
    zip_int64_t size = ok ? zip_source_tell(src) : -1;
    ok = ok && size >= 0 && zip_source_seek(src, 0, SEEK_SET) == 0;
    if (ok) {
      out.resize(static_cast<size_t>(size));
      ok = zip_source_read(src, out.data(), out.size()) == size;
    }
    zip_source_close(src);
  }
  zip_source_free(src);
  if (!ok) throw ZipError("cannot read the written archive back");
  return out;
}

}  // namespace engine::io
