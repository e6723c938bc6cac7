/*
 * Keeps the list of constructed renderers and answers what the rendering step asks of one: its
 * materials, whether it can be drawn and its world box. The constructor and destructor maintain
 * the list, and All filters it, since a renderer may still be listed when it is no longer alive.
 * Materials are held through handles in slots, with slot 0 serving the single-material calls.
 */
#include "engine/graphics/Renderer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"

namespace engine {
namespace {
std::vector<Renderer*>& Live() {
  static std::vector<Renderer*> live;
  return live;
}
}  // namespace

Renderer::Renderer() { Live().push_back(this); }

Renderer::~Renderer() { std::erase(Live(), this); }

void Renderer::OnTeardown() {
  // The copy made by material() belongs to this renderer.
  if (Material* own = own_.get()) Object::Destroy(own);
  Component::OnTeardown();
}

std::vector<Renderer*> Renderer::All() {
  std::vector<Renderer*> out;
  out.reserve(Live().size());
  for (Renderer* r : Live())
    if (r->IsAlive()) out.push_back(r);
  return out;
}

Material* Renderer::sharedMaterial() const { return materials_.empty() ? nullptr : materials_.front().get(); }

void Renderer::setSharedMaterial(Material* material) {
  if (materials_.empty())
    materials_.emplace_back(material);
  else
    materials_.front() = Handle<Material>(material);
}

std::vector<Material*> Renderer::sharedMaterials() const {
  std::vector<Material*> out;
  out.reserve(materials_.size());
  // Empty slots come out as null rather than being dropped, so an index here still matches the
  // sub-mesh that DrawRenderers pairs with it.
  for (const auto& m : materials_) out.push_back(m.get());
  return out;
}

void Renderer::setSharedMaterials(const std::vector<Material*>& materials) {
  materials_.assign(materials.begin(), materials.end());
}

Material* Renderer::material() {
  Material* first = sharedMaterial();
  if (!first) return nullptr;
  // The comparison tells whether slot 0 still holds this renderer's copy. After setSharedMaterial
  // puts another material there, the next call copies that one, so edits go to a copy rather than
  // to the shared material.
  if (own_.get() == first) return first;
  Material* copy = Object::New<Material>(*first);
  copy->setName(first->name() + " (Instance)");
  own_ = Handle<Material>(copy);
  materials_.front() = own_;
  return copy;
}

bool Renderer::IsActiveForRendering() const {
  return enabled_ && IsAlive() && gameObject() && gameObject()->activeInHierarchy();
}

Bounds Renderer::bounds() const {
  const Transform* t = transform();
  if (!t) return {};
  const Mesh* mesh = RenderMesh();
  if (!mesh) return Bounds(t->position(), Vector3::zero);
  return mesh->bounds().Transformed(t->localToWorldMatrix());
}

Mesh* MeshRenderer::RenderMesh() const {
  const MeshFilter* f = GetComponent<MeshFilter>();
  return f ? f->sharedMesh() : nullptr;
}

}  // namespace engine
