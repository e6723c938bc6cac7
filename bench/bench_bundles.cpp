// Loads 1,000 bundles of 64 KiB, in dependency chains three deep, through the bundle manager from
// the download folder (frames stepped until every load has answered) and releases them; beside
// it, reads the same files with plain open/read/close in the same run. Prints the time per
// bundle of each and the ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "assets/bundles/ABManager.h"
#include "assets/version/AssetsVersionControl.h"
#include "engine/content/AssetBundle.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "framework/core/MacroDefinition.h"
#include "framework/data/ManifestReader.h"
#include "framework/settings/LocalSetting.h"
#include "tests/support/TempDir.h"
#include "tools/content/ContentWriters.h"

namespace {

constexpr int kBundles = 1000;
constexpr std::size_t kSize = 64 * 1024;

struct Data {
  morvane::test::TempDir root;
  std::vector<std::string> keys;
  std::vector<std::string> tops;   // the first bundle of each chain
  std::vector<std::string> files;  // every bundle file
};

std::unique_ptr<Data> g_data;

Data& D() {
  if (!g_data) g_data = [] {
    auto data = std::make_unique<Data>();
    LocalSetting::Reset();
    MacroDefinition::Reset();
    LocalSetting::persistentDataPath = (data->root.path() / "persistent").string();
    LocalSetting::streamPath = (data->root.path() / "streaming").string();
    std::filesystem::create_directories(LocalSetting::streamPath);
    std::ofstream(LocalSetting::streamPath + "/BaseSetting.ini") << "[Option]\nnet=bench\n";
    LocalSetting::Initial();
    LocalSetting::IsChannel = true;  // no bundle-use record: measure the loads

    morvane::tools::ContentFolder content;
    std::string payload(kSize, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 131 + 7);
    for (int i = 0; i < kBundles; ++i) data->keys.push_back("bench/b" + std::to_string(i));
    for (int i = 0; i < kBundles; ++i) {
      morvane::tools::BundleWriter w;
      w.AddBytes("assets/bench/" + std::to_string(i) + ".bytes",
                 std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
      // Chains a -> b -> c: the first of each three needs the second, which needs the third.
      std::vector<std::string> deps;
      if (i % 3 != 2 && i + 1 < kBundles) deps.push_back(data->keys[static_cast<std::size_t>(i + 1)]);
      if (i % 3 == 0) data->tops.push_back(data->keys[static_cast<std::size_t>(i)]);
      content.AddBundle(data->keys[static_cast<std::size_t>(i)], w, deps);
    }
    for (const auto& k : data->keys) {
      content.WriteFile(k, LocalSetting::AssetsPath);
      data->files.push_back(LocalSetting::AssetsPath + "/" + content.RelativePath(k));
    }
    const std::string list = content.List().Text();
    AssetsVersionControl::LoadNetVersion(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(list.data()), list.size()));
    auto manifest = std::make_shared<morvane::Framework::ManifestReader>();
    const auto bytes = content.Manifest();
    manifest->LoadFromData(bytes);
    ABManager::manifest = manifest;
    return data;
  }();
  return *g_data;
}

void BM_ABManagerLoadRelease(benchmark::State& state) {
  Data& d = D();
  for (auto _ : state) {
    int answered = 0;
    int failed = 0;
    for (const auto& top : d.tops) {
      ABManager::LoadMultiAsync(top, [&](engine::AssetBundle* b, const std::string&) {
        ++answered;
        if (!b) ++failed;
      });
    }
    for (int f = 0; f < 100 && answered < static_cast<int>(d.tops.size()); ++f) engine::Player::Frame();
    if (answered != static_cast<int>(d.tops.size()) || failed != 0 || ABManager::allAB.size() != kBundles) {
      state.SkipWithError("not every bundle loaded");
      return;
    }
    for (const auto& top : d.tops) ABManager::Unload(top, true);
    engine::Player::Frame();  // the unloaded bundle objects go at the end of the frame
    if (!ABManager::allAB.empty()) {
      state.SkipWithError("not every bundle released");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kBundles);
}

void BM_PlainRead(benchmark::State& state) {
  Data& d = D();
  std::vector<char> buffer(kSize * 2);
  for (auto _ : state) {
    std::size_t total = 0;
    for (const auto& file : d.files) {
      int fd = open(file.c_str(), O_RDONLY);
      if (fd < 0) {
        state.SkipWithError("cannot open a bundle file");
        return;
      }
      struct stat st{};
      fstat(fd, &st);
      std::vector<char> bytes(static_cast<std::size_t>(st.st_size));
      ssize_t n = read(fd, bytes.data(), bytes.size());
      close(fd);
      if (n > 0) total += static_cast<std::size_t>(n);
      benchmark::DoNotOptimize(bytes.data());
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kBundles);
}

// The same reads, each file's bytes kept until every file is read, as loaded bundles keep
// theirs: the floor of any manager that holds what it loads (the bytes go to cold memory, not
// to one buffer that stays in the cache).
void BM_PlainReadHeld(benchmark::State& state) {
  Data& d = D();
  std::vector<std::unique_ptr<char[]>> held(d.files.size());
  for (auto _ : state) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < d.files.size(); ++i) {
      int fd = open(d.files[i].c_str(), O_RDONLY);
      if (fd < 0) {
        state.SkipWithError("cannot open a bundle file");
        return;
      }
      struct stat st{};
      fstat(fd, &st);
      held[i].reset(new char[static_cast<std::size_t>(st.st_size)]);
      ssize_t n = read(fd, held[i].get(), static_cast<std::size_t>(st.st_size));
      close(fd);
      if (n > 0) total += static_cast<std::size_t>(n);
    }
    benchmark::DoNotOptimize(total);
    for (auto& h : held) h.reset();
  }
  state.SetItemsProcessed(state.iterations() * kBundles);
}

BENCHMARK(BM_ABManagerLoadRelease)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_PlainReadHeld)->Unit(benchmark::kMillisecond)->MinTime(0.5);

