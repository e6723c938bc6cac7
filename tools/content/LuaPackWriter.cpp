/*
 * Serializes Lua chunks into a pack held in a string, then either writes it to disk or wraps it in
 * a zip. WriteLuaPack does the encoding and the limit checks for the other two functions, so a bad
 * entry throws before WriteLuaPackFile touches the disk.
 */
#include "tools/content/LuaPackWriter.h"

#include <lz4.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "engine/io/Zip.h"

namespace morvane::tools {
namespace {

// Stores the low byte first: 258 becomes 02 01 00 00.
void PutInt32(std::string& out, int32_t value) {
  auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

std::string WriteLuaPack(const std::vector<LuaPackEntry>& entries) {
  if (entries.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw std::invalid_argument("too many Lua pack entries");
  std::string out;
  PutInt32(out, static_cast<int32_t>(entries.size()));
  for (const auto& e : entries) {
    if (e.name.size() > 255) throw std::invalid_argument("Lua pack entry name longer than 255 bytes: " + e.name);
    // Applied to stored chunks too; the limit lies below the int32 maximum, so the cast of the
    // size loses nothing.
    if (e.chunk.size() > static_cast<size_t>(LZ4_MAX_INPUT_SIZE))
      throw std::invalid_argument("Lua chunk too large for a pack: " + e.name);
    out.push_back(static_cast<char>(e.name.size()));
    out += e.name;
    auto orilen = static_cast<int32_t>(e.chunk.size());
    if (e.compress) {
      // The bound covers the worst case, where incompressible data grows. Even an empty chunk
      // compresses to one byte, so len stays above 0 and cannot be mistaken for the stored form.
      std::string block(static_cast<size_t>(LZ4_compressBound(orilen)), '\0');
      int len = LZ4_compress_default(e.chunk.data(), block.data(), orilen, static_cast<int>(block.size()));
      if (len <= 0) throw std::runtime_error("LZ4 compression failed for " + e.name);
      block.resize(static_cast<size_t>(len));
      PutInt32(out, len);
      PutInt32(out, orilen);
      out += block;
    } else {
      PutInt32(out, 0);
      PutInt32(out, orilen);
      out += e.chunk;
    }
  }
  return out;
}

void WriteLuaPackFile(const std::filesystem::path& path, const std::vector<LuaPackEntry>& entries) {
  std::string bytes = WriteLuaPack(entries);
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  {
    // The inner scope closes the stream before the rename.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      // With an error code the removal cannot throw and hide the write error.
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      throw std::runtime_error("cannot write " + tmp.string());
    }
  }
  std::filesystem::rename(tmp, path);
}

std::string WriteLuaTemplate(const std::vector<LuaPackEntry>& entries, const std::string& entryName) {
  const std::string pack = WriteLuaPack(entries);
  std::vector<uint8_t> zip = engine::zip::Write({{entryName, std::vector<uint8_t>(pack.begin(), pack.end())}});
  return std::string(zip.begin(), zip.end());
}

}  // namespace morvane::tools
