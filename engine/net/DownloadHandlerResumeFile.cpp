/*
 * Writes a response body to disk: Begin opens the file or chooses to discard according to the
 * status, Receive writes each block, and End flushes and closes.
 */
#include "engine/net/DownloadHandlerResumeFile.h"

namespace engine {

bool DownloadHandlerResumeFile::Begin(long status, int64_t) {
  if (out_.is_open()) out_.close();
  discard_ = status != 200 && status != 206;
  if (discard_) return true;
  out_.open(path_, std::ios::binary | (status == 206 ? std::ios::app : std::ios::trunc));
  if (!out_) {
    error_ = "Cannot open file " + path_;
    return false;
  }
  return true;
}

bool DownloadHandlerResumeFile::Receive(const uint8_t* data, std::size_t size) {
  if (discard_) return true;
  out_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out_) {
    error_ = "Cannot write file " + path_;
    return false;
  }
  return true;
}

void DownloadHandlerResumeFile::End(bool) {
  if (!out_.is_open()) return;
  out_.flush();
  // Buffered bytes may fail only at the flush, so the stream is tested again; an earlier message
  // is kept.
  if (!out_ && error_.empty()) error_ = "Cannot write file " + path_;
  out_.close();
}

}  // namespace engine
