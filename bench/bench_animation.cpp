// Baked animation hot paths against plain baselines in the same run:
// - BoneTBuffer::WriteShift2 filling all 384 rows of the bone texture (128 writes of 64 bones)
//   against a memcpy of the texture's 393,216 bytes;
// - BakedClip::Sampling of a 64-bone, 300-frame clip with channels of every form, every frame,
//   against a plain decoding loop over the same channel records without bounds checks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/content/TextAsset.h"
#include "engine/core/Object.h"
#include "resources/animation/BakedClip.h"
#include "resources/skinning/BoneTBuffer.h"
#include "tools/content/AnimationWriters.h"

namespace {

using morvane::Animation::BakedClip;
using morvane::Animation::BoneTBuffer;
using Runtime::Render::Shift;

// Each write takes 64 bones at 48 bytes apiece and covers 3 rows, so 128 writes make 384 rows and
// 128 * 64 * 48 = 393,216 bytes, the same amount the memcpy baseline moves.
void BM_WriteShift2(benchmark::State& state) {
  BoneTBuffer buffer;
  std::vector<Shift> bones(64);
  for (std::size_t i = 0; i < bones.size(); ++i)
    bones[i] = Shift{{float(i), 1, 2}, {0, 0, 0, 1}, {1, 1, 1}};
  for (auto _ : state) {
    // Every iteration starts from a reset buffer, so each one times the same 128 writes.
    buffer.Reset();
    for (int w = 0; w < 128; ++w) benchmark::DoNotOptimize(buffer.WriteShift2(bones));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 393216);
}

void BM_MemcpyBoneTexture(benchmark::State& state) {
  // Constructing both vectors writes to them, which keeps first-touch page costs out of the timed
  // loop.
  std::vector<uint8_t> src(393216, 7), dst(393216);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 393216);
}

constexpr int kBones = 64;
constexpr int kFrames = 300;

// Channel k of every bone takes form k % 5; keyed channels have 6 keys per part.
const std::vector<uint8_t>& ClipBytes() {
  // Built once, on the first call, so both sampling benchmarks decode identical bytes and the
  // building is not timed.
  static const std::vector<uint8_t> bytes = [] {
    std::vector<morvane::tools::BakedPartSpec> parts;
    // A part holds at most 256 frames, so a frame number within it fits one byte: 300 frames
    // become parts of 256 and 44.
    for (int first = 0; first < kFrames; first += 256) {
      morvane::tools::BakedPartSpec p;
      p.frameCount = static_cast<uint16_t>(std::min(256, kFrames - first));
      for (int b = 0; b < kBones; ++b) {
        morvane::tools::BakedBoneSpec bone;
        for (int k = 0; k < 10; ++k) {
          auto& c = bone[static_cast<std::size_t>(k)];
          c.form = k % 5;
          c.start = 0.1f * static_cast<float>(k);
          c.scale = 0.001f;
          // Forms 1 and 2 store one value per frame. Values stay below 60000 because form 1 is
          // read back as 16 bits.
          if (c.form == 1 || c.form == 2)
            for (int f = 0; f < p.frameCount; ++f) c.stream.push_back(static_cast<uint32_t>((f * 37 + b * 11 + k) % 60000));
          // The six keys span the whole part, at frames 0, 51, 102, 153, 204 and 255 for 256
          // frames, so sampling always lands on or between keys.
          if (c.form >= 3)
            for (int key = 0; key < 6; ++key)
              c.keys.emplace_back(static_cast<uint8_t>(key * (p.frameCount - 1) / 5), static_cast<uint32_t>(1000 * key + b));
        }
        p.bones.push_back(bone);
      }
      parts.push_back(p);
    }
    return morvane::tools::WriteBakedClip(0, kFrames, parts);
  }();
  return bytes;
}

void BM_BakedSampling(benchmark::State& state) {
  auto* asset = engine::Object::New<engine::TextAsset>();
  asset->setBytes(ClipBytes());
  BakedClip clip;
  clip.Initial(asset);
  // After an error the timed loop runs no iterations, and control still reaches the asset's
  // destruction below.
  if (!clip.ok) state.SkipWithError("clip refused");
  std::vector<Shift> pose(kBones);
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) clip.Sampling(pose, f);
    benchmark::DoNotOptimize(pose.data());
    benchmark::ClobberMemory();
  }
  engine::Object::DestroyImmediate(asset);
}

