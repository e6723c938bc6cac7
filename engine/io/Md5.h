#pragma once
// MD5 digests of bytes and of files (files are read in chunks, never whole).
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine::io {

using Md5Digest = std::array<uint8_t, 16>;

Md5Digest Md5(std::string_view bytes);
// Raises std::runtime_error with the reason (missing file, no access, read error).
Md5Digest Md5File(const std::filesystem::path& path);
// 32 lower-case hexadecimal digits, two per byte in digest order.
std::string ToHex(const Md5Digest& digest);

}  // namespace engine::io
