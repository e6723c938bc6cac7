/*
 * Decodes particle systems from one binary blob into module sets that engine systems share.
 * Initial runs first: it copies the blob, points both cursors at the copy and sizes the tables.
 * Load takes the set already made for an id, or has RestoreModules decode one, and gives it to the
 * system. Records are read through mfs and most table entries through tfs, so a curve looked up
 * mid-record leaves the record position alone. Errors below Load travel as exceptions and end
 * there. Every reader shares the two cursors, so a pack handles one restore at a time.
 */
#include "resources/particles/ParticlePack.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "framework/data/DataError.h"

namespace ZFramework::Data {

using engine::MinMaxCurve;
using engine::MinMaxGradient;
using engine::ParticleSystemCurveMode;
using morvane::Framework::DataError;
using morvane::Framework::ThrowData;

namespace {

// Moves a cursor to an absolute offset of the blob; an offset outside it raises.
void Seek(morvane::Data::Extension::ByteFixStream& s, int64_t offset, const char* what) {
  // Offsets arrive as 64-bit sums, so a large index cannot wrap before this test. An offset equal
  // to the blob's size passes; the read that follows has to refuse it.
  if (offset < 0 || offset > static_cast<int64_t>(s.buffer.size()))
    ThrowData(DataError::Kind::IndexOutOfRange,
              std::string(what) + " offset " + std::to_string(offset) + " outside the blob of " +
                  std::to_string(s.buffer.size()) + " bytes");
  s.pos = static_cast<int32_t>(offset);
}

// Puts the module cursor back where it was when the scope ends, whatever happens inside.
struct CursorGuard {
  morvane::Data::Extension::ByteFixStream& s;
  int32_t saved;
  explicit CursorGuard(morvane::Data::Extension::ByteFixStream& stream) : s(stream), saved(stream.pos) {}
  ~CursorGuard() { s.pos = saved; }
};

}  // namespace

// The pack's address sits in a heap cell of its own. The destructor nulls the cell, so a holder of
// a copy of self_ reads null instead of a dangling address.
ParticlePack::ParticlePack() : self_(std::make_shared<ParticlePack*>(this)) {}
ParticlePack::~ParticlePack() { *self_ = nullptr; }

// Reads just the two-byte count at the table's start; the entries stay null until Lookup fills
// them. Offset 0 is where the header lies, so anything below 1 means no table. A failed read is
// logged and not passed on, so the tables sized after this one still work.
template <class T>
void ParticlePack::SizeTable(Table<T>& table, int32_t offset, const char* what) {
  table = {};
  if (offset < 1) return;
  try {
    Seek(tfs, offset, what);
    const uint16_t count = tfs.ReadUInt16();
    if (count == 0) return;
    table.present = true;
    table.offset = offset;
    table.entries.resize(count);
  } catch (const std::exception& e) {
    table = {};
    engine::Log::Error(std::string("particle blob: ") + what + " table left out: " + e.what());
  }
}

void ParticlePack::Initial(std::span<const uint8_t> dat) {
  blob_.assign(dat.begin(), dat.end());
  // Both cursors view blob_, whose storage may move in the assign above, so they are pointed at it
  // again on every Initial.
  mfs = {std::span<const uint8_t>(blob_), 0};
  tfs = {std::span<const uint8_t>(blob_), 0};
  hasHeader_ = false;
  refused_.clear();
  cache.Initial(256);
  curves = {};
  colorKeys = {};
  alphaKeys = {};
  bursts = {};
  allStreams = {};
  // The recent entries point into this map, so the two are emptied together; a leftover entry
  // would match its key and return a dangling gradient.
  gradients_.clear();
  recentGradients_.fill({});
  curveAlone_.clear();
  curvePairs_.clear();
  restored_.clear();
  madeSets_ = std::make_shared<ModuleSetStore>();
  try {
    dataPoint = mfs.Read<DataPoint>();
    hasHeader_ = true;
  } catch (const std::exception& e) {
    dataPoint = {};
    engine::Log::Error(std::string("particle blob of ") + std::to_string(blob_.size()) +
                       " bytes has no header: " + e.what());
    // The tables reset above stay absent and restored_ stays empty, so a later Load of any id
    // reaches the header check in RestoreModules and is refused.
    return;
  }
  SizeTable(curves, dataPoint.keyframes, "curve");
  // Kept as long as the curve table, so an index that ReadCurve accepts also fits here; CurveAlone
  // relies on that.
  curveAlone_.resize(curves.entries.size());
  SizeTable(colorKeys, dataPoint.keycolors, "colour-key");
  SizeTable(alphaKeys, dataPoint.keyalphas, "alpha-key");
  SizeTable(bursts, dataPoint.allBursts, "burst-list");
  SizeTable(allStreams, dataPoint.allStreams, "vertex-stream");
  // The packer writes the first system's records right after the directory, so the first entry
  // tells how many systems there are: the table of what each restore made is sized once instead
  // of moving its entries at every growth. Only a guess, bounded (a larger id still grows it).
  if (dataPoint.particles > 0 && static_cast<std::size_t>(dataPoint.particles) + 6 <= blob_.size()) {
    // The test above leaves room for a whole entry, so this read, which is outside the try, stays
    // inside the blob. With the directory at 100 and the first records at 700, (700 - 100) / 6
    // reserves 100 entries.
    const int32_t at = mfs.pos;
    mfs.pos = dataPoint.particles;
    const int64_t first = mfs.ReadInt24();
    mfs.pos = at;
    if (first > dataPoint.particles)
      restored_.reserve(static_cast<std::size_t>(std::min<int64_t>((first - dataPoint.particles) / 6, 4096)));
  }
}

// Returns a reference to the table's own slot, which holds until Initial sizes the table again.
// When build raises, the slot stays null and a later call reads the entry afresh.
template <class T, class Build>
const std::shared_ptr<const T>& ParticlePack::Lookup(Table<T>& table, int index, const char* what, Build&& build) {
  if (!table.present)
    ThrowData(DataError::Kind::NullReference, std::string("the blob has no ") + what + " table (index " +
                                                  std::to_string(index) + ")");
  if (index < 0 || static_cast<std::size_t>(index) >= table.entries.size())
    ThrowData(DataError::Kind::IndexOutOfRange, std::string(what) + " index " + std::to_string(index) +
                                                    " outside the table of " +
                                                    std::to_string(table.entries.size()));
  auto& slot = table.entries[static_cast<std::size_t>(index)];
  if (slot) return slot;
  // Past the two-byte count lie three-byte offsets, each counted from the start of the blob. For a
  // table at 1000, index 4 is read at 1000 + 2 + 12 = 1014.
  Seek(tfs, static_cast<int64_t>(table.offset) + 2 + 3 * static_cast<int64_t>(index), what);
  const int32_t at = tfs.ReadInt24();
  // Built aside and cached only once the whole entry has been read.
  auto built = build(at);
  slot = built;
  return slot;
}

const std::shared_ptr<const engine::AnimationCurve>& ParticlePack::ReadCurve(uint16_t index) {
  // A curve read before: no call into the lookup (which also raises the errors).
  if (index < curves.entries.size()) {
    if (const auto& known = curves.entries[index]) return known;
  }
  return Lookup(curves, index, "curve", [this](int32_t at) {
    Seek(tfs, at, "curve entry");
    const int n = tfs.ReadByte();
    // The count is a single byte, so a bad one costs at most 255 keys before a read fails. Zero
    // gives a curve without keys, cached like the others.
    std::vector<engine::Keyframe> keys(static_cast<std::size_t>(n));
    for (auto& k : keys) {
      k.time = tfs.ReadFloat();
      k.value = tfs.ReadFloat();
      k.inTangent = tfs.ReadFloat();
      k.outTangent = tfs.ReadFloat();
      k.inWeight = tfs.ReadFloat();
      k.outWeight = tfs.ReadFloat();
      k.weightedMode = static_cast<engine::WeightedMode>(tfs.ReadByte());
      k.tangentMode = 0;
    }
    return std::make_shared<const engine::AnimationCurve>(std::move(keys));
  });
}

engine::Color ParticlePack::ReadColor() {
  // The four bytes r, g, b, a in one checked read.
  const uint32_t v = mfs.ReadUInt32();
  // The first byte of the blob ends up lowest: 0x800000FF gives r = 255 and a = 128, that is 1.0
  // and about 0.502.
  const auto r = static_cast<uint8_t>(v), g = static_cast<uint8_t>(v >> 8), b = static_cast<uint8_t>(v >> 16),
             a = static_cast<uint8_t>(v >> 24);
  return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

std::shared_ptr<const engine::ColorKeys> ParticlePack::ReadColorCurve(uint16_t index) {
  return Lookup(colorKeys, index, "colour-key", [this](int32_t at) {
    Seek(tfs, at, "colour-key entry");
    const int n = tfs.ReadByte();
    engine::ColorKeys keys(static_cast<std::size_t>(n));
    for (auto& k : keys) {
      const uint8_t r = tfs.ReadByte();
      const uint8_t g = tfs.ReadByte();
      const uint8_t b = tfs.ReadByte();
      const uint8_t a = tfs.ReadByte();
      k.color = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
      k.time = tfs.ReadFloat();
    }
    return std::make_shared<const engine::ColorKeys>(std::move(keys));
  });
}

// The time comes before the value here, the reverse of the colour keys.
std::shared_ptr<const engine::AlphaKeys> ParticlePack::ReadAlphaCurve(uint16_t index) {
  return Lookup(alphaKeys, index, "alpha-key", [this](int32_t at) {
    Seek(tfs, at, "alpha-key entry");
    const int n = tfs.ReadByte();
    engine::AlphaKeys keys(static_cast<std::size_t>(n));
    for (auto& k : keys) {
      k.time = tfs.ReadFloat();
      k.alpha = tfs.ReadFloat();
    }
    return std::make_shared<const engine::AlphaKeys>(std::move(keys));
  });
}

// Goes through mfs, unlike the other tables, because each burst's count is read by ReadCurve(),
// which takes its mode and value from mfs and may move tfs to fetch a curve. The guard then
// returns mfs to the record that asked for the list, also when a read raises.
const std::shared_ptr<const engine::Bursts>& ParticlePack::ReadBurst(int index) {
  return Lookup(bursts, index, "burst-list", [this](int32_t at) {
    CursorGuard keep(mfs);
    Seek(mfs, at, "burst-list entry");
    const int n = mfs.ReadByte();
    engine::Bursts list(static_cast<std::size_t>(n));
    for (auto& b : list) {
      b.time = mfs.ReadFloat();
      b.count = ReadCurve();
      b.cycleCount = mfs.ReadUInt16();
      b.repeatInterval = mfs.ReadFloat();
      b.probability = mfs.ReadFloat();
    }
    return std::make_shared<const engine::Bursts>(std::move(list));
  });
}

std::shared_ptr<const engine::VertexStreams> ParticlePack::ReadCustomStream(uint16_t index) {
  return Lookup(allStreams, index, "vertex-stream", [this](int32_t at) {
    Seek(tfs, at, "vertex-stream entry");
    const int n = tfs.ReadByte();
    engine::VertexStreams codes;
    codes.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) codes.push_back(static_cast<engine::ParticleSystemVertexStream>(tfs.ReadByte()));
    return std::make_shared<const engine::VertexStreams>(std::move(codes));
  });
}

namespace {
template <class T>
void Clear(std::shared_ptr<const T>& p) {
  if (p) p.reset();
}
}  // namespace

// The lower curve of the pair stays null; a single curve takes the upper place, as a single
// constant takes constantMax.
const std::shared_ptr<const engine::CurvePair>& ParticlePack::CurveAlone(uint16_t index) {
  if (index < curveAlone_.size()) {
    if (const auto& known = curveAlone_[index]) return known;
  }
  const auto& curve = ReadCurve(index);  // raises for an index outside the table
  auto& slot = curveAlone_[index];
  if (!slot) slot = std::make_shared<const engine::CurvePair>(engine::CurvePair{nullptr, curve});
  return slot;
}

const std::shared_ptr<const engine::CurvePair>& ParticlePack::CurvesOf(uint16_t lower, uint16_t upper) {
  // Lower 3 and upper 7 give 0x00030007. The order counts: 7 and 3 make a different pair.
  const uint32_t key = static_cast<uint32_t>(lower) << 16 | upper;
  if (auto it = curvePairs_.find(key); it != curvePairs_.end()) return it->second;
  // This reference survives the second read, which may fill another slot of the curve table but
  // never resizes it.
  const auto& min = ReadCurve(lower);
  const auto& max = ReadCurve(upper);
  // Made only once both curves have been read.
  return curvePairs_.emplace(key, std::make_shared<const engine::CurvePair>(engine::CurvePair{min, max}))
      .first->second;
}

// Each case writes the same five fields, including those its mode has no use for, because c may
// belong to a copy of another set and would otherwise keep that set's values.
void ParticlePack::ReadCurveInto(MinMaxCurve& c, int mode) {
  switch (mode & 3) {
    case 0: {
      const float v = mfs.ReadFloat();
      c.mode = ParticleSystemCurveMode::Constant;
      c.constantMin = 0.0f;
      c.constantMax = v;
      c.curveMultiplier = 0.0f;
      Clear(c.curves);
      break;
    }
    case 1: {
      const auto& curves = CurveAlone(mfs.ReadUInt16());
      c.mode = ParticleSystemCurveMode::Curve;
      c.constantMin = 0.0f;
      c.constantMax = 0.0f;
      c.curveMultiplier = 0.0f;
      AssignShared(c.curves, curves);
      break;
    }
    case 2: {
      const uint16_t lower = mfs.ReadUInt16();
      const uint16_t upper = mfs.ReadUInt16();
      const auto& curves = CurvesOf(lower, upper);
      c.mode = ParticleSystemCurveMode::TwoCurves;
      c.constantMin = 0.0f;
      c.constantMax = 0.0f;
      c.curveMultiplier = 0.0f;
      AssignShared(c.curves, curves);
      break;
    }
    default: {
      const float min = mfs.ReadFloat();
      const float max = mfs.ReadFloat();
      c.mode = ParticleSystemCurveMode::TwoConstants;
      c.constantMin = min;
      c.constantMax = max;
      c.curveMultiplier = 0.0f;
      Clear(c.curves);
      break;
    }
  }
}

void ParticlePack::ReadCurveInto(MinMaxCurve& c) {
  const uint8_t mode = mfs.ReadByte();
  // Every byte above 2 means two constants. Passing the byte on unmapped would let the mask in the
  // other overload turn 4 into 0, a single constant, and read one float too few.
  ReadCurveInto(c, mode == 2 ? 2 : mode == 1 ? 1 : mode == 0 ? 0 : 3);
}

MinMaxCurve ParticlePack::ReadCurve(int mode) {
  MinMaxCurve c;
  ReadCurveInto(c, mode);
  return c;
}

MinMaxCurve ParticlePack::ReadCurve() {
  MinMaxCurve c;
  ReadCurveInto(c);
  return c;
}

const std::shared_ptr<const engine::Gradient>& ParticlePack::MakeGradient(bool fixed, uint16_t colorIndex,
                                                                   uint16_t alphaIndex) {
  // A fixed gradient takes no alpha keys: its alpha index plays no part.
  const uint64_t key = (fixed ? 1ull << 32 : 0ull) | static_cast<uint64_t>(colorIndex) << 16 |
                       (fixed ? 0u : alphaIndex);
  // Folds the key down to one of 64 places; the mask needs the array's size to be a power of two.
  // Colour 2 with alpha 5 is key 0x20005 and lands in 5 ^ 16 = 21; a fixed gradient of colour 2
  // lands in 16 ^ 8 = 24. Keys that collide only replace each other here, since the whole key is
  // compared and the map still has both.
  RecentGradient& recent = recentGradients_[(key ^ key >> 13 ^ key >> 29) & (recentGradients_.size() - 1)];
  if (recent.key == key) return *recent.gradient;
  if (auto it = gradients_.find(key); it != gradients_.end()) {
    recent = {key, &it->second};
    return it->second;
  }
  auto g = std::make_shared<engine::Gradient>();
  if (fixed) {
    g->mode = engine::GradientMode::Fixed;
    g->colorKeys = ReadColorCurve(colorIndex);
  } else {
    g->colorKeys = ReadColorCurve(colorIndex);
    g->alphaKeys = ReadAlphaCurve(alphaIndex);
  }
  // Cached only once whole: a key lookup that fails caches nothing.
  const auto& made = gradients_.emplace(key, std::move(g)).first->second;
  recent = {key, &made};
  return made;
}

void ParticlePack::ReadGradientInto(MinMaxGradient& g) {
  static const MinMaxGradient fresh;
  // Bits 0 and 1 are the mode, bits 3 and 4 mark the first and second gradient as fixed, and bit 5
  // says that values follow. So 0x2B is mode 3 with a fixed first gradient, followed by a colour
  // index, then a colour and an alpha index for the second.
  const uint8_t h = mfs.ReadByte();
  const int mode = h & 3;
  const bool fixed1 = (h & 0x08) != 0;
  const bool fixed2 = (h & 0x10) != 0;
  const bool values = (h & 0x20) != 0;
  // Starts from the defaults and not from g, so a colour the record leaves out does not linger
  // from the copied set.
  engine::Color colorMin = fresh.colorMin;
  engine::Color colorMax = fresh.colorMax;
  const std::shared_ptr<const engine::Gradient>* gradientMin = nullptr;
  const std::shared_ptr<const engine::Gradient>* gradientMax = nullptr;
  switch (mode) {
    case 0:
      if (values) colorMax = ReadColor();
      break;
    case 2:
      if (values) {
        colorMin = ReadColor();
        colorMax = ReadColor();
      }
      break;
    case 1: {
      // Without the values bit the indices stay 0, which names the first entry of the key tables;
      // the lookup still raises when such a table is absent.
      uint16_t ck = 0;
      uint16_t ak = 0;
      if (values) {
        ck = mfs.ReadUInt16();
        if (!fixed1) ak = mfs.ReadUInt16();
      }
      gradientMax = &MakeGradient(fixed1, ck, ak);
      break;
    }
    default: {
      uint16_t ck1 = 0, ak1 = 0, ck2 = 0, ak2 = 0;
      if (values) {
        ck1 = mfs.ReadUInt16();
        if (!fixed1) ak1 = mfs.ReadUInt16();
        ck2 = mfs.ReadUInt16();
        if (!fixed2) ak2 = mfs.ReadUInt16();
      }
      // The second call may add to the map and overwrite a recent entry, yet gradientMin stays
      // good: it points at the map's value, which does not move on insertion.
      gradientMin = &MakeGradient(fixed1, ck1, ak1);
      gradientMax = &MakeGradient(fixed2, ck2, ak2);
      break;
    }
  }
  // The two bits are used as the enum's own values, unlike the curve modes, which are mapped case
  // by case.
  g.mode = static_cast<engine::ParticleSystemGradientMode>(mode);
  g.colorMin = colorMin;
  g.colorMax = colorMax;
  if (gradientMin) AssignShared(g.gradientMin, *gradientMin);
  else Clear(g.gradientMin);
  if (gradientMax) AssignShared(g.gradientMax, *gradientMax);
  else Clear(g.gradientMax);
}

MinMaxGradient ParticlePack::ReadGradient() {
  MinMaxGradient g;
  ReadGradientInto(g);
  return g;
}

// No record length is checked here, so each reader must consume exactly its own record; one byte
// too many or too few shifts every record after it.
void ParticlePack::ReadModule(int bit, engine::ParticleModules& ps) {
  switch (bit) {
    case 0: ReadEmission(ps); break;
    case 1: ReadShap(ps); break;
    case 2: ReadVelocityOverLifetime(ps); break;
    case 3: ReadLimitVelocityOverLifetime(ps); break;
    case 4: ReadInheritVelocity(ps); break;
    case 5: ReadLifetimeByEmitter(ps); break;
    case 6: ReadForceOverLifetime(ps); break;
    case 7: ReadColorOverLifetime(ps); break;
    case 8: ReadColorBySpeed(ps); break;
    case 9: ReadSizeOverLifetime(ps); break;
    case 10: ReadSizeBySpeed(ps); break;
    case 11: ReadRotationOverLifetime(ps); break;
    case 12: ReadRotationBySpeed(ps); break;
    case 13: ReadExternalForces(ps); break;
    case 14: ReadNoise(ps); break;
    case 15: ReadCollisionModule(ps); break;
    case 18: ReadTextureSheetAnimation(ps); break;
    case 19: ReadLights(ps); break;
    case 20: ReadTrail(ps); break;
    case 21: ReadCustom(ps); break;
    default: break;  // bits 16 and 17 have no record
  }
}

bool ParticlePack::Load(int id, engine::ParticleSystem* particle) {
  if (!particle) return false;
  // A refusal lasts until the next Initial clears the set.
  if (!refused_.empty() && refused_.count(id)) [[unlikely]] {
    particle->Stop();
    return false;
  }
  const int32_t saved = mfs.pos;
  try {
    const std::shared_ptr<const engine::ParticleModules>& held = particle->sharedModules();
    const Restored* known =
        id >= 0 && static_cast<std::size_t>(id) < restored_.size() ? &restored_[static_cast<std::size_t>(id)] : nullptr;
    const std::shared_ptr<const engine::ParticleModules>* set = known ? known->SetFor(held) : nullptr;
    if (!set) [[unlikely]] {
      known = &RestoreModules(id, held);
      // Cannot be null now: RestoreModules has just filled fromDefault for the default set, or
      // fromBase with base set to held.
      set = known->SetFor(held);
    }
    // The renderer comes before the modules, so a missing renderer raises while the system still
    // has its old set.
    if (known->rendered) {
      auto* renderer = particle->GetRenderer();
      if (!renderer) [[unlikely]]
        ThrowData(DataError::Kind::NullReference, "the system's object has no particle renderer");
      ApplyRender(known->render, *renderer);
    }
    // The set may be held itself, when the system already has what this record makes; there is
    // nothing to replace then.
    if (*set != held) particle->setModules(*set);
    // Both known and set may point into unkept_, so it is emptied only after their last use.
    unkept_.reset();
  } catch (const std::exception& e) {
    unkept_.reset();
    mfs.pos = saved;
    refused_.insert(id);
    particle->Stop();
    engine::Log::Error("particle system " + std::to_string(id) + " not restored: " + e.what());
    return false;
  }
  // Stopped, then played: one walk over the system and its children does both.
  particle->Restart();
  return true;
}

const ParticlePack::Restored& ParticlePack::RestoreModules(int id,
                                                           const std::shared_ptr<const engine::ParticleModules>& held) {
  if (!hasHeader_) ThrowData(DataError::Kind::NullReference, "the particle blob has no header");
  if (id < 0) ThrowData(DataError::Kind::ArgumentOutOfRange, "negative id");
  // An entry is a three-byte offset and a three-byte mask: with the directory at 100, id 5 is read
  // at 100 + 30 = 130.
  Seek(mfs, static_cast<int64_t>(dataPoint.particles) + 6 * static_cast<int64_t>(id), "directory entry");
  const int32_t offset = mfs.ReadInt24();
  const int32_t mask = mfs.ReadInt24();
  Seek(mfs, offset, "module records");
  // What was made from the default set (every fresh system holds it) is kept, and what was made
  // from one other set that other systems hold too. A set no other system holds is never met
  // again once replaced, so nothing is kept for it: the result goes to the caller alone.
  Restored* slot = id < kRememberedIds ? &RememberedSlot(id) : nullptr;
  const bool fresh = held == engine::DefaultParticleModules();
  // For a set from the current store, use_count is the count of the whole store, madeSets_
  // included, so such a base passes as shared even when a single system has it.
  const bool kept = slot && (fresh || held.use_count() > 1);
  // The first set kept for each starting point of an id is made in the pack's set store: the
  // systems given it then count their references on the store's one count, which every restore
  // keeps in the cache, instead of on a count of each set's own. A set that replaces a kept one,
  // or is not kept, owns itself, so the store holds at most two sets per id.
  const bool stored = kept && !(fresh ? slot->fromDefault : slot->base);
  std::shared_ptr<engine::ParticleModules> own;
  engine::ParticleModules* made = nullptr;
  if (stored) {
    made = fresh ? &madeSets_->Make() : &madeSets_->Make(*held);
  } else {
    own = std::make_shared<engine::ParticleModules>(*held);
    made = own.get();
  }
  // A set left half read is taken back out of the store.
  struct DropUnfinished {
    // DropLast removes whichever set is newest, so nothing may make another set in this store
    // until the pointer is nulled below.
    ModuleSetStore* store;
    ~DropUnfinished() {
      if (store) store->DropLast();
    }
  } unfinished{stored ? madeSets_.get() : nullptr};
  // The main record has no mask bit and is read for every system. With mask 0x400005 it is
  // followed by emission (bit 0), velocity over lifetime (bit 2) and the renderer record (bit 22).
  ReadMain(*made);
  // The records of the mask's bits 0 to 21, lowest bit first.
  for (uint32_t left = static_cast<uint32_t>(mask) & 0x3FFFFFu; left != 0; left &= left - 1)
    ReadModule(std::countr_zero(left), *made);
  const bool rendered = ((mask >> 22) & 1) != 0;
  RenderRecord render = rendered ? ReadRenderRecord() : RenderRecord{};
  // All reads have succeeded, so the set stays in the store. The slot's results are written only
  // from here on, so a failed decode leaves what an earlier restore put there.
  unfinished.store = nullptr;
  if (!kept) slot = &unkept_.emplace();
  slot->rendered = rendered;
  slot->render = std::move(render);
  std::shared_ptr<const engine::ParticleModules>& to = fresh ? slot->fromDefault : slot->fromBase;
  if (stored) to = std::shared_ptr<const engine::ParticleModules>(madeSets_, made);
  else to = std::move(own);
  // Holding the base keeps it alive, so no later set can take its address and be mistaken for it
  // when SetFor compares pointers.
  if (!fresh) slot->base = held;
  return *slot;
}

ParticlePack::Restored& ParticlePack::RememberedSlot(int id) {
  const auto at = static_cast<std::size_t>(id);
  // Growing may move every entry, so a pointer into restored_ taken earlier is void after this;
  // Load takes known anew from what RestoreModules returns. The caller keeps id between 0 and
  // kRememberedIds - 1.
  if (at >= restored_.size()) restored_.resize(at + 1);
  return restored_[at];
}

}  // namespace ZFramework::Data
