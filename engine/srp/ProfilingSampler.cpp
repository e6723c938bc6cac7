/*
 * Brackets recorded commands with a named sample for a scope's lifetime; given a null command
 * buffer it records nothing, yet the scope still counts as open.
 */
#include "engine/srp/ProfilingSampler.h"

#include "engine/graphics/CommandBuffer.h"

namespace engine {

namespace {
int g_open = 0;
}

ProfilingScope::ProfilingScope(CommandBuffer* cmd, const ProfilingSampler& sampler) : cmd_(cmd), name_(sampler.name()) {
  if (cmd_) cmd_->BeginSample(name_);
  ++g_open;
}

ProfilingScope::~ProfilingScope() {
  if (cmd_) cmd_->EndSample(name_);
  --g_open;
}

int ProfilingScope::openScopes() { return g_open; }

}  // namespace engine
