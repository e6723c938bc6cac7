#pragma once
// The particle blob of a world and the restore of one particle system from it. The blob holds
// a header (DataPoint), a directory of 6-byte entries (24-bit offset of a system's module
// records, 24-bit module mask) and shared tables of curves, colour keys, alpha keys, burst
// lists and vertex-stream lists, each entry read on first use and shared afterwards by every
// system that names it.
//
// The blob comes with downloaded scene data and is not trusted: every read is bounds-checked,
// every table index is checked against its table and every use of an absent table is refused.
// A system that does not restore cleanly logs one error line naming its id, stays stopped, and
// is refused quietly from then on; a table entry that failed to read is not cached.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Object.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/particles/ParticleValues.h"
#include "framework/data/ByteFixStream.h"
#include "resources/particles/DataPoint.h"
#include "resources/particles/ModuleSetStore.h"
#include "resources/particles/PSRCache.h"

namespace ZFramework::Data {

class MatPack;
class IMesh;

class ParticlePack {
 public:
  ParticlePack();
  ~ParticlePack();
  ParticlePack(const ParticlePack&) = delete;
  ParticlePack& operator=(const ParticlePack&) = delete;

  // Set by the owner of the pack (a torn-down world); later asset answers change nothing.
  bool _dispose = false;
  MatPack* matPack = nullptr;  // renderer materials come from it
  IMesh* meshBuf = nullptr;    // renderer meshes come from it

  DataPoint dataPoint{};
  morvane::Data::Extension::ByteFixStream mfs;  // the module cursor
  morvane::Data::Extension::ByteFixStream tfs;  // the table cursor

  // The table caches; a cache exists only when the blob has that table with at least one entry.
  template <class T>
  struct Table {
    bool present = false;
    int32_t offset = 0;
    std::vector<std::shared_ptr<const T>> entries;
  };
  Table<engine::AnimationCurve> curves;
  Table<engine::ColorKeys> colorKeys;
  Table<engine::AlphaKeys> alphaKeys;
  Table<engine::Bursts> bursts;
  Table<engine::VertexStreams> allStreams;

  PSRCache cache;

  // Takes a copy of the blob, reads its header and sizes the caches. A blob shorter than the
  // header, or a table whose count lies outside the blob, is logged and left absent.
  void Initial(std::span<const uint8_t> dat);
  bool HasHeader() const { return hasHeader_; }

  // Restores particle system `id` into `particle`: stops it, applies every record, plays it.
  // False (the system stopped, its modules as they were) when the system cannot be restored.
  // Systems restored from one record onto the same modules (every fresh system has the default
  // set) share the module set the first restore made; the renderer record is applied to each.
  bool Load(int id, engine::ParticleSystem* particle);

  // Table lookups (each reads its entry on first use). Raise DataError for an index outside
  // its table or a table the blob does not have.
  const std::shared_ptr<const engine::AnimationCurve>& ReadCurve(uint16_t index);
  std::shared_ptr<const engine::ColorKeys> ReadColorCurve(uint16_t index);
  std::shared_ptr<const engine::AlphaKeys> ReadAlphaCurve(uint16_t index);
  const std::shared_ptr<const engine::Bursts>& ReadBurst(int index);
  std::shared_ptr<const engine::VertexStreams> ReadCustomStream(uint16_t index);

  // Values at the module cursor.
  engine::MinMaxGradient ReadGradient();
  engine::MinMaxCurve ReadCurve();          // a whole-byte mode, then the value
  engine::MinMaxCurve ReadCurve(int mode);  // the value for a 2-bit mode
  // The same reads straight into a module's value: everything is read before anything is
  // written (a read that fails leaves the value as it was), and a curve or gradient the value
  // already holds is kept as it is, without touching its reference count.
  void ReadCurveInto(engine::MinMaxCurve& value, int mode);
  void ReadCurveInto(engine::MinMaxCurve& value);
  void ReadGradientInto(engine::MinMaxGradient& value);
  static bool isTrue(int state, int layer) { return (state & layer) > 0; }

  // Module readers at the module cursor.
  void ReadMain(engine::ParticleModules& ps);
  void ReadEmission(engine::ParticleModules& ps);
  void ReadShap(engine::ParticleModules& ps);
  void ReadVelocityOverLifetime(engine::ParticleModules& ps);
  void ReadLimitVelocityOverLifetime(engine::ParticleModules& ps);
  void ReadInheritVelocity(engine::ParticleModules& ps);
  void ReadLifetimeByEmitter(engine::ParticleModules& ps);
  void ReadForceOverLifetime(engine::ParticleModules& ps);
  void ReadColorOverLifetime(engine::ParticleModules& ps);
  void ReadColorBySpeed(engine::ParticleModules& ps);
  void ReadSizeOverLifetime(engine::ParticleModules& ps);
  void ReadSizeBySpeed(engine::ParticleModules& ps);
  void ReadRotationOverLifetime(engine::ParticleModules& ps);
  void ReadRotationBySpeed(engine::ParticleModules& ps);
  void ReadExternalForces(engine::ParticleModules& ps);
  void ReadNoise(engine::ParticleModules& ps);
  void ReadCollisionModule(engine::ParticleModules& ps);
  void ReadTextureSheetAnimation(engine::ParticleModules& ps);
  void ReadLights(engine::ParticleModules& ps);
  void ReadTrail(engine::ParticleModules& ps);
  void ReadCustom(engine::ParticleModules& ps);
  void ReadRender(engine::ParticleSystemRenderer& renderer);
  // The renderer record, read once per system id and applied to every renderer restored from it.
  // What every apply reads comes first (the flags, the sorting order and the scalars), what only
  // asset requests and stream lists need comes last.
  struct RenderRecord {
    uint32_t flags = 0;
    int16_t modes = 0;
    int16_t order = 0;
    float lengthScale = 0, velocityScale = 0, cameraVelocityScale = 0, normalDirection = 0, shadowBias = 0,
          sortingFudge = 0, minParticleSize = 0, maxParticleSize = 0;
    engine::Vector3 pivot{0, 0, 0};
    engine::Vector3 flip{0, 0, 0};
    uint16_t materialId = 0, meshGroup = 0, meshName = 0, trailId = 0;
    std::shared_ptr<const engine::VertexStreams> streams;
  };
  RenderRecord ReadRenderRecord();
  void ApplyRender(const RenderRecord& record, engine::ParticleSystemRenderer& renderer);

