#pragma once
// Whole-file writes that never leave a half-written file: the bytes go to a temporary file
// beside the target, are flushed to the disk, and the temporary file is renamed over the
// target. A failure at any point raises and leaves the old file as it was.
#include <functional>
#include <string>
#include <string_view>

namespace morvane::AtomicFile {

void Write(const std::string& path, std::string_view data);

// Tests: runs after the temporary file is complete and before the rename; an exception thrown
// here stands for the process dying at that moment. An empty function removes the hook.
void SetBeforeRenameHook(std::function<void(const std::string& tempPath)> hook);

}  // namespace morvane::AtomicFile
