/*
 * Builds static objects from a blob that holds a template table followed by a node stream. Initial
 * splits the blob, and Create reads one template, builds its nodes, adds renderers and filters and
 * requests their materials and meshes. Each waiting component sits in a ring slot whose index
 * travels with the request as its tag, and the load callbacks use that tag to deliver the answer
 * and free the slot. Create and CreateTrans share the stream position and the scratch lists, so
 * their calls must not overlap.
 */
#include "resources/factories/MeshRenderFactory.h"

#include <exception>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/graphics/LODGroup.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "framework/data/DataError.h"
#include "resources/factories/FactorySupport.h"
#include "resources/materials/MatPack.h"
#include "resources/packs/IMesh.h"

namespace ZFramework::Data {

using morvane::Framework::DataError;
using morvane::Framework::ThrowData;

namespace {
// Takes 7 bytes in the stream; it is read field by field, so padding in this struct does not
// matter.
struct RendererRecord {
  uint8_t node;
  uint16_t material;
  uint16_t meshGroup;
  uint16_t meshName;
};
// The nodes are indices into the template's own node tree, not into the stream.
struct LevelRecord {
  float height;
  float fade;
  std::vector<uint8_t> nodes;
};
}  // namespace

// Pending requests hold a weak reference to this shared cell rather than the factory itself. The
// destructor nulls the cell, so an answer that comes later finds it expired or null and does
// nothing.
MeshRenderFactory::MeshRenderFactory() : self_(std::make_shared<MeshRenderFactory*>(this)) {}
MeshRenderFactory::~MeshRenderFactory() { *self_ = nullptr; }

// The blob starts with a 16-bit count, then 5 bytes per template: a 32-bit node offset and a layer
// byte. With 3 templates the node stream starts at byte 2 + 3 * 5 = 17, and the offsets count from
// there.
void MeshRenderFactory::Initial(std::span<const uint8_t> main) {
  prefabs.clear();
  nodes_.clear();
  ready_ = false;
  renders.Initial(256);
  filters.Initial(256);
  try {
    morvane::Data::Extension::ByteFixStream s{main, 0};
    const uint16_t count = s.ReadUInt16();
    // Filled apart from prefabs, so a blob that ends early leaves no half-read table behind.
    std::vector<MRFab> table(count);
    for (auto& fab : table) {
      fab.transOffset = s.ReadInt32();
      fab.layer = s.ReadByte();
    }
    prefabs = std::move(table);
    // The stream is copied, so the caller's buffer need not outlive this call.
    nodes_.assign(main.begin() + s.pos, main.end());
    ready_ = true;
  } catch (const std::exception& e) {
    prefabs.clear();
    engine::Log::Error(std::string("static object blob of ") + std::to_string(main.size()) +
                       " bytes not read: " + e.what());
  }
  // Must follow the filling of nodes_, because the view points into that vector's storage.
  fabData = {std::span<const uint8_t>(nodes_), 0};
}

// Builds a bare node tree without renderers, using whatever layer _layer holds at the time. A
// failure is logged and gives null.
engine::GameObject* MeshRenderFactory::CreateTrans(int offset) {
  tmp.clear();
  if (!ready_) return nullptr;
  try {
    if (offset < 0 || static_cast<std::size_t>(offset) > nodes_.size())
      ThrowData(DataError::Kind::IndexOutOfRange, "node offset " + std::to_string(offset) + " outside the node stream");
    fabData.pos = offset;
    const auto nodes = ReadNodeTree(fabData);
    BuildNodeTree(nodes, _layer, tmp);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("static object nodes at ") + std::to_string(offset) + " not built: " + e.what());
    return nullptr;
  }
  return tmp.empty() ? nullptr : tmp[0];
}

