#pragma once
// Profiling: a sampler names a scope; a scope opens on a command buffer when made and closes
// when it goes away, also when an exception leaves the pass, so no scope stays open. Main thread.
#include <string>

namespace engine {

class CommandBuffer;

class ProfilingSampler {
 public:
  explicit ProfilingSampler(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

class ProfilingScope {
 public:
  ProfilingScope(CommandBuffer* cmd, const ProfilingSampler& sampler);
  ~ProfilingScope();
  ProfilingScope(const ProfilingScope&) = delete;
  ProfilingScope& operator=(const ProfilingScope&) = delete;

  // Scopes open now (tests).
  static int openScopes();

 private:
  CommandBuffer* cmd_;
  std::string name_;
};

}  // namespace engine
