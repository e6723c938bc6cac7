/*
 * Keeps a process-wide list of enabled lights, filled by OnEnable and thinned by OnDisable, and
 * registers the Light type with its named fields.
 */
#include "engine/graphics/Light.h"

#include <algorithm>

#include "engine/content/RegistryTypes.h"
#include "engine/core/GameObject.h"

namespace engine {

namespace {

std::vector<Handle<Light>>& Enabled() {
  static std::vector<Handle<Light>> lights;
  return lights;
}

// Runs the registration during static initialization; the comma expression only supplies a value
// to store.
const bool registered = (Light::RegisterType(), true);

}  // namespace

std::vector<Light*> Light::allLights() {
  std::vector<Light*> out;
  for (const auto& h : Enabled()) {
    if (Light* l = h.get()) out.push_back(l);
  }
  return out;
}

void Light::OnEnable() {
  auto& list = Enabled();
  // A repeated enable adds no second entry and keeps the light's place in the order.
  if (std::find(list.begin(), list.end(), Handle<Light>(this)) == list.end()) list.emplace_back(this);
}

void Light::OnDisable() {
  // Also sweeps out handles of lights that no longer exist; allLights merely skips those.
  std::erase_if(Enabled(), [this](const Handle<Light>& h) { return h.get() == this || !h; });
}

void Light::RegisterType() {
  (void)registered;
  if (TypeRegistry::Find("Light")) return;
  TypeBuilder<Light, Behaviour>("Light", "Behaviour")
      .Field("type", &Light::type, "LightType")
      .Field("color", &Light::color)
      .Field("intensity", &Light::intensity)
      .Field("range", &Light::range)
      .Field("spotAngle", &Light::spotAngle)
      .Field("shadows", &Light::shadows, "LightShadows")
      .Field("cullingMask", &Light::cullingMask);
  content::RegisterRegistryComponent<Light>("Light");
}

void Light::ResetForTests() { Enabled().clear(); }

}  // namespace engine
