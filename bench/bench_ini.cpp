// Loading a 200,000-line net assets list with FastIni and with INIReader, against inih parsing
// the same text in the same run.
#include <benchmark/benchmark.h>
#include <ini.h>

#include <random>

#include "bench/BenchRatio.h"
#include "framework/ini/FastIni.h"
#include "framework/ini/INIReader.h"
#include "tools/content/IniWriter.h"

namespace {

// Folder sections of a few thousand entries each: key = realName "," size ["," offset].
const std::string& AssetList() {
  // Built on the first call and then shared by all three benchmarks. The fixed seed and plain
  // remainders of mt19937, whose sequence the standard fixes, give the same text on every run.
  static const std::string text = [] {
    morvane::tools::IniWriter w;
    std::mt19937 rng(11);
    const char* hex = "0123456789abcdef";
    int lines = 0, section = 0;
    while (lines < 200000) {
      // Between 500 and 4,499 entries; the section that reaches 200,000 lines is cut short by the
      // inner loop's own test.
      const int entries = 500 + static_cast<int>(rng() % 4000);
      w.Section(section == 0 ? std::string("basis") : "ui/pack" + std::to_string(section));
      // The section header counts as a line too, so headers and keys together come to exactly
      // 200,000.
      ++lines;
      for (int i = 0; i < entries && lines < 200000; ++i, ++lines) {
        std::string name(32, '0');
        for (char& c : name) c = hex[rng() % 16];
        std::string value = name + "," + std::to_string(rng() % 5000000);
        if (rng() % 3 == 0) value += "," + std::to_string(rng() % 100000000);
        // The section number in the key keeps keys distinct across the whole list, not just within
        // a section.
        w.Key("asset_" + std::to_string(section) + "_" + std::to_string(i), value);
      }
      ++section;
    }
    return w.str();
  }();
  return text;
}

// A view into the static text, which is never changed after it is built, so the span stays valid
// between iterations.
std::span<const uint8_t> Bytes() {
  const std::string& t = AssetList();
  return {reinterpret_cast<const uint8_t*>(t.data()), t.size()};
}

void BM_FastIni(benchmark::State& state) {
  for (auto _ : state) {
    // A new object per iteration makes each load start from empty; its destruction is timed as
    // well.
    morvane::Framework::FastIni ini;
    ini.LoadData(Bytes());
    benchmark::DoNotOptimize(ini.Sections());
  }
  state.counters["lines"] = 200000;
}

void BM_INIReader(benchmark::State& state) {
  for (auto _ : state) {
    morvane::Framework::INIReader ini;
    ini.LoadData(Bytes());
    benchmark::DoNotOptimize(ini.sections.size());
  }
}

// inih with a handler that only counts: the bare parse.
void BM_inih(benchmark::State& state) {
  const std::string& text = AssetList();
  for (auto _ : state) {
    long count = 0;
    ini_parse_string(
        text.c_str(),
        [](void* user, const char*, const char*, const char*) -> int {
          // The lambda captures nothing so that it converts to inih's C function pointer; the
          // counter comes in through the user pointer.
          ++*static_cast<long*>(user);
          // Nonzero means success to inih; zero would mark the line as an error.
          return 1;
        },
        &count);
    benchmark::DoNotOptimize(count);
  }
}

BENCHMARK(BM_FastIni)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_INIReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_inih)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return morvane::bench::RunWithRatios(argc, argv, {{"BM_FastIni", "BM_inih"}, {"BM_INIReader", "BM_inih"}});
}
