/*
 * Decodes keyframed curve clips in place and writes the results into bone poses. Initial validates
 * the bytes once and caches the header counts; later reads rely on that check and do no range
 * tests of their own on curves or keys. Sampling and Blend both go through Prepare, which points
 * the job at the clip's tables, and then Execute pairs clip bones with entities and ApplyBone
 * evaluates each curve. The `big` flag, set from the frame count, must be the same in validation
 * and decoding because it fixes the width of key counts and key frames.
 */
#include "resources/animation/AniClip.h"

#include "engine/core/Log.h"
#include "resources/animation/ClipMath.h"

namespace morvane::Animation {
namespace {

using engine::Quaternion;
using engine::Vector3;

constexpr float kRotationUnit = 3.0518509e-5f;  // 1 / 32767

// A curve's key block: count, key frames, then the values.
struct KeyBlock {
  std::span<const uint8_t> keys;
  std::size_t at = 0;  // block start in the key area
  bool big = false;
  int count() const { return big ? ReadAt<uint16_t>(keys, at) : ReadAt<uint8_t>(keys, at); }
  int32_t frame(int i) const {
    const std::size_t hdr = big ? 2 : 1;
    return big ? ReadAt<uint16_t>(keys, at + hdr + 2 * static_cast<std::size_t>(i))
               : ReadAt<uint8_t>(keys, at + hdr + static_cast<std::size_t>(i));
  }
  // Each key frame is as wide as the count, so with 3 keys the values start 4 bytes into a small
  // block (1 + 3) and 8 bytes into a big one (2 + 6).
  std::size_t values(int n) const { return at + (big ? 2 : 1) + static_cast<std::size_t>(n) * (big ? 2 : 1); }
};

struct Pair {
  int index = 1;
  int32_t t0 = 0;
  int32_t t1 = 0;
};

// The key pair around tick f (for a count of at least 2).
Pair FindPair(const KeyBlock& b, int n, int32_t f) {
  Pair p;
  // With two keys there is only one pair. A tick outside it is not clamped, so Fraction then falls
  // outside 0 to 1 and vectors extrapolate.
  if (n < 3) {
    p.t0 = b.frame(0) * 8;
    p.t1 = b.frame(1) * 8;
    return p;
  }
  int lo = 0;
  int hi = n;
  // Bisects on the index of the later key. With key frames 0, 10, 20, 30 and f = 200, mid 2 covers
  // ticks 80 to 160 and moves lo to 3; mid 3 covers 160 to 240 and ends the search.
  for (;;) {
    const int mid = (lo + hi) / 2;
    p.index = mid;
    p.t0 = b.frame(mid - 1) * 8;
    p.t1 = b.frame(mid) * 8;
    if (p.t0 > f) hi = mid;
    if (p.t1 < f) lo = mid + 1;
    // Stopping at hi < 2 keeps mid at 1 or more, so frame(mid - 1) stays at or after key 0. A tick
    // before the first key or after the last ends on the first or last pair.
    if (hi < 2 || (p.t0 <= f && f <= p.t1) || hi - lo < 1) break;
  }
  return p;
}

// Returns the stored integers as floats; EvaluateV3 applies the curve's start and scale.
Vector3 ReadV3(const KeyBlock& b, int n, int key, bool wide) {
  const std::size_t at = b.values(n) + static_cast<std::size_t>(key) * (wide ? 9 : 6);
  if (wide)
    return {static_cast<float>(ReadU24(b.keys, at)), static_cast<float>(ReadU24(b.keys, at + 3)),
            static_cast<float>(ReadU24(b.keys, at + 6))};
  return {static_cast<float>(ReadAt<uint16_t>(b.keys, at)), static_cast<float>(ReadAt<uint16_t>(b.keys, at + 2)),
          static_cast<float>(ReadAt<uint16_t>(b.keys, at + 4))};
}

Quaternion ReadQ(const KeyBlock& b, int n, int key) {
  const std::size_t at = b.values(n) + static_cast<std::size_t>(key) * 8;
  return {ReadAt<int16_t>(b.keys, at) * kRotationUnit, ReadAt<int16_t>(b.keys, at + 2) * kRotationUnit,
          ReadAt<int16_t>(b.keys, at + 4) * kRotationUnit, ReadAt<int16_t>(b.keys, at + 6) * kRotationUnit};
}

float Fraction(int32_t f, const Pair& p) {
  return static_cast<float>(f - p.t0) / static_cast<float>(p.t1 - p.t0);
}

}  // namespace

Vector3 AniCurve::EvaluateV3(std::span<const uint8_t> keys, int32_t frame, bool big) const {
  const KeyBlock b{keys, static_cast<std::size_t>(offset()), big};
  const int n = b.count();
  Vector3 v;
  if (n == 1) {
    v = ReadV3(b, n, 0, wide());  // a single key holds its value
  } else {
    const Pair p = FindPair(b, n, frame);
    const Vector3 a = ReadV3(b, n, p.index - 1, wide());
    // Two keys on the same frame would make Fraction divide by zero, so the earlier key's value is
    // taken.
    if (p.t0 == p.t1) {
      v = a;
    } else {
      const Vector3 c = ReadV3(b, n, p.index, wide());
      const float u = Fraction(frame, p);
      v = {a.x + u * (c.x - a.x), a.y + u * (c.y - a.y), a.z + u * (c.z - a.z)};
    }
  }
  // One start and one scale serve all three axes: with start -1 and scale 0.001, a stored 1500
  // becomes 0.5.
  return {start + scale * v.x, start + scale * v.y, start + scale * v.z};
}

Quaternion AniCurve::EvaluateQ(std::span<const uint8_t> keys, int32_t frame, bool big) const {
  const KeyBlock b{keys, static_cast<std::size_t>(offset()), big};
  const int n = b.count();
  if (n == 1) return ReadQ(b, n, 0);
  const Pair p = FindPair(b, n, frame);
  const Quaternion a = ReadQ(b, n, p.index - 1);
  if (p.t0 == p.t1) return a;
  return ClipSlerp(a, ReadQ(b, n, p.index), Fraction(frame, p));
}

void FixedClipJob::ApplyBone(int bone, BoneEntity& e) {
  // The low 16 bits are the first curve, the next 5 the curve count and the top 11 a signed
  // target. For example, 0x00620004 means 2 curves from curve 4, for target 3.
  const uint32_t entry = ReadAt<uint32_t>(ptr, static_cast<std::size_t>(bone) * 4);
  const int first = static_cast<int>(entry & 0xFFFF);
  const int count = static_cast<int>((entry >> 16) & 31);
  for (int c = first; c < first + count; ++c) {
    const AniCurve curve = ReadAt<AniCurve>(curPtr, static_cast<std::size_t>(c) * sizeof(AniCurve));
    switch (curve.channel()) {
      case 1: {
        Quaternion q = curve.EvaluateQ(keyPtr, curFrame, big);
        if (!NormalizeInPlace(q)) break;  // a zero rotation leaves the bone's as it was
        e.trans.rot = blend ? ClipSlerp(e.trans.rot, q, weight) : q;
        break;
      }
      case 0: {
        // A position curve with zero scale is just its start value. Its key block must not be
        // read, because Validate skips the checks on it.
        const Vector3 v = curve.scale != 0.0f ? curve.EvaluateV3(keyPtr, curFrame, big)
                                              : Vector3(curve.start, curve.start, curve.start);
        Vector3& p = e.trans.pos;
        p = blend ? Vector3(p.x + (v.x - p.x) * weight, p.y + (v.y - p.y) * weight, p.z + (v.z - p.z) * weight) : v;
        break;
      }
      // Channels 2 to 7 all land here. A zero scale has no shortcut in this case, so Validate
      // checks these key blocks.
      default: {
        const Vector3 v = curve.EvaluateV3(keyPtr, curFrame, big);
        Vector3& s = e.trans.scale;
        s = blend ? Vector3(s.x + (v.x - s.x) * weight, s.y + (v.y - s.y) * weight, s.z + (v.z - s.z) * weight) : v;
        break;
      }
    }
  }
}

void FixedClipJob::Execute() {
  const int targets = static_cast<int>(entities.size());
  // Without a map, or when blending, the clip's own bone table names the target entity. Otherwise
  // the loop runs over the entities and the map names the clip bone for each. `blend` is tested
  // first, so a `bind` left over from an earlier Sampling has no effect on Blend.
  if (blend || !bind) {
    for (int b = 0; b < boneCount; ++b) {
      const uint32_t entry = ReadAt<uint32_t>(ptr, static_cast<std::size_t>(b) * 4);
      if (((entry >> 16) & 31) == 0) continue;
      // The shift is done on a signed value, so a target with all 11 bits set becomes -1 and is
      // skipped.
      const int32_t target = static_cast<int32_t>(entry) >> 21;
      if (target < 0 || target >= targets) continue;  // a target outside the pose is skipped
      ApplyBone(b, entities[static_cast<std::size_t>(target)]);
    }
    return;
  }
  for (int e = 0; e < targets; ++e) {
    int b;
    // The unbound mark depends on the entry width: 1024 for 16-bit entries, 255 for 8-bit ones. An
    // unbound entity keeps the pose it had before the call.
    if (bigBone) {
      const std::size_t at = static_cast<std::size_t>(e) * 2;
      if (at + 2 > map.size()) continue;  // missing (or half) entries are unbound
      b = ReadAt<int16_t>(map, at);
      if (b == 1024) continue;
    } else {
      if (static_cast<std::size_t>(e) >= map.size()) continue;
      b = map[static_cast<std::size_t>(e)];
      if (b == 255) continue;
    }
    if (b < 0 || b >= boneCount) continue;
    ApplyBone(b, entities[static_cast<std::size_t>(e)]);
  }
}

void AniClip::Initial(engine::TextAsset* tar) {
  Bind(tar);
  // Cleared before the checks, so a clip that is initialised again with bad data stops sampling.
  ok = false;
  if (natPtr.empty() || natPtr[0] != 2) {
    engine::Log::Error("资源类型不匹配");
    return;
  }
  std::string why;
  if (!Validate(natPtr, why)) {
    engine::Log::Error("curve clip '" + name + "' refused: " + why);
    return;
  }
  state = ReadAt<uint16_t>(natPtr, 1);
  frameCount = ReadAt<uint16_t>(natPtr, 3);
  boneCount = ReadAt<uint16_t>(natPtr, 5);
  curveCount = ReadAt<uint16_t>(natPtr, 7);
  job.frameCount = frameCount;
  job.boneCount = boneCount;
  job.curveCount = curveCount;
  // Up to 256 frames, frame numbers 0 to 255 fit in one byte; longer clips use two. Validate
  // repeats this test and must agree with it.
  job.big = frameCount > 256;
  Length = static_cast<float>(frameCount) / 30.0f;
  ok = true;
}

bool AniClip::Validate(std::span<const uint8_t> bytes, std::string& why) const {
  if (bytes.size() < HeaderSize) {
    why = "header cut short";
    return false;
  }
  const uint16_t frames = ReadAt<uint16_t>(bytes, 3);
  const uint16_t bones = ReadAt<uint16_t>(bytes, 5);
  const uint16_t curves = ReadAt<uint16_t>(bytes, 7);
  const bool big = frames > 256;
  const uint64_t tables = HeaderSize + 4ull * bones + 12ull * curves;
  // This must come before the subspans below, since a subspan beyond the end is undefined.
  if (tables > bytes.size()) {
    why = "bone or curve table past the end";
    return false;
  }
  const auto boneTable = bytes.subspan(HeaderSize, 4ull * bones);
  const auto curveTable = bytes.subspan(HeaderSize + 4ull * bones, 12ull * curves);
  const auto keys = bytes.subspan(static_cast<std::size_t>(tables));
  for (uint16_t b = 0; b < bones; ++b) {
    const uint32_t entry = ReadAt<uint32_t>(boneTable, 4u * b);
    const uint32_t first = entry & 0xFFFF;
    const uint32_t count = (entry >> 16) & 31;
    if (first + count > curves) {
      why = "bone " + std::to_string(b) + " names curves outside the table";
      return false;
    }
    for (uint32_t c = first; c < first + count; ++c) {
      const AniCurve curve = ReadAt<AniCurve>(curveTable, 12u * c);
      if (curve.constantPosition()) continue;  // its key block is never read
      const int64_t at = curve.offset();
      const uint64_t hdr = big ? 2 : 1;
      // The count has to be in range before it can be read; only then can the size of the whole
      // block be worked out and tested.
      if (at < 0 || !FitsIn(keys.size(), static_cast<uint64_t>(at), hdr)) {
        why = "curve " + std::to_string(c) + " key block outside the key area";
        return false;
      }
      const uint64_t n = big ? ReadAt<uint16_t>(keys, static_cast<std::size_t>(at)) : keys[static_cast<std::size_t>(at)];
      if (n == 0) {
        why = "curve " + std::to_string(c) + " has no keys";
        return false;
      }
      const uint64_t stride = curve.channel() == 1 ? 8 : (curve.wide() ? 9 : 6);
      // A small block with 3 keys of 6 bytes needs 1 + 3 + 18 = 22 bytes.
      if (!FitsIn(keys.size(), static_cast<uint64_t>(at), hdr + n * hdr + n * stride)) {
        why = "curve " + std::to_string(c) + " keys reach past the end";
        return false;
      }
    }
  }
  return true;
}

bool AniClip::Prepare(std::span<BoneEntity> bones, int32_t curFrame) {
  if (!ok) return false;
  const auto bytes = Bytes();
  if (bytes.empty()) return false;
  const std::size_t tables = HeaderSize + 4u * boneCount + 12u * curveCount;
  // The spans are taken afresh on every call, and `entities` refers to the caller's array, so the
  // job is only meant to run within that call.
  job.ptr = bytes.subspan(HeaderSize, 4u * boneCount);
  job.curPtr = bytes.subspan(HeaderSize + 4u * boneCount, 12u * curveCount);
  job.keyPtr = bytes.subspan(tables);
  job.entities = bones;
  job.curFrame = curFrame;
  return true;
}

void AniClip::Sampling(std::span<BoneEntity> bones, int32_t curFrame) {
  if (!Prepare(bones, curFrame)) return;
  job.blend = false;
  job.bind = bind;
  job.map = {};
  job.bigBone = false;
  if (bind) {
    job.map = map;
    // More map bytes than entities means two bytes per entry: for 40 entities, 80 bytes are read
    // as 16-bit entries and 40 bytes as 8-bit ones.
    job.bigBone = bones.size() < map.size();
  }
  job.Execute();
}

// Needs poses already in `bones`, since each channel moves from the value there: weight 0 keeps a
// position and weight 1 takes the clip's.
void AniClip::Blend(std::span<BoneEntity> bones, int32_t curFrame, float weight) {
  if (!Prepare(bones, curFrame)) return;
  job.blend = true;
  job.weight = weight;
  job.Execute();
}

}  // namespace morvane::Animation