engine::GameObject* MeshRenderFactory::Create(int id) {
  tmp.clear();
  mrs.clear();
  if (!ready_) return nullptr;  // Initial logged why
  std::vector<NodePose> nodes;
  std::vector<RendererRecord> renderers;
  bool hasGroup = false;
  uint8_t groupNode = 0;
  std::vector<LevelRecord> levels;
  try {
    if (id < 0 || static_cast<std::size_t>(id) >= prefabs.size())
      ThrowData(DataError::Kind::IndexOutOfRange, "no such template");
    const MRFab& fab = prefabs[static_cast<std::size_t>(id)];
    if (fab.transOffset < 0 || static_cast<std::size_t>(fab.transOffset) > nodes_.size())
      ThrowData(DataError::Kind::IndexOutOfRange, "node offset " + std::to_string(fab.transOffset) + " outside the node stream");
    _layer = fab.layer;
    fabData.pos = fab.transOffset;
    // The whole template is read and checked before anything is made.
    nodes = ReadNodeTree(fabData);
    // Renderer and level records name nodes by index, and those indices are used on tmp below
    // without another test.
    auto checkNode = [&](int n) {
      if (n >= static_cast<int>(nodes.size()))
        ThrowData(DataError::Kind::IndexOutOfRange, "node " + std::to_string(n) + " outside a tree of " +
                                                        std::to_string(nodes.size()) + " nodes");
    };
    // Bit 0 announces a renderer list and bit 1 a level-of-detail group. With a value of 3 both
    // follow, renderers first.
    const uint8_t flags = fabData.ReadByte();
    if (flags & 1) {
      const int n = fabData.ReadByte();
      for (int i = 0; i < n; ++i) {
        RendererRecord r{};
        r.node = fabData.ReadByte();
        r.material = fabData.ReadUInt16();
        r.meshGroup = fabData.ReadUInt16();
        r.meshName = fabData.ReadUInt16();
        checkNode(r.node);
        renderers.push_back(r);
      }
    }
    if (flags & 2) {
      hasGroup = true;
      groupNode = fabData.ReadByte();
      checkNode(groupNode);
      const int count = fabData.ReadByte();
      for (int i = 0; i < count; ++i) {
        LevelRecord l;
        // Both fractions are stored as bytes, so 255 means 1.0 and 51 means 0.2.
        l.height = fabData.ReadByte() / 255.0f;
        l.fade = fabData.ReadByte() / 255.0f;
        const int m = fabData.ReadByte();
        for (int k = 0; k < m; ++k) {
          l.nodes.push_back(fabData.ReadByte());
          checkNode(l.nodes.back());
        }
        levels.push_back(std::move(l));
      }
    }
  } catch (const std::exception& e) {
    engine::Log::Error("static object " + std::to_string(id) + " not built: " + e.what());
    return nullptr;
  }

  BuildNodeTree(nodes, _layer, tmp);
  // Without either pack the nodes and the level group are still built, just with nothing to draw
  // from this template.
  if (!renderers.empty() && (!matPack || !meshPack)) {
    engine::Log::Error("static object " + std::to_string(id) + ": no " + (matPack ? "mesh source" : "material table") +
                       ", its renderers are left out");
    renderers.clear();
  }
  for (const RendererRecord& rec : renderers) {
    engine::GameObject* node = tmp[rec.node];
    auto* renderer = node->AddComponent<engine::MeshRenderer>();
    auto* filter = node->AddComponent<engine::MeshFilter>();
    mrs.push_back(renderer);
    // Stays off until its material arrives, so it is not drawn without one.
    renderer->setEnabled(false);
    // Renderer and filter wait in separate rings because material and mesh are answered
    // independently. Each slot is filled before its request goes out, so an answer given during
    // the call would already find it.
    const int rs = TakeSlot(renders);
    renders.cache[static_cast<std::size_t>(rs)] = renderer;
    const int fs = TakeSlot(filters);
    filters.cache[static_cast<std::size_t>(fs)] = filter;
    // A slot frees itself when its renderer or filter is destroyed and may hold another one by
    // the time the answer comes: an answer for a destroyed one is dropped, not handed on.
    std::weak_ptr<MeshRenderFactory*> self = self_;
    engine::Handle<engine::MeshRenderer> forRenderer(renderer);
    engine::Handle<engine::MeshFilter> forFilter(filter);
    matPack->LoadMatAsync(rec.material, [self, forRenderer](int tag, int mid) {
      if (auto p = self.lock(); p && *p && forRenderer) (*p)->LoadMatCallback(tag, mid);
    }, rs);
    meshPack->LoadMeshAsync(rec.meshGroup, rec.meshName, [self, forFilter](int tag, int value) {
      if (auto p = self.lock(); p && *p && forFilter) (*p)->LoadMeshCallback(tag, value);
    }, fs);
  }
  // Comes after the renderers, since GetComponent has to find the ones just added. Listed nodes
  // without a renderer are skipped.
  if (hasGroup) {
    auto* group = tmp[groupNode]->AddComponent<engine::LODGroup>();
    std::vector<engine::LOD> lods;
    for (const LevelRecord& l : levels) {
      engine::LOD lod;
      lod.screenRelativeTransitionHeight = l.height;
      lod.fadeTransitionWidth = l.fade;
      for (uint8_t n : l.nodes)
        if (auto* r = tmp[n]->GetComponent<engine::Renderer>()) lod.renderers.push_back(r);
      lods.push_back(std::move(lod));
    }
    group->SetLODs(lods);
  }
  return tmp[0];
}

// Here mrid is the slot index sent as the tag, and mid is the material number to look up. The
// renderer is switched on at this point, whether or not its mesh has come.
void MeshRenderFactory::LoadMatCallback(int mrid, int mid) {
  if (_dispose) return;
  engine::Material* material = matPack ? matPack->GetMat(mid) : nullptr;
  if (mrid < 0 || mrid >= renders.max) return;
  auto& slot = renders.cache[static_cast<std::size_t>(mrid)];
  if (auto* r = slot.get()) {
    r->setSharedMaterial(material);
    r->setEnabled(true);
  }
  // Emptying the slot hands it back to the ring for a later request.
  slot = nullptr;
}

void MeshRenderFactory::LoadMeshCallback(int mfid, int value) {
  if (_dispose) return;
  // The answer packs two 16-bit numbers: 0x00020005 asks MatchMesh for 2 and 5. The unsigned type
  // keeps a high half of 0x8000 or more from turning negative in the shift.
  const auto v = static_cast<uint32_t>(value);
  engine::Mesh* mesh = meshPack ? meshPack->MatchMesh(static_cast<int>(v >> 16), static_cast<int>(v & 0xFFFFu)) : nullptr;
  if (mfid < 0 || mfid >= filters.max) return;
  auto& slot = filters.cache[static_cast<std::size_t>(mfid)];
  if (auto* f = slot.get()) f->setSharedMesh(mesh);
  slot = nullptr;
}

}  // namespace ZFramework::Data
