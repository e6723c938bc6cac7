// Reading a 64 MiB blob of mixed records and record runs with ByteFixStream, against a plain
// memcpy of the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "bench/BenchRatio.h"
#include "framework/data/ByteFixStream.h"
#include "framework/data/records/PrefabRecords.h"
#include "framework/data/records/ZRender.h"
#include "tools/content/BinaryWriter.h"

namespace {

using morvane::Data::Extension::ByteFixStream;
using morvane::Data::Extension::RecordArray;

// Chunks of: kind byte, a short name, int32 count, a TransData header record, then a run of
// count records of the kind's type.
const std::vector<uint8_t>& Blob() {
  static const std::vector<uint8_t> blob = [] {
    morvane::tools::BinaryWriter w;
    std::mt19937 rng(7);
    std::vector<uint8_t> filler(256 * 1024);
    for (auto& b : filler) b = static_cast<uint8_t>(rng());
    constexpr std::size_t kTarget = 64u << 20;
    while (w.size() < kTarget) {
      const uint8_t kind = static_cast<uint8_t>(rng() % 3);
      const int32_t count = 16 + static_cast<int32_t>(rng() % 1024);
      const std::size_t size = kind == 0 ? sizeof(ZRender::MRenderInfo) : kind == 1 ? sizeof(ZRender::EntityInfo) : 2;
      w.Byte(kind).ShortString("chunk").Int32(count);
      w.Bytes(std::span(filler).first(sizeof(TransData)));
      w.Bytes(std::span(filler).subspan(rng() % 1024, count * size));
    }
    return w.Take();
  }();
  return blob;
}

std::size_t RecordSize(uint8_t kind) {
  return kind == 0 ? sizeof(ZRender::MRenderInfo) : kind == 1 ? sizeof(ZRender::EntityInfo) : 2;
}

void BM_Memcpy(benchmark::State& state) {
  const auto& blob = Blob();
  std::vector<uint8_t> out(blob.size());
  for (auto _ : state) {
    std::memcpy(out.data(), blob.data(), blob.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blob.size()));
}

// The way blob readers use it: every run becomes a new array that the reader keeps.
void BM_ReadArray(benchmark::State& state) {
  const auto& blob = Blob();
  for (auto _ : state) {
    std::vector<RecordArray<ZRender::MRenderInfo>> mr;
    std::vector<RecordArray<ZRender::EntityInfo>> ei;
    std::vector<RecordArray<uint16_t>> ids;
    ByteFixStream s{blob, 0};
    while (s.Remaining() > 0) {
      const uint8_t kind = s.ReadByte();
      benchmark::DoNotOptimize(s.ReadShortString());
      const int32_t count = s.ReadInt32();
      benchmark::DoNotOptimize(s.Read<TransData>());
      if (kind == 0) {
        mr.push_back(s.ReadArray<ZRender::MRenderInfo>(count));
      } else if (kind == 1) {
        ei.push_back(s.ReadArray<ZRender::EntityInfo>(count));
      } else {
        ids.push_back(s.ReadArray<uint16_t>(count));
      }
    }
    benchmark::DoNotOptimize(mr.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blob.size()));
}

// The same walk into storage the caller already has: the stream's own cost over memcpy.
void BM_ReadInto(benchmark::State& state) {
  const auto& blob = Blob();
  std::vector<uint8_t> out(blob.size() + (blob.size() / 16) * 8);
  for (auto _ : state) {
    ByteFixStream s{blob, 0};
    std::size_t at = 0;
    while (s.Remaining() > 0) {
      const uint8_t kind = s.ReadByte();
      const auto name = s.ReadShortString();
      benchmark::DoNotOptimize(name);
      const int32_t count = s.ReadInt32();
      const TransData t = s.Read<TransData>();
      std::memcpy(out.data() + at, &t, sizeof t);
      at = (at + sizeof t + 7) & ~std::size_t{7};  // keep the typed destinations aligned
      const std::size_t bytes = static_cast<std::size_t>(count) * RecordSize(kind);
      if (kind == 0) {
        s.ReadInto(std::span(reinterpret_cast<ZRender::MRenderInfo*>(out.data() + at), count));
      } else if (kind == 1) {
        s.ReadInto(std::span(reinterpret_cast<ZRender::EntityInfo*>(out.data() + at), count));
      } else {
        s.ReadInto(std::span(reinterpret_cast<uint16_t*>(out.data() + at), count));
      }
      at = (at + bytes + 7) & ~std::size_t{7};
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blob.size()));
}

// A second baseline: each run copied into a fresh allocation of its own, as any reader that hands
// out new arrays must do.
void BM_MallocCopy(benchmark::State& state) {
  const auto& blob = Blob();
  for (auto _ : state) {
    std::vector<void*> keep;
    ByteFixStream s{blob, 0};
    while (s.Remaining() > 0) {
      const uint8_t kind = s.ReadByte();
      benchmark::DoNotOptimize(s.ReadShortString());
      const int32_t count = s.ReadInt32();
      benchmark::DoNotOptimize(s.Read<TransData>());
      const std::size_t bytes = static_cast<std::size_t>(count) * RecordSize(kind);
      void* p = std::malloc(bytes);
      std::memcpy(p, blob.data() + s.pos, bytes);
      s.pos += static_cast<int32_t>(bytes);
      keep.push_back(p);
    }
    for (void* p : keep) std::free(p);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blob.size()));
}
BENCHMARK(BM_MallocCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadInto)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return morvane::bench::RunWithRatios(argc, argv, {{"BM_ReadArray", "BM_Memcpy"}, {"BM_ReadInto", "BM_Memcpy"}, {"BM_ReadArray", "BM_MallocCopy"}});
}
