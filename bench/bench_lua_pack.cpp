// Loading a Lua pack through LuaBundle against raw LZ4 block decoding of the same blocks.
// The pack: about 20 MiB of 2,000 LZ4-compressed chunks. Goal: LuaBundle at 90% or more of the
// raw decoding rate.
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "startup/lua/LuaBundle.h"
#include "tools/content/LuaPackWriter.h"

namespace {

constexpr int kChunks = 2000;
constexpr size_t kPackBytes = 20u << 20;

struct Fixture {
  std::string pack;
  std::vector<std::string> blocks;  // the same LZ4 blocks, for the baseline
  std::vector<int> sizes;           // their decoded sizes
  size_t decodedBytes = 0;
};

// Lua-looking text with enough variety that it compresses about as script text does.
std::string ScriptText(std::mt19937& rng, size_t bytes) {
  static const char* words[] = {"local", "function", "return", "end", "if", "then", "else", "self", "nil",
                                "true", "for", "in", "pairs", "ipairs", "require", "table.insert"};
  std::string s;
  while (s.size() < bytes) {
    s += words[rng() % 16];
    s += " v";
    s += std::to_string(rng() % 5000);
    s += (rng() % 4 == 0) ? " = " + std::to_string(rng()) + "\n" : "(";
    if (rng() % 3 == 0) s += "'" + std::to_string(rng() % 100000) + "')\n";
  }
  return s;
}

const Fixture& Data() {
  static Fixture f = [] {
    Fixture fx;
    std::mt19937 rng(7);
    // Size the chunks from one sample so the whole pack comes to about kPackBytes.
    std::string sample = ScriptText(rng, 64 << 10);
    std::vector<char> tmp(static_cast<size_t>(LZ4_compressBound(static_cast<int>(sample.size()))));
    int packed = LZ4_compress_default(sample.data(), tmp.data(), static_cast<int>(sample.size()),
                                      static_cast<int>(tmp.size()));
    double ratio = static_cast<double>(sample.size()) / packed;
    size_t chunkBytes = static_cast<size_t>(static_cast<double>(kPackBytes) / kChunks * ratio);

    std::vector<morvane::tools::LuaPackEntry> entries;
    for (int i = 0; i < kChunks; ++i)
      entries.push_back({"module/" + std::to_string(i), ScriptText(rng, chunkBytes), true});
    fx.pack = morvane::tools::WriteLuaPack(entries);
    for (const auto& e : entries) {
      std::vector<char> block(static_cast<size_t>(LZ4_compressBound(static_cast<int>(e.chunk.size()))));
      int len = LZ4_compress_default(e.chunk.data(), block.data(), static_cast<int>(e.chunk.size()),
                                     static_cast<int>(block.size()));
      fx.blocks.emplace_back(block.data(), static_cast<size_t>(len));
      fx.sizes.push_back(static_cast<int>(e.chunk.size()));
      fx.decodedBytes += e.chunk.size();
    }
    return fx;
  }();
  return f;
}

void BM_LuaBundleAddCode(benchmark::State& state) {
  const Fixture& f = Data();
  for (auto _ : state) {
    LuaBundle bundle;
    bundle.AddCode("abb0", f.pack);
    benchmark::DoNotOptimize(bundle.codes.front().dics.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.decodedBytes));
  state.counters["pack_MiB"] = static_cast<double>(f.pack.size()) / (1 << 20);
}

void BM_RawLz4Decompress(benchmark::State& state) {
  const Fixture& f = Data();
  std::vector<std::vector<char>> out;
  for (int size : f.sizes) out.emplace_back(static_cast<size_t>(size));
  for (auto _ : state) {
    for (size_t i = 0; i < f.blocks.size(); ++i) {
      int n = LZ4_decompress_safe(f.blocks[i].data(), out[i].data(), static_cast<int>(f.blocks[i].size()), f.sizes[i]);
      benchmark::DoNotOptimize(n);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.decodedBytes));
}

BENCHMARK(BM_LuaBundleAddCode)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RawLz4Decompress)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

class Capture : public morvane::bench::ConsoleReporterPlainWhenRedirected {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // One figure per benchmark: the median when repeated, else the single run.
    for (const auto& r : runs) {
      bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (!(r.run_type == Run::RT_Iteration || median) || r.real_accumulated_time <= 0) continue;
      if (!median && medians.count(r.run_name.function_name)) continue;
      if (median) medians.insert(r.run_name.function_name);
      double seconds = r.real_accumulated_time / static_cast<double>(r.iterations);
      rates[r.run_name.function_name] = static_cast<double>(Data().decodedBytes) / seconds;
    }
  }
  std::map<std::string, double> rates;
  std::set<std::string> medians;
};

}  // namespace

int main(int argc, char** argv) {
  // The baseline decodes into buffers it touched before; keep the heap from handing freed chunk
  // memory back to the kernel between iterations, so both sides write to memory already mapped
  // and the figure measures the reader, not the kernel's page zeroing.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  // Interleave the repetitions of both sides so a busy machine slows them alike.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  Capture reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double bundle = reporter.rates["BM_LuaBundleAddCode"];
  double raw = reporter.rates["BM_RawLz4Decompress"];
  if (bundle > 0 && raw > 0)
    std::printf("LuaBundle %.0f MiB/s beside raw LZ4 %.0f MiB/s (%zu chunks, %.1f MiB pack): ratio %.2f, goal 0.90\n",
                bundle / (1 << 20), raw / (1 << 20), Data().sizes.size(), Data().pack.size() / double(1 << 20),
                bundle / raw);
  // The same as a time ratio: the pack reader's time over raw LZ4's for the same bytes.
  if (bundle > 0 && raw > 0) morvane::bench::PrintRatio("LuaBundle AddCode / raw LZ4 decompress", raw / bundle);
  benchmark::Shutdown();
  return 0;
}
