/*
 * Gives three pipeline parameter types the type name used when a volume registers its parameters.
 * C++ requires a specialisation to be declared before its first use, so a source file that
 * registers such parameters has to include this header first.
 */
#pragma once
// Declared type names of the pipeline's own volume parameter types.
#include <string>

#include "engine/srp/VolumeTypes.h"
#include "pipeline/ShadowMapSize.h"
#include "pipeline/effects/EffectParameters.h"

namespace engine {
template <> struct VolumeParameterName<Lumeth::Rendering::MaterialParameter> {
  static std::string Name() { return "MaterialParameter"; }
};
template <> struct VolumeParameterName<Lumeth::Rendering::LayerNumParameter> {
  static std::string Name() { return "LayerNumParameter"; }
};
template <> struct VolumeParameterName<Lumeth::Rendering::ShadowMapSizeParameter> {
  static std::string Name() { return "ShadowMapSizeParameter"; }
};
}  // namespace engine
