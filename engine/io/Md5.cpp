/*
 * Computes MD5 digests through OpenSSL and formats them as text. Md5 and Md5File both feed a
 * Hasher, one with a single block and the other chunk by chunk, and failures leave as
 * std::runtime_error while the owning pointers release the context and the file.
 */
#include "engine/io/Md5.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace engine::io {

namespace {

struct CtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
// unique_ptr does not call its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// One running digest: Add any number of times, then Finish once, since finalizing ends the
// context's use until it is initialized again.
class Hasher {
 public:
  Hasher() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr) != 1) throw std::runtime_error("MD5 is not available");
  }
  void Add(const void* data, std::size_t size) {
    if (size && EVP_DigestUpdate(ctx_.get(), data, size) != 1) throw std::runtime_error("MD5 update failed");
  }
  Md5Digest Finish() {
    Md5Digest out{};
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx_.get(), out.data(), &len) != 1 || len != out.size())
      throw std::runtime_error("MD5 final failed");
    return out;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, CtxFree> ctx_;
};

}  // namespace

Md5Digest Md5(std::string_view bytes) {
  Hasher h;
  h.Add(bytes.data(), bytes.size());
  return h.Finish();
}

Md5Digest Md5File(const std::filesystem::path& path) {
  std::error_code ec;
  // Opening a folder for reading can succeed on Linux and fail only at the first read, so it is
  // refused up front. A missing path passes this test and gets its reason from fopen.
  if (std::filesystem::is_directory(path, ec)) throw std::runtime_error(path.string() + ": is a directory");
  std::unique_ptr<std::FILE, FileClose> f(std::fopen(path.c_str(), "rb"));
  if (!f) throw std::runtime_error(path.string() + ": " + std::strerror(errno));
  Hasher h;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    std::size_t n = std::fread(buffer.data(), 1, buffer.size(), f.get());
    h.Add(buffer.data(), n);
    // A short read means the end or an error, and ferror tells which. A 150000-byte file arrives
    // as 65536, 65536 and 18928 bytes.
    if (n < buffer.size()) {
      if (std::ferror(f.get())) throw std::runtime_error(path.string() + ": read error");
      break;
    }
  }
  return h.Finish();
}

std::string ToHex(const Md5Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (uint8_t b : digest) {
    // The high half comes first: 0xAF gives 10 and 15, hence "af".
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace engine::io
