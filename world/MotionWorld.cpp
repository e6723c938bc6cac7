/*
 * Reveals a scene's instances bit by bit around the camera instead of building them all at load.
 * Initial decodes the instance table and sets up the packs and factories; each Update then widens
 * the radius and runs one LookAt pass, which hands every instance that qualifies to CreateIns. The
 * parallel arrays ins and states share one index, and nodes pairs with ns by position, so nodes
 * has to be filled before the first Update: a pass that finds nothing pending sets done, and later
 * updates return at once.
 */
#include "world/MotionWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/graphics/MeshRenderer.h"
#include "framework/data/ByteFixStream.h"
#include "framework/data/DataError.h"
#include "resources/factories/MeshRenderFactory.h"
#include "resources/factories/ParticleFactory.h"
#include "resources/materials/MatPack.h"
#include "resources/packs/SceneMeshPack.h"
#include "resources/particles/ParticlePack.h"
#include "world/FrustumCut.h"
#include "world/SceneDataN.h"

namespace ZRender {

using morvane::Framework::DataError;

namespace {

// The named locals fix the read order as x, y, z, which is the order of the bytes in the table.
engine::Vector3 ReadVector3(morvane::Data::Extension::ByteFixStream& s) {
  const float x = s.ReadFloat();
  const float y = s.ReadFloat();
  const float z = s.ReadFloat();
  return {x, y, z};
}

// The engine clock as 100-ns ticks, so that a test clock decides what a pass has spent.
int64_t NowTicks() {
  // Rounding to the nearest tick, rather than truncating, keeps floating-point noise from shaving
  // a tick off the time.
  return static_cast<int64_t>(std::llround(engine::Time::GetClock().NowSeconds() * engine::Time::TicksPerSecond));
}

}  // namespace

// Constructor and destructor are defined here because the header only forward-declares the pack
// and factory classes, and unique_ptr needs the full types to delete them.
MotionWorld::MotionWorld() = default;
MotionWorld::~MotionWorld() = default;

// Decodes the packed layout in sequence: three 16-bit counts, then all nodes, all instances and
// all lights. The loops below must read exactly NodeSize, InsSize and LightSize bytes per record,
// or every later record shifts.
MotionWorld::Tables MotionWorld::ReadInsDat(std::span<const uint8_t> insDat) {
  morvane::Data::Extension::ByteFixStream s{insDat, 0};
  if (insDat.size() < static_cast<std::size_t>(HeaderSize))
    throw DataError(DataError::Kind::IndexOutOfRange,
                    "instance table of " + std::to_string(insDat.size()) + " bytes has no header");
  const uint16_t n = s.ReadUInt16();
  const uint16_t count = s.ReadUInt16();
  const uint16_t l = s.ReadUInt16();
  // For 2 nodes, 3 instances and 1 light this is 6 + 6 + 171 + 17 = 200 bytes. The sum is taken in
  // size_t, and even with all counts at 65535 it stays near 5 million. Bytes beyond it are
  // ignored.
  const std::size_t need = static_cast<std::size_t>(HeaderSize) + std::size_t{n} * NodeSize +
                           std::size_t{count} * InsSize + std::size_t{l} * LightSize;
  if (insDat.size() < need)
    throw DataError(DataError::Kind::IndexOutOfRange,
                    "instance table of " + std::to_string(insDat.size()) + " bytes is shorter than its " +
                        std::to_string(n) + " nodes, " + std::to_string(count) + " instances and " +
                        std::to_string(l) + " lights (" + std::to_string(need) + " bytes)");
  Tables t;
  t.ns.resize(n);
  for (auto& node : t.ns) {
    node.InsOS = s.ReadUInt16();
    node.InsCount = s.ReadByte();
    // A range past the instances is cut at their end.
    const int32_t room = std::max(0, static_cast<int32_t>(count) - static_cast<int32_t>(node.InsOS));
    // With 12 instances, a node starting at 10 with a count of 5 has room for 2 and keeps 2; one
    // starting at 20 keeps 0. LookAt relies on this to index ins and states unchecked.
    node.InsCount = static_cast<uint8_t>(std::min<int32_t>(node.InsCount, room));
  }
  t.ins.resize(count);
  for (auto& r : t.ins) {
    r.type = s.ReadByte();
    r.fid = s.ReadUInt16();
    r.light = s.ReadUInt16();
    r.localPos = ReadVector3(s);
    r.localSca = ReadVector3(s);
    // Read into locals first, since the evaluation order of arguments in a parenthesised
    // constructor call is unspecified.
    const float x = s.ReadFloat();
    const float y = s.ReadFloat();
    const float z = s.ReadFloat();
    const float w = s.ReadFloat();
    r.localRat = engine::Quaternion(x, y, z, w);
    r.mCenter = ReadVector3(s);
  }
  t.lights.resize(l);
  for (auto& light : t.lights) {
    // One byte holds three values: 0xB3 gives map 3 from the low four bits, useMap true from bit
    // 4, and lightProbe 5 from the top three.
    const uint8_t packed = s.ReadByte();
    light.map = static_cast<uint8_t>(packed & 0x0F);
    light.useMap = (packed & 0x10) != 0;
    light.lightProbe = static_cast<uint8_t>(packed >> 5);
    const float x = s.ReadFloat();
    const float y = s.ReadFloat();
    const float z = s.ReadFloat();
    const float w = s.ReadFloat();
    light.so = engine::Vector4(x, y, z, w);
  }
  return t;
}

// Tables are read before anything is built, so a bad table leaves the factories unset and the
// world already done.
void MotionWorld::Initial(const SceneDataN& data) {
  try {
    Tables t = ReadInsDat(data.insDat);
    ns = std::move(t.ns);
    ins = std::move(t.ins);
    lights = std::move(t.lights);
  } catch (const DataError& e) {
    engine::Log::Error(std::string("motion world has nothing to reveal: ") + e.what());
    ns.clear();
    ins.clear();
    lights.clear();
    states.clear();
    done = true;
    return;
  }
  // One flag per instance: 0 is still to be made, 1 has been handed to CreateIns.
  states.assign(ins.size(), 0);

  // The packs come before the factories, which keep raw pointers to them. A mesh table that raises
  // DataError is logged and the setup goes on with the pack as it stands.
  meshPack_ = std::make_unique<ZFramework::Data::SceneMeshPack>();
  try {
    meshPack_->Initial(data.mesh);
  } catch (const DataError& e) {
    engine::Log::Error(std::string("motion world mesh table not read: ") + e.what());
  }
  mp = std::make_unique<ZFramework::Data::MatPack>();
  mp->Load(data.mat);  // a malformed table is logged by the pack and leaves no materials
  mp->Initial();
  // Without template data rf stays null, and CreateIns then skips static instances; the same holds
  // for pf and effects.
  if (!data.fabDat.empty()) {
    rf = std::make_unique<ZFramework::Data::MeshRenderFactory>();
    rf->matPack = mp.get();
    rf->meshPack = meshPack_.get();
    rf->Initial(data.fabDat);
  }
  if (!data.particle.empty()) {
    _pp = std::make_unique<ZFramework::Data::ParticlePack>();
    _pp->meshBuf = meshPack_.get();
    _pp->matPack = mp.get();
    _pp->Initial(data.particle);
  }
  if (!data.ptcFab.empty()) {
    pf = std::make_unique<ZFramework::Data::ParticleFactory>();
    pf->matPack = mp.get();
    pf->meshBuffer = meshPack_.get();
    pf->Initial(data.ptcFab);
    // This pointer is null when the scene has no particle data.
    pf->particlePack = _pp.get();
  }
}

void MotionWorld::Update() {
  if (done) return;
  // The radius grows before the pass, so the first one uses 30. The last step is from 790 to 810,
  // where it stays.
  if (distance < 800.0f) distance += 20.0f;
  LookAt(distance * distance);
}

// Every pass starts again from the first node and skips what is already marked, so a pass cut
// short by the budget resumes without a saved position.
void MotionWorld::LookAt(float sqrRadius) {
  const int64_t start = NowTicks();
  const engine::Vector3 eye = FrustumCut::cameraPos;
  const engine::Vector3 forward = FrustumCut::ForWard;
  int32_t pending = 0;
  // Node records without a matching transform are left out, and do not keep the world from
  // finishing.
  const std::size_t walk = std::min(nodes.size(), ns.size());
  for (std::size_t n = 0; n < walk; ++n) {
    engine::Transform* node = nodes[n].get();
    if (!node) continue;  // a parent gone with its scene instance: nothing to place under it
    const engine::Matrix4x4 m = node->localToWorldMatrix();
    const int32_t first = ns[n].InsOS;
    const int32_t end = first + ns[n].InsCount;
    for (int32_t k = first; k < end; ++k) {
      if (states[static_cast<std::size_t>(k)] != 0) continue;
      const engine::Vector3 d = m.MultiplyPoint3x4(ins[static_cast<std::size_t>(k)].mCenter) - eye;
      // Counted before the test, so instances created in this pass count too and done is set by a
      // later pass at the earliest.
      ++pending;
      // Squared lengths avoid a root. At radius 30, an instance 20 units straight ahead passes
      // (400 < 900, dot positive); one 20 units behind waits until the camera turns. This is a
      // half-space test, not a frustum test.
      if (d.sqrMagnitude() < sqrRadius && engine::Vector3::Dot(forward, d) > 0.0f) {
        // Marked before the attempt, so an instance whose creation fails is not tried again each
        // frame.
        states[static_cast<std::size_t>(k)] = 1;
        CreateIns(static_cast<int32_t>(n), k);
        // The clock is checked only after a creation, so each pass with a qualifying instance
        // makes progress even if one creation exceeds the budget. Returning here also skips the
        // done test.
        if (NowTicks() - start > BudgetTicks) return;
      }
    }
  }
  if (pending == 0) done = true;
}

void MotionWorld::CreateIns(int32_t n, int32_t k) {
  const InsOS& r = ins[static_cast<std::size_t>(k)];
  const bool isStatic = r.type == 0;
  if ((isStatic && !rf) || (!isStatic && !pf)) {
    // Without its factory the instance can never be made: it counts as created, so the world
    // still reaches its end.
    if (!missingFactoryLogged_) {
      missingFactoryLogged_ = true;
      engine::Log::Error(std::string("motion world has no ") + (isStatic ? "static-object" : "effect") +
                         " templates for instance " + std::to_string(k) + "; such instances are skipped");
    }
    return;
  }
  engine::GameObject* go = isStatic ? rf->Create(r.fid) : pf->Create(r.fid);
  if (!go) return;  // the factory logged the template that does not fit its blob
  engine::Transform* t = go->transform();
  // The parent comes first, so the table's local values are written last and stand relative to the
  // node.
  t->SetParent(nodes[static_cast<std::size_t>(n)].get(), true);
  t->setLocalPosition(r.localPos);
  t->setLocalRotation(r.localRat);
  t->setLocalScale(r.localSca);
  if (isStatic) ApplyLight(rf->mrs, r.light);
}

void MotionWorld::ApplyLight(std::span<engine::MeshRenderer* const> renderers, int32_t i) {
  if (i < 0 || static_cast<std::size_t>(i) >= lights.size()) return;
  const NorLight& light = lights[static_cast<std::size_t>(i)];
  for (engine::MeshRenderer* renderer : renderers) {
    if (!renderer) continue;
    // Index -1 stands for no lightmap; otherwise the index is 0 to 15, as it came from four bits.
    renderer->setLightmapIndex(light.useMap ? light.map : -1);
    renderer->lightProbeUsage = static_cast<engine::LightProbeUsage>(light.lightProbe);
    renderer->setLightmapScaleOffset(light.so);
  }
}

// The factories hold a pointer to mp, so they are disposed before it. Each may be null, for
// instance after a failed Initial.
void MotionWorld::Dispose() {
  if (rf) rf->Dispose();
  if (pf) pf->Dispose();
  if (mp) mp->Dispose();
}

}  // namespace ZRender
