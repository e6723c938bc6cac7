/*
 * Breaks a skinned mesh into one mesh per submesh and can build a game object for each.
 * SplitSkinnedSubMeshes compacts the vertices each submesh uses and pairs the result with the
 * renderer's bones and material; SplitAndCreateSkinnedGameObjects places the results under a new
 * sibling of the target. The source mesh and target object are left as they were.
 */
#include "world/SkinnedMeshSubMeshSplitter.h"

#include <string>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace ZRender {

namespace {

// Picks the elements named by order, so to[i] belongs to new vertex i. An empty source channel
// stays empty, and one shorter than the vertex list is filled up with default values, keeping the
// channels equal in length.
template <class T>
void CopyChannel(const std::vector<T>& from, const std::vector<int>& order, std::vector<T>& to) {
  if (from.empty()) return;
  to.reserve(order.size());
  for (int i : order) to.push_back(static_cast<std::size_t>(i) < from.size() ? from[static_cast<std::size_t>(i)] : T{});
}

}  // namespace

std::vector<SkinnedMeshSubMeshSplitter::SkinnedMeshData> SkinnedMeshSubMeshSplitter::SplitSkinnedSubMeshes(
    engine::SkinnedMeshRenderer* renderer) {
  std::vector<SkinnedMeshData> out;
  if (!renderer) {
    engine::Log::Error("SkinnedMeshRenderer不能为空！");
    return out;
  }
  engine::Mesh* source = renderer->sharedMesh();
  if (!source) {
    engine::Log::Error("SkinnedMeshRenderer的Mesh为空！");
    return out;
  }
  const auto materials = renderer->sharedMaterials();
  const auto& positions = source->vertices();
  // Every submesh yields an entry, even one without triangles, whose mesh stays null; an entry's
  // index is therefore its submesh number.
  for (int s = 0; s < source->subMeshCount(); ++s) {
    SkinnedMeshData entry;
    const std::vector<int> triangles = source->GetTriangles(s);
    if (!triangles.empty()) {
      // Vertices in order of first use; indices outside the mesh are dropped with their triangle.
      std::unordered_map<int, int> newIndex;
      std::vector<int> order;
      std::vector<int> rewritten;
      // Whole triples only: one or two leftover indices at the end are ignored.
      for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        bool inside = true;
        for (std::size_t k = 0; k < 3; ++k)
          inside = inside && triangles[t + k] >= 0 && static_cast<std::size_t>(triangles[t + k]) < positions.size();
        if (!inside) continue;
        for (std::size_t k = 0; k < 3; ++k) {
          const int old = triangles[t + k];
          // emplace leaves an existing entry alone, so a shared vertex keeps its first number.
          // Triangles 7,3,9 and 9,3,4 give order 7,3,9,4 and rewritten indices 0,1,2 and 2,1,3.
          auto [it, added] = newIndex.emplace(old, static_cast<int>(order.size()));
          if (added) order.push_back(old);
          rewritten.push_back(it->second);
        }
      }
      auto* mesh = engine::Object::New<engine::Mesh>(source->name() + "_SubMesh_" + std::to_string(s));
      std::vector<engine::Vector3> verts;
      // Copied into a local because positions refers to the source mesh, which must not be moved
      // from.
      CopyChannel(positions, order, verts);
      mesh->setVertices(std::move(verts));
      mesh->SetTriangles(std::move(rewritten), 0);
      CopyChannel(source->uv, order, mesh->uv);
      CopyChannel(source->normals, order, mesh->normals);
      CopyChannel(source->tangents, order, mesh->tangents);
      CopyChannel(source->colors, order, mesh->colors);
      CopyChannel(source->boneWeights, order, mesh->boneWeights);
      // Bind poses go along only with bone weights, which are what refers to them.
      if (!source->boneWeights.empty()) mesh->bindposes = source->bindposes;
      mesh->RecalculateBounds();
      mesh->Optimize();
      entry.mesh = mesh;
    }
    // The full bone list is kept, unused bones included, because the copied weights still hold the
    // source's bone indices.
    entry.bones = renderer->bones;
    entry.rootBone = renderer->rootBone;
    entry.bindposes = source->bindposes;
    // Submeshes beyond the material list keep an empty material, and no material is set on their
    // object later.
    if (static_cast<std::size_t>(s) < materials.size()) entry.material = materials[static_cast<std::size_t>(s)];
    out.push_back(std::move(entry));
  }
  return out;
}

void SkinnedMeshSubMeshSplitter::SplitAndCreateSkinnedGameObjects(engine::GameObject* target) {
  if (!target) {
    engine::Log::Error("目标物体不能为空！");
    return;
  }
  auto* renderer = target->GetComponent<engine::SkinnedMeshRenderer>();
  if (!renderer) {
    engine::Log::Error("目标物体没有SkinnedMeshRenderer组件！");
    return;
  }
  const auto entries = SplitSkinnedSubMeshes(renderer);
  auto* split = engine::GameObject::Create(target->name() + "_Split");
  engine::Transform* t = target->transform();
  // Under the same parent, the world position and rotation plus the local scale put the new root
  // exactly over the target.
  split->transform()->SetParent(t->parent(), false);
  split->transform()->setPosition(t->position());
  split->transform()->setRotation(t->rotation());
  split->transform()->setLocalScale(t->localScale());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Skipped entries leave gaps in the names: if submesh 1 is empty, the children end in 0 and 2.
    if (!entries[i].mesh) continue;
    auto* child = engine::GameObject::Create(renderer->gameObject()->name() + "_SubMesh_" + std::to_string(i));
    child->transform()->SetParent(split->transform(), false);
    // An identity local pose makes each child coincide with the split root.
    child->transform()->setLocalPosition({});
    child->transform()->setLocalRotation(engine::Quaternion::identity);
    child->transform()->setLocalScale({1, 1, 1});
    auto* r = child->AddComponent<engine::SkinnedMeshRenderer>();
    r->setSharedMesh(entries[i].mesh.get());
    // The children follow the same bone transforms as the original renderer, so those must stay
    // alive; no skeleton is duplicated.
    r->bones = entries[i].bones;
    r->rootBone = entries[i].rootBone;
    if (entries[i].material) r->setSharedMaterial(entries[i].material.get());
  }
  engine::Log::Info("成功拆分SkinnedMeshRenderer！共拆分为 " + std::to_string(entries.size()) + " 个独立蒙皮网格");
}

}  // namespace ZRender