  // The answers of the material table and the mesh source; `pid` is the renderer's slot.
  void LoadMatCallback(int pid, int mid);
  void LoadMeshCallback(int pid, int mid);
  void LoadMatCallback2(int pid, int mid);

 private:
  void ReadModule(int bit, engine::ParticleModules& ps);
  template <class T, class Build>
  const std::shared_ptr<const T>& Lookup(Table<T>& table, int index, const char* what, Build&& build);
  template <class T>
  void SizeTable(Table<T>& table, int32_t offset, const char* what);
  engine::Color ReadColor();
  const std::shared_ptr<const engine::Gradient>& MakeGradient(bool fixed, uint16_t colorIndex, uint16_t alphaIndex);
  template <class T>
  static void AssignShared(std::shared_ptr<const T>& to, const std::shared_ptr<const T>& from) {
    if (to != from) to = from;
  }
  void ReadRotation(engine::RotationOverLifetimeModule& m, uint32_t f, uint32_t mode);

  std::vector<uint8_t> blob_;
  bool hasHeader_ = false;
  std::unordered_set<int> refused_;
  // Gradients by what they are made of (fixed flag, colour-key index, alpha-key index): one
  // immutable object per combination, shared by every system that names it, as the key tables
  // are. Saves an allocation per gradient per load, and the freeing of the one it replaces.
  std::unordered_map<uint64_t, std::shared_ptr<const engine::Gradient>> gradients_;
  // The gradients found last, by a few bits of their key, in front of the map: a pack names few
  // distinct gradients, so nearly every lookup ends here without hashing into the map. The
  // entries point at the map's values, which stay where they are until the map is cleared.
  struct RecentGradient {
    uint64_t key = ~0ull;  // no key is all ones
    const std::shared_ptr<const engine::Gradient>* gradient = nullptr;
  };
  std::array<RecentGradient, 64> recentGradients_{};
  // The curve pairs curve values hold, made once and shared like the gradients: by curve index
  // for a single curve, by both indices (lower << 16 | upper) for two.
  std::vector<std::shared_ptr<const engine::CurvePair>> curveAlone_;
  std::unordered_map<uint32_t, std::shared_ptr<const engine::CurvePair>> curvePairs_;
  const std::shared_ptr<const engine::CurvePair>& CurveAlone(uint16_t index);
  const std::shared_ptr<const engine::CurvePair>& CurvesOf(uint16_t lower, uint16_t upper);
  // What restoring each system's records produced, by id: the module set made from the default
  // set, and the one made from another set `base`, with the renderer record read. Ids
  // from kRememberedIds on are restored without being remembered, so no id grows the table past
  // it.
  // Each entry starts on a cache line of its own, and a fresh system's restore (the set made from
  // the default set, the renderer record's flags and scalars) reads only that first line.
  struct alignas(64) Restored {
    std::shared_ptr<const engine::ParticleModules> fromDefault;
    bool rendered = false;  // the record has a renderer record
    RenderRecord render;
    std::shared_ptr<const engine::ParticleModules> base;
    std::shared_ptr<const engine::ParticleModules> fromBase;
    // The set a system that holds `held` gets from this record; null when it must be decoded.
    // Restoring a record twice gives what restoring it once does (every record write sets a
    // value from the record alone): a system holding what this record made keeps it.
    const std::shared_ptr<const engine::ParticleModules>* SetFor(
        const std::shared_ptr<const engine::ParticleModules>& held) const {
      if (held == engine::DefaultParticleModules()) return fromDefault ? &fromDefault : nullptr;
      if (held == fromDefault || held == fromBase) return &held;
      if (base && held == base) return &fromBase;
      return nullptr;
    }
  };
  static constexpr int kRememberedIds = 65536;
  std::vector<Restored> restored_;
  // Checks the directory entry of `id` and decodes its module records onto a copy of `held`;
  // the result is noted in the id's entry, or in `unkept_` (until the restore ends) when it is
  // not to be kept.
  const Restored& RestoreModules(int id, const std::shared_ptr<const engine::ParticleModules>& held);
  std::optional<Restored> unkept_;
  // The first sets kept for each id (a new store at each Initial; an old one lives on with the
  // systems restored from it).
  std::shared_ptr<ModuleSetStore> madeSets_;
  Restored& RememberedSlot(int id);
  void RequestRenderAssets(const RenderRecord& record, engine::ParticleSystemRenderer& renderer);
  // Answers that arrive after the pack is gone change nothing.
  std::shared_ptr<ParticlePack*> self_;
};

}  // namespace ZFramework::Data
