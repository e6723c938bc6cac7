#pragma once
// Runs the registered benchmarks and then prints, for each named pair, the figure beside its
// baseline measured in the same run and their ratio (figure time / baseline time). Unless the
// command line says otherwise, every benchmark runs 5 times with the repetitions interleaved, and
// the ratios use the medians, so that a busy machine slows figure and baseline alike.
//
// Every benchmark program also prints each of its ratios as one line
//   RATIO <name> <figure time / baseline time>
// (lower is better), which scripts/bench.sh gathers into one table at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace morvane::bench {

// Colours only on a terminal: output redirected to a file stays plain text.
inline ::benchmark::ConsoleReporter::OutputOptions ConsoleOptions() {
  return isatty(fileno(stdout)) != 0 ? ::benchmark::ConsoleReporter::OO_ColorTabular
                                     : ::benchmark::ConsoleReporter::OO_Tabular;
}

// One line of the summary table: a time ratio, the figure's time over its baseline's.
inline void PrintRatio(const std::string& name, double timeRatio) {
  std::printf("RATIO %s %.3f\n", name.c_str(), timeRatio);
}

class ConsoleReporterPlainWhenRedirected : public ::benchmark::ConsoleReporter {
 public:
  ConsoleReporterPlainWhenRedirected() : ::benchmark::ConsoleReporter(ConsoleOptions()) {}
};

class RecordingReporter : public ConsoleReporterPlainWhenRedirected {
 public:
  struct Time {
    double value = 0;
    const char* unit = "";
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const Time t{r.GetAdjustedRealTime(), ::benchmark::GetTimeUnitString(r.time_unit)};
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        medians[r.run_name.str()] = t;
      } else if (r.run_type == Run::RT_Iteration) {
        singles[r.benchmark_name()] = t;
      }
    }
    ::benchmark::ConsoleReporter::ReportRuns(runs);
  }

  const Time* Find(const std::string& name) const {
    if (auto m = medians.find(name); m != medians.end()) return &m->second;
    if (auto s = singles.find(name); s != singles.end()) return &s->second;
    return nullptr;
  }

  std::map<std::string, Time> medians;
  std::map<std::string, Time> singles;
};

// pairs: (figure, baseline) benchmark names.
inline int RunWithRatios(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<char*> args(argv, argv + argc);
  bool repetitions = false;
  for (int i = 1; i < argc; ++i) repetitions |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
  static char reps[] = "--benchmark_repetitions=5";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  if (!repetitions) args.insert(args.end(), {reps, interleave, aggregates});
  int count = static_cast<int>(args.size());
  ::benchmark::Initialize(&count, args.data());
  RecordingReporter reporter;
  ::benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  for (const auto& [figure, baseline] : pairs) {
    const auto* f = reporter.Find(figure);
    const auto* b = reporter.Find(baseline);
    if (f == nullptr || b == nullptr || b->value <= 0) continue;
    std::printf("ratio %s / %s = %.2fx  (%.3f %s vs %.3f %s)\n", figure.c_str(), baseline.c_str(), f->value / b->value,
                f->value, f->unit, b->value, b->unit);
    PrintRatio(figure + " / " + baseline, f->value / b->value);
  }
  ::benchmark::Shutdown();
  return 0;
}

}  // namespace morvane::bench
