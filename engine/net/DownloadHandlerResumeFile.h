#pragma once
// The body of a range request into a file that may already hold the first part: a 206 answer
// is appended to the file, a 200 answer (a server that ignored the range and sends the whole
// file) replaces its content, and the body of any other answer (an error page, a 416) leaves
// the file untouched.
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/net/WebRequest.h"

namespace engine {

class DownloadHandlerResumeFile final : public DownloadHandler {
 public:
  explicit DownloadHandlerResumeFile(std::string path) : path_(std::move(path)) {}
  bool Begin(long status, int64_t contentLength) override;
  bool Receive(const uint8_t* data, std::size_t size) override;
  void End(bool succeeded) override;
  std::string error() const override { return error_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::ofstream out_;
  std::string error_;
  bool discard_ = false;
};

}  // namespace engine
