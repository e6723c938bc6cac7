/*
 * Checks baked clips once at load and then decodes single frames straight from the asset bytes.
 * Initial walks the part table and tests every channel's reads before it marks the clip ok.
 * Sampling and Blend both go through Run, which picks the part holding the frame and fills in that
 * part's job, and Execute decodes ten channels per bone. The job is shared state inside the clip,
 * so one clip must not be sampled from two threads at once.
 */
#include "resources/animation/BakedClip.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "resources/animation/ClipMath.h"

namespace morvane::Animation {
namespace {

using engine::Quaternion;
using engine::Vector3;

constexpr std::size_t kPartHeader = 16;
constexpr std::size_t kBoneChannels = 10;

// Keyed value at part frame cf: `frameAt(i)` and `valueAt(i)` read key i.
template <class FrameAt, class ValueAt>
float Keyed(int n, int32_t cf, FrameAt frameAt, ValueAt valueAt) {
  // A single key has no neighbour, and the search below would read key 1, so this case returns
  // early.
  if (n == 1) return valueAt(0);
  int lo = 0;
  int hi = n;
  int mid = 1;
  int32_t a = 0;
  int32_t b = 0;
  // Binary search for the neighbouring keys mid - 1 and mid that enclose cf. With keys at frames
  // 0, 10 and 20 and cf = 15, mid = 1 gives 0..10 and moves lo to 2, then mid = 2 gives 10..20 and
  // stops; u is then 0.5. While the loop runs hi is at least 2, so mid is at least 1 and mid - 1
  // is a valid key.
  for (;;) {
    mid = (lo + hi) / 2;
    a = frameAt(mid - 1);
    b = frameAt(mid);
    if (cf < a) hi = mid;
    if (b < cf) lo = mid + 1;
    if (hi < 2 || (a <= cf && cf <= b) || hi - lo < 1) break;
  }
  // Frames before the first key or after the last hold the end value instead of extrapolating.
  if (cf < a) return valueAt(0);
  if (cf > b) return valueAt(n - 1);
  const float va = valueAt(mid - 1);
  if (a == b) return va;  // two keys on one frame: no division by zero
  const float u = static_cast<float>(cf - a) / static_cast<float>(b - a);
  return va + u * (valueAt(mid) - va);
}

// Block layout is a count byte, then one 32-bit entry per key with the frame in the top byte and
// the value in the low 24 bits. A float holds every 24-bit integer exactly, so the cast loses
// nothing.
float Form3(std::span<const uint8_t> block, int32_t cf) {
  const int n = ReadAt<uint8_t>(block, 0);
  if (n == 0) throw ClipRangeError("keyed channel without keys");
  auto entry = [&](int i) { return ReadAt<uint32_t>(block, 1 + 4 * static_cast<std::size_t>(i)); };
  return Keyed(
      n, cf, [&](int i) { return static_cast<int32_t>(entry(i) >> 24); },
      [&](int i) { return static_cast<float>(entry(i) & 0xFFFFFF); });
}

// Block layout is a count byte n, then n frame bytes, then n 16-bit values. With n = 4 the values
// start at byte 5 and the block takes 1 + 3 * 4 = 13 bytes.
float Form4(std::span<const uint8_t> block, int32_t cf) {
  const int n = ReadAt<uint8_t>(block, 0);
  if (n == 0) throw ClipRangeError("keyed channel without keys");
  return Keyed(
      n, cf, [&](int i) { return static_cast<int32_t>(ReadAt<uint8_t>(block, 1 + static_cast<std::size_t>(i))); },
      [&](int i) {
        return static_cast<float>(ReadAt<uint16_t>(block, 1 + static_cast<std::size_t>(n) + 2 * static_cast<std::size_t>(i)));
      });
}

// The bytes a channel reads, checked against the part; false when they do not fit.
bool ChannelFits(std::span<const uint8_t> part, const ClipPartJob& p, const VData& v) {
  const int type = v.type();
  const uint64_t os = static_cast<uint64_t>(v.os());
  const uint64_t f = p.frameCount;
  // The form byte is signed, so negative forms count as constants like 0, and forms above 4 are
  // read as form 4. Channel makes the same choices; the two must change together or the check no
  // longer covers the reads.
  switch (type <= 0 ? 0 : std::min(type, 4)) {
    case 0: return true;
    // The slot must fit for all its frames, not just one: slot 2 with 256 frames needs (512 + 256)
    // * 2 = 1536 bytes from ptr16.
    case 1: return FitsIn(part.size(), p.ptr16, (os * f + f) * 2);
    case 2: return FitsIn(part.size(), p.ptr24, (os * f + f) * 3);
    default: {
      if (p.cs24 < 0) return false;
      const uint64_t at = static_cast<uint64_t>(p.cs24) + os;
      if (!FitsIn(part.size(), at, 1)) return false;
      // The count byte is itself bounds-checked above before it is used to size the rest of the
      // block.
      const uint64_t n = part[static_cast<std::size_t>(at)];
      if (n == 0) return false;
      return FitsIn(part.size(), at, type == 3 ? 1 + 4 * n : 1 + 3 * n);
    }
  }
}

}  // namespace

float ClipPartJob::SampleA(std::span<const uint8_t> block, int32_t frame) { return Form3(block, frame); }
float ClipPartJob::SampleB(std::span<const uint8_t> block, int32_t frame) { return Form4(block, frame); }

float ClipPartJob::Channel(std::span<const uint8_t> part, const VData& v) const {
  const int type = v.type();
  const std::size_t os = static_cast<std::size_t>(v.os());
  const std::size_t f = frameCount;
  const std::size_t cf = static_cast<std::size_t>(curFrame);
  float raw;
  if (type <= 0) return v.start;
  if (type == 1) {
    // A slot stores its frames back to back, so frame 10 of slot 2 in a 256-frame part is value
    // 522, at byte 1044 of the stream.
    raw = ReadAt<uint16_t>(part, ptr16 + 2 * (cf + os * f));
  } else if (type == 2) {
    raw = static_cast<float>(ReadU24(part, ptr24 + 3 * (cf + os * f)));
  } else {
    const auto block = part.subspan(static_cast<std::size_t>(cs24) + os);
    raw = type == 3 ? Form3(block, curFrame) : Form4(block, curFrame);
  }
  return v.scale * raw + v.start;
}

bool ClipPartJob::Execute(std::span<const uint8_t> part) {
  // Bones beyond the target array are dropped rather than written past its end; the return value
  // reports it.
  const std::size_t n = std::min<std::size_t>(boneCount, entities.size());
  const float t = std::clamp(weight, 0.0f, 1.0f);
  for (std::size_t i = 0; i < n; ++i) {
    float c[kBoneChannels];
    for (std::size_t k = 0; k < kBoneChannels; ++k)
      c[k] = Channel(part, ReadAt<VData>(part, kPartHeader + (i * kBoneChannels + k) * sizeof(VData)));
    Shift& s = entities[i];
    // Channels are stored as position, scale, rotation, which differs from the position, rotation,
    // scale order of the JSON form.
    const Vector3 pos(c[0], c[1], c[2]);
    const Vector3 scale(c[3], c[4], c[5]);
    Quaternion rot(c[6], c[7], c[8], c[9]);
    if (!blend) {
      s.pos = pos;
      s.scale = scale;
      if (NormalizeInPlace(rot)) s.rot = rot;  // a zero rotation leaves the bone's as it was
      continue;
    }
    s.pos = Vector3(s.pos.x + (pos.x - s.pos.x) * t, s.pos.y + (pos.y - s.pos.y) * t, s.pos.z + (pos.z - s.pos.z) * t);
    s.scale = Vector3(s.scale.x + (scale.x - s.scale.x) * t, s.scale.y + (scale.y - s.scale.y) * t,
                      s.scale.z + (scale.z - s.scale.z) * t);
    // Normalised linear interpolation along the shorter arc.
    if (Dot(s.rot, rot) < 0.0f) rot = {-rot.x, -rot.y, -rot.z, -rot.w};
    Quaternion r{s.rot.x + (rot.x - s.rot.x) * t, s.rot.y + (rot.y - s.rot.y) * t, s.rot.z + (rot.z - s.rot.z) * t,
                 s.rot.w + (rot.w - s.rot.w) * t};
    // If the blend cancels out to a zero quaternion it cannot be normalised, and the bone keeps
    // its previous rotation.
    if (NormalizeInPlace(r)) s.rot = r;
  }
  return n == boneCount;
}

void BakedClip::Initial(engine::TextAsset* tar) {
  Bind(tar);
  // State is reset before any check, so a failed reload cannot leave the parts of an earlier asset
  // usable.
  ok = false;
  parts.clear();
  const auto bytes = natPtr;
  if (bytes.empty() || bytes[0] != 1) {
    engine::Log::Error("资源类型不匹配");
    return;
  }
  auto refuse = [&](const std::string& why) {
    parts.clear();
    engine::Log::Error("baked clip '" + name + "' refused: " + why);
  };
  if (bytes.size() < 5) return refuse("header cut short");
  const uint16_t st = ReadAt<uint16_t>(bytes, 1);
  const uint16_t frames = ReadAt<uint16_t>(bytes, 3);
  if (frames == 0) return refuse("no frames");
  // Rounds up to whole parts: 600 frames give 855 / 256 = 3 parts, and the last must hold 600 -
  // 512 = 88 frames. Run relies on this split to find a frame by shifting.
  const std::size_t count = (frames + 255u) / 256u;
  if (!FitsIn(bytes.size(), 5, 4ull * count)) return refuse("part size table cut short");
  uint64_t at = 5 + 4ull * count;
  for (std::size_t i = 0; i < count; ++i) {
    const uint32_t size = ReadAt<uint32_t>(bytes, 5 + 4 * i);
    if (!FitsIn(bytes.size(), at, size)) return refuse("part " + std::to_string(i) + " reaches past the end");
    const auto part = bytes.subspan(static_cast<std::size_t>(at), size);
    if (part.size() < kPartHeader) return refuse("part " + std::to_string(i) + " header cut short");
    ClipPartJob p;
    p.ptr = static_cast<std::size_t>(at);
    p.size = size;
    p.boneCount = ReadAt<uint16_t>(part, 0);
    p.frameCount = ReadAt<uint16_t>(part, 2);
    const int32_t o16 = ReadAt<int32_t>(part, 4);
    const int32_t o24 = ReadAt<int32_t>(part, 8);
    p.cs24 = ReadAt<int32_t>(part, 12);
    const uint16_t want = i + 1 < count ? 256 : static_cast<uint16_t>(frames - 256 * (count - 1));
    if (p.frameCount != want) return refuse("part " + std::to_string(i) + " holds the wrong number of frames");
    if (!FitsIn(part.size(), kPartHeader, 120ull * p.boneCount))
      return refuse("part " + std::to_string(i) + " channel table cut short");
    // A negative offset becomes the part's end, where no byte is left, so ChannelFits rejects any
    // channel that uses that stream while clips without such channels still load.
    p.ptr16 = o16 < 0 ? part.size() : static_cast<std::size_t>(o16);
    p.ptr24 = o24 < 0 ? part.size() : static_cast<std::size_t>(o24);
    for (std::size_t k = 0; k < p.boneCount * kBoneChannels; ++k) {
      const VData v = ReadAt<VData>(part, kPartHeader + k * sizeof(VData));
      if (!ChannelFits(part, p, v))
        return refuse("part " + std::to_string(i) + " channel " + std::to_string(k) + " reads past its part");
    }
    parts.push_back(p);
    at += size;
  }
  state = st;
  frameCount = frames;
  // Thirty frames make one second, so 600 frames last 20 seconds.
  Length = static_cast<float>(frames) / 30.0f;
  ok = true;
}

void BakedClip::Run(std::span<Shift> shifts, int32_t curFrame, bool blend, float weight) {
  if (!ok) return;
  const auto bytes = Bytes();
  if (bytes.empty()) return;
  // Out-of-range frames are clamped to the first or last one, which keeps the part index valid.
  // Frame 599 goes to part 599 >> 8 = 2, local frame 599 & 255 = 87.
  const int32_t f = curFrame < 0 ? 0 : (curFrame >= frameCount ? frameCount - 1 : curFrame);
  ClipPartJob& p = parts[static_cast<std::size_t>(f >> 8)];
  p.curFrame = f & 255;
  p.entities = shifts;
  p.blend = blend;
  p.weight = weight;
  // The flag limits this message to once per clip object, as the mismatch would otherwise be
  // logged on every sampled frame.
  if (!p.Execute(bytes.subspan(p.ptr, p.size)) && !overflowLogged_) {
    overflowLogged_ = true;
    engine::Log::Error("baked clip '" + name + "' has more bones than the pose it writes");
  }
}

void BakedClip::Sampling(std::span<Shift> shifts, int32_t curFrame) { Run(shifts, curFrame, false, 0.0f); }

void BakedClip::Blend(std::span<Shift> shifts, int32_t curFrame, float weight) { Run(shifts, curFrame, true, weight); }

}  // namespace morvane::Animation