// The baseline: the same decoding straight from raw pointers, no checks.
template <class T>
T Raw(const uint8_t* p) {
  // Copying through memcpy allows unaligned reads, which the format needs: the clip's frame count
  // sits at byte 3.
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

// Samples a keyed channel at part-local frame cf. The block starts with its key count, which must
// be at least 1. Form 3 packs each key into 32 bits, frame in the top 8 and value in the low 24;
// form 4 stores all frame bytes first, then the 16-bit values.
float Keyed(const uint8_t* block, int form, int cf) {
  const int n = block[0];
  auto frameAt = [&](int i) { return form == 3 ? int(Raw<uint32_t>(block + 1 + 4 * i) >> 24) : int(block[1 + i]); };
  auto valueAt = [&](int i) {
    return form == 3 ? float(Raw<uint32_t>(block + 1 + 4 * i) & 0xFFFFFF) : float(Raw<uint16_t>(block + 1 + n + 2 * i));
  };
  if (n == 1) return valueAt(0);
  // Binary search for neighbouring keys around cf, with frames ascending. For keys 0, 51, 102,
  // 153, 204, 255 and cf = 60, mid goes 3, 1, 2 and stops at 51..102, giving a weight of 9/51.
  int lo = 0, hi = n, mid = 1, a = 0, b = 0;
  for (;;) {
    mid = (lo + hi) / 2;
    a = frameAt(mid - 1);
    b = frameAt(mid);
    if (cf < a) hi = mid;
    if (b < cf) lo = mid + 1;
    // Stopping at hi < 2 keeps mid at 1 or more, so frameAt(mid - 1) never reads before the first
    // key.
    if (hi < 2 || (a <= cf && cf <= b) || hi - lo < 1) break;
  }
  if (cf < a) return valueAt(0);
  if (cf > b) return valueAt(n - 1);
  const float va = valueAt(mid - 1);
  // Two keys on the same frame would otherwise divide by zero.
  if (a == b) return va;
  return va + float(cf - a) / float(b - a) * (valueAt(mid) - va);
}

void PlainSample(const uint8_t* clip, int frame, Shift* out) {
  // Rounds up to whole parts: (300 + 255) / 256 = 2. The table of 4-byte part sizes follows the
  // 5-byte header.
  const int parts = (Raw<uint16_t>(clip + 3) + 255) / 256;
  const uint8_t* part = clip + 5 + 4 * parts;
  // Skips the earlier parts by their sizes; frame 299 lands in part 1 with cf = 43.
  for (int i = 0; i < (frame >> 8); ++i) part += Raw<uint32_t>(clip + 5 + 4 * i);
  const int bones = Raw<uint16_t>(part);
  const int F = Raw<uint16_t>(part + 2);
  const uint8_t* p16 = part + Raw<int32_t>(part + 4);
  const uint8_t* p24 = part + Raw<int32_t>(part + 8);
  const uint8_t* keyed = part + Raw<int32_t>(part + 12);
  const int cf = frame & 255;
  for (int b = 0; b < bones; ++b) {
    float c[10];
    for (int k = 0; k < 10; ++k) {
      // Records are 12 bytes each, ten per bone, after the 16-byte part header.
      const uint8_t* v = part + 16 + (b * 10 + k) * 12;
      const int32_t tos = Raw<int32_t>(v);
      const int type = tos >> 24;
      // For types 1 and 2 this is a track index, multiplied by F values per track; for keyed types
      // it is a byte offset into the keyed area.
      const int os = tos & 0xFFFFFF;
      const float start = Raw<float>(v + 4), scale = Raw<float>(v + 8);
      float raw;
      if (type <= 0) {
        c[k] = start;
        continue;
      }
      if (type == 1) {
        raw = Raw<uint16_t>(p16 + 2 * (cf + os * F));
      } else if (type == 2) {
        const uint8_t* q = p24 + 3 * (cf + os * F);
        raw = float(q[0] | (q[1] << 8) | (q[2] << 16));
      } else {
        raw = Keyed(keyed + os, type == 3 ? 3 : 4, cf);
      }
      c[k] = scale * raw + start;
    }
    Shift& s = out[b];
    s.pos = {c[0], c[1], c[2]};
    s.scale = {c[3], c[4], c[5]};
    const float len = std::sqrt(c[6] * c[6] + c[7] * c[7] + c[8] * c[8] + c[9] * c[9]);
    // A zero-length quaternion leaves the previous rotation in out.
    if (len > 0) s.rot = {c[6] / len, c[7] / len, c[8] / len, c[9] / len};
  }
}

void BM_PlainSampling(benchmark::State& state) {
  const auto& bytes = ClipBytes();
  std::vector<Shift> pose(kBones);
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) PlainSample(bytes.data(), f, pose.data());
    benchmark::DoNotOptimize(pose.data());
    benchmark::ClobberMemory();
  }
}

// Both benchmarks of a pair need the same unit, because RunWithRatios divides the reported values
// without converting them.
BENCHMARK(BM_WriteShift2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyBoneTexture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BakedSampling)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSampling)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // These names must match the registered ones exactly; a pair with a name that is not found
  // prints no ratio.
  return morvane::bench::RunWithRatios(argc, argv,
                                       {{"BM_WriteShift2", "BM_MemcpyBoneTexture"}, {"BM_BakedSampling", "BM_PlainSampling"}});
}