class Capture : public morvane::bench::ConsoleReporterPlainWhenRedirected {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (!(r.run_type == Run::RT_Iteration || median) || r.real_accumulated_time <= 0 || r.iterations == 0) continue;
      if (!median && medians.count(r.run_name.function_name)) continue;
      if (median) medians.insert(r.run_name.function_name);
      perBundle[r.run_name.function_name] = r.real_accumulated_time / static_cast<double>(r.iterations) / kBundles;
    }
  }
  std::map<std::string, double> perBundle;
  std::set<std::string> medians;
};

// The heap the manager holds for every loaded bundle beyond the bundle's file size, measured
// with all bundles loaded at once (heap in use before and after, as the allocator counts it).
void PrintMemoryPerBundle() {
  Data& d = D();
  std::size_t fileBytes = 0;
  for (const auto& file : d.files) {
    std::error_code ec;
    fileBytes += static_cast<std::size_t>(std::filesystem::file_size(file, ec));
  }
  auto heap = [] {
    const auto m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
  };
  const double before = heap();
  int answered = 0;
  for (const auto& top : d.tops)
    ABManager::LoadMultiAsync(top, [&](engine::AssetBundle*, const std::string&) { ++answered; });
  for (int f = 0; f < 100 && answered < static_cast<int>(d.tops.size()); ++f) engine::Player::Frame();
  const double held = heap() - before;
  const bool all = ABManager::allAB.size() == kBundles;
  for (const auto& top : d.tops) ABManager::Unload(top, true);
  engine::Player::Frame();
  if (!all) return;
  const double file = static_cast<double>(fileBytes) / kBundles;
  std::printf(
      "memory per loaded bundle: %.0f bytes of heap for a %.0f-byte file, %.0f bytes beyond its size\n",
      held / kBundles, file, held / kBundles - file);
}

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetEcho(false);
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  // Five interleaved runs of each, compared by their medians, unless the command line asks
  // otherwise: a busy machine slows both alike.
  bool repetitions = false;
  for (int i = 1; i < argc; ++i) repetitions |= std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
  std::string reps = "--benchmark_repetitions=5";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  if (!repetitions) args.insert(args.begin() + 1, {reps.data(), aggregates.data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  Capture reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double manager = reporter.perBundle["BM_ABManagerLoadRelease"];
  const double plain = reporter.perBundle["BM_PlainRead"];
  if (manager > 0 && plain > 0)
    std::printf(
        "bundle manager %.1f us per bundle (load and release, chains of 3) beside plain read() %.1f us: ratio %.2f, "
        "goal 1.50 or less\n",
        manager * 1e6, plain * 1e6, manager / plain);
  const double held = reporter.perBundle["BM_PlainReadHeld"];
  if (held > 0 && plain > 0)
    std::printf("plain read() keeping every file's bytes until all are read: %.1f us per bundle, %.2f times plain read()\n",
                held * 1e6, held / plain);
  if (manager > 0 && plain > 0) morvane::bench::PrintRatio("bundle manager load+release / plain read()", manager / plain);
  PrintMemoryPerBundle();
  ABManager::Reset();
  engine::AssetBundle::Reset();
  engine::Player::Reset();
  g_data.reset();
  benchmark::Shutdown();
  return 0;
}
