#pragma once
// Whole-file reads and atomic whole-file writes for the data readers and writers.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::Framework {

// The file's bytes, or nothing when there is no such file. A file that exists but cannot be read
// raises std::runtime_error.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// Writes bytes to a temporary file beside the target, flushes it to disk and renames it over the
// target, so the target is either the old file or the new one, never a part. Raises
// std::runtime_error (and leaves the target alone) when any step fails.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Tests: runs after the temporary file is complete and flushed, just before the rename; an
// exception thrown here stands for the process dying at that moment (the temporary file is
// removed and the exception reaches the caller). An empty function removes the hook.
void SetAtomicWriteHook(std::function<void(const std::filesystem::path& temp)> hook);

}  // namespace morvane::Framework
