// The integrity check over a list of 20,000 entries with half of the files present, beside a
// plain single-threaded loop that tests the same files with stat(2) in the same run. The check
// runs its four workers on the thread pool, then the clean-up of unlisted bundles on their
// folder listings; the file facade's existence cache is emptied before every pass, so both sides
// go to the disk for every file. Each pass also reports the CPU time of the whole process.
#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "assets/steps/AssetsChecker2.h"
#include "bench/BenchRatio.h"
#include "framework/ini/FastIni.h"
#include "framework/io/FileEx.h"
#include "framework/settings/LocalSetting.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using morvane::VirtualSystem::FileEx;

namespace {

constexpr int kSections = 40;
constexpr int kPerSection = 500;

struct Fixture {
  morvane::test::TempDir dir;
  std::shared_ptr<morvane::Framework::FastIni> table = std::make_shared<morvane::Framework::FastIni>();
  std::vector<std::string> paths;  // every entry's file, as the baseline tests it
  int present = 0;

  Fixture() {
    std::string list;
    for (int s = 0; s < kSections; ++s) {
      const std::string section = "sec" + std::to_string(s);
      list += "[" + section + "]\n";
      fs::create_directories(dir.path() / section);
      for (int e = 0; e < kPerSection; ++e) {
        const std::string real = "file" + std::to_string(e) + "_" + std::to_string(s * 7919 + e);
        list += "k" + std::to_string(e) + "=" + real + ",1024\n";
        const fs::path file = dir.path() / section / (real + ".ab");
        paths.push_back(file.string());
        if ((s * kPerSection + e) % 2 == 0) {
          std::ofstream(file) << std::string(1024, 'x');  // whole: the listed size
          ++present;
        }
      }
    }
    table->LoadData(list);
  }
};

// The CPU time of the whole process (every worker), in milliseconds.
double ProcessCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

Fixture& Data() {
  static Fixture f;
  return f;
}

// One pass of the check per iteration; `stale` bundles the list does not name are put into two
// of the forty folders before each pass (untimed), for the clean-up to find and delete.
void RunCheck(benchmark::State& state, int stale) {
  auto& f = Data();
  LocalSetting::ABSuffix = ".ab";
  int64_t missing = 0;
  double cpu = 0;
  std::shared_ptr<AssetsChecker2> last;  // the results live on past the check, as the step keeps them
  for (auto _ : state) {
    state.PauseTiming();
    last.reset();
    for (int i = 0; i < stale; ++i)
      std::ofstream(f.dir.path() / ("sec" + std::to_string(i % 2)) / ("stale" + std::to_string(i) + ".ab")) << "x";
    FileEx::Reset();
    FileEx::RootFolder = f.dir.str();
    auto checker = std::make_shared<AssetsChecker2>();
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    state.ResumeTiming();
    const double start = ProcessCpuMs();
    checker->CheckTable(f.table, nullptr, [&] {
      std::lock_guard lock(m);
      done = true;
      cv.notify_all();
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
    cpu += ProcessCpuMs() - start;
    missing = static_cast<int64_t>(checker->assets[0].size());
    last = std::move(checker);
  }
  // The CPU of every thread per pass: what the workers spend beside the wall time.
  state.counters["process_cpu_ms"] = cpu / static_cast<double>(state.iterations());
  if (missing != static_cast<int64_t>(f.paths.size()) - f.present) {
    std::fprintf(stderr, "missing %lld of %zu, present %d\n", static_cast<long long>(missing), f.paths.size(),
                 f.present);
    state.SkipWithError("wrong count of missing files");
  }
  for (int i = 0; i < stale; ++i) {
    if (fs::exists(f.dir.path() / ("sec" + std::to_string(i % 2)) / ("stale" + std::to_string(i) + ".ab")))
      state.SkipWithError("a stale bundle was left");
  }
}

void BM_IntegrityCheck(benchmark::State& state) { RunCheck(state, 0); }

// The same with 50 stale bundles to delete: the clean-up then judges them against the list.
void BM_IntegrityCheckStale(benchmark::State& state) { RunCheck(state, 50); }

void BM_PlainStatLoop(benchmark::State& state) {
  auto& f = Data();
  int present = 0;
  for (auto _ : state) {
    present = 0;
    struct stat st {};
    for (const auto& p : f.paths) present += ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    benchmark::DoNotOptimize(present);
  }
  if (present != f.present) state.SkipWithError("wrong count of present files");
}

// The clean-up of bundles the list no longer names, alone, as a walk of its own over the whole
// asset folder (the check's own clean-up reads only the folders its workers did not).
void BM_ClearFileOnly(benchmark::State& state) {
  auto& f = Data();
  for (auto _ : state) {
    state.PauseTiming();
    FileEx::Reset();
    FileEx::RootFolder = f.dir.str();
    state.ResumeTiming();
    FileEx::ClearFile(*f.table);
  }
}

BENCHMARK(BM_IntegrityCheck)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IntegrityCheckStale)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClearFileOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainStatLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  Data();
  const int rc = morvane::bench::RunWithRatios(argc, argv,
                                               {{"BM_IntegrityCheck/real_time", "BM_PlainStatLoop/real_time"},
                                                {"BM_IntegrityCheckStale/real_time", "BM_PlainStatLoop/real_time"},
                                                {"BM_ClearFileOnly/real_time", "BM_PlainStatLoop/real_time"}});
  std::printf("goal: BM_IntegrityCheck / BM_PlainStatLoop at most 0.60 (four workers; the stat loop runs on one)\n");
  return rc;
}
