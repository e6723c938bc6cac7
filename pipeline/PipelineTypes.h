#pragma once
namespace Lumeth::Rendering {
// Registers the pipeline layer's features and behaviours with the type registry (once).
void RegisterPipelineTypes();
}  // namespace Lumeth::Rendering
