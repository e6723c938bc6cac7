// Downloads many small files and a few large ones from a loopback server with the download
// manager (8 slots, frames stepped back to back), and the same files with curl's parallel mode
// and aria2c, each with 8 transfers at once, in the same run. Prints wall and CPU time of each
// and the ratios. The server runs in a child process, so the CPU time is the client's alone.
// Also times the speed cap (one capped file against the time the cap allows) and Dispose in the
// middle of capped transfers, the figures the tests only bound loosely.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/core/Log.h"
#include "framework/core/ZFBase.h"
#include "framework/net/HttpManager.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestBytes.h"

namespace fs = std::filesystem;
using morvane::Framework::IMission;
using morvane::Framework::ZFBase;
using morvane::Framework::Http::HttpManager;
using morvane::Framework::Http::TSHttp;

namespace {

constexpr int kSlots = 8;

struct Workload {
  std::string name;
  int files;
  std::size_t size;
};
const Workload kWorkloads[] = {{"small", 2000, 64 * 1024}, {"large", 16, 16 * 1024 * 1024}};
const Workload kCapped{"capped", 4, 4 * 1024 * 1024};
constexpr int32_t kCap = 8 * 1024 * 1024;  // bytes per second: half a second per capped file

std::string g_baseUrl;
fs::path g_outRoot;

struct Sample {
  double wall = 0;
  double cpu = 0;
};
std::map<std::string, std::vector<Sample>> g_samples;  // "workload/client" -> runs

double Seconds(const timeval& tv) { return double(tv.tv_sec) + double(tv.tv_usec) / 1e6; }

double SelfCpu() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return Seconds(ru.ru_utime) + Seconds(ru.ru_stime);
}

fs::path FreshOut(const std::string& name) {
  fs::path out = g_outRoot / name;
  fs::remove_all(out);
  fs::create_directories(out);
  return out;
}

std::string FileName(int i) { return "f" + std::to_string(i) + ".bin"; }

void CheckAll(const Workload& w, const fs::path& out, benchmark::State& state) {
  for (int i = 0; i < w.files; ++i) {
    std::error_code ec;
    if (fs::file_size(out / FileName(i), ec) != w.size || ec) {
      state.SkipWithError(("incomplete download: " + (out / FileName(i)).string()).c_str());
      return;
    }
  }
}

// Runs a program to its end; returns its CPU time (user + system) or -1 when it failed.
double RunProgram(const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return Seconds(ru.ru_utime) + Seconds(ru.ru_stime);
}

void Record(benchmark::State& state, const std::string& key, double wall, double cpu) {
  state.SetIterationTime(wall);
  g_samples[key].push_back({wall, cpu});
  state.counters["cpu_s"] = cpu;
}

void BM_Manager(benchmark::State& state, const Workload& w, bool sync) {
  const std::string client = sync ? "morvane" : "morvane-nosync";
  TSHttp::SetSyncToDisk(sync);
  for (auto _ : state) {
    const fs::path out = FreshOut(w.name + "-" + client);
    ZFBase::ResetForTests();
    auto manager = ZFBase::AddModule<HttpManager>();
    manager->SetBaseAddress(g_baseUrl + "/" + w.name + "/");
    manager->SetMaxTask(kSlots);
    manager->SetMaxSpeed(2147483647);  // no cap worth the name: measure the transfer itself
    int done = 0, failed = 0;
    const double cpu0 = SelfCpu();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < w.files; ++i) {
      auto d = manager->Download(out.string(), FileName(i), FileName(i), [&](IMission&) { ++done; },
                                 static_cast<int>(w.size));
      d->MainThreadFailureCallback = [&](IMission&) { ++failed; };
      // As the download step queues the files the integrity check holds to their size.
      d->SizeVerified = sync;
    }
    // The frame loop of a game that is doing nothing else: frames back to back, each one
    // handing finished slots their next file.
    while (done + failed < w.files) {
      ZFBase::UpdateAll(0.0f);
      ZFBase::LateUpdateAll();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (sync) {
      // The download step's one sync of the file system at the end of the batch, timed too.
      const int fd = ::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
      }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = SelfCpu() - cpu0;
    ZFBase::ReleaseModule<HttpManager>();
    manager.reset();
    if (failed) {
      state.SkipWithError("downloads failed");
      break;
    }
    Record(state, w.name + "/" + client, wall, cpu);
    CheckAll(w, out, state);
  }
  TSHttp::SetSyncToDisk(true);
}

void BM_Curl(benchmark::State& state, const Workload& w) {
  for (auto _ : state) {
    const fs::path out = FreshOut(w.name + "-curl");
    const fs::path config = g_outRoot / (w.name + "-curl.cfg");
    {
      std::ofstream cfg(config);
      for (int i = 0; i < w.files; ++i) {
        cfg << "url = \"" << g_baseUrl << "/" << w.name << "/" << FileName(i) << "\"\n";
        cfg << "output = \"" << (out / FileName(i)).string() << "\"\n";
      }
    }
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu = RunProgram({"curl", "--parallel", "--parallel-max", std::to_string(kSlots), "--no-progress-meter", "-f", "-K",
                                   config.string()});
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (cpu < 0) {
      state.SkipWithError("curl failed");
      break;
    }
    Record(state, w.name + "/curl", wall, cpu);
    CheckAll(w, out, state);
  }
}

void BM_Aria2(benchmark::State& state, const Workload& w) {
  for (auto _ : state) {
    const fs::path out = FreshOut(w.name + "-aria2c");
    const fs::path list = g_outRoot / (w.name + "-aria2c.txt");
    {
      std::ofstream in(list);
      for (int i = 0; i < w.files; ++i) {
        in << g_baseUrl << "/" << w.name << "/" << FileName(i) << "\n  out=" << FileName(i) << "\n";
      }
    }
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu = RunProgram({"aria2c", "-j" + std::to_string(kSlots), "-q", "--allow-overwrite=true",
                                   "--auto-file-renaming=false", "-d", out.string(), "-i", list.string()});
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (cpu < 0) {
      state.SkipWithError("aria2c failed");
      break;
    }
    Record(state, w.name + "/aria2c", wall, cpu);
    CheckAll(w, out, state);
  }
}

// One capped file on one slot: the wall time from the request to the last byte against the time
// the cap allows (size / cap). A ratio below 1 means the cap let the body through too fast.
void BM_Cap(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    const fs::path out = FreshOut("capped");
    ZFBase::ResetForTests();
    auto manager = ZFBase::AddModule<HttpManager>();
    manager->SetBaseAddress(g_baseUrl + "/" + kCapped.name + "/");
    manager->SetMaxTask(1);
    manager->SetMaxSpeed(kCap);
    int done = 0, failed = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const std::string name = FileName(i++ % kCapped.files);
    auto d = manager->Download(out.string(), name, name, [&](IMission&) { ++done; }, static_cast<int>(kCapped.size));
    d->MainThreadFailureCallback = [&](IMission&) { ++failed; };
    while (done + failed == 0) {
      ZFBase::UpdateAll(0.0f);
      ZFBase::LateUpdateAll();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ZFBase::ReleaseModule<HttpManager>();
    if (failed) {
      state.SkipWithError("capped download failed");
      break;
    }
    const double allowed = double(kCapped.size) / kCap;
    state.SetIterationTime(wall);
    state.counters["pace_vs_cap"] = wall / allowed;
    g_samples["cap/morvane"].push_back({wall / allowed, 0});
  }
}

// Dispose while four capped transfers are under way: the time ReleaseModule takes to cancel
// them and join the workers.
void BM_DisposeMidTransfer(benchmark::State& state) {
  for (auto _ : state) {
    const fs::path out = FreshOut("dispose");
    ZFBase::ResetForTests();
    auto manager = ZFBase::AddModule<HttpManager>();
    manager->SetBaseAddress(g_baseUrl + "/" + kCapped.name + "/");
    manager->SetMaxTask(kCapped.files);
    manager->SetMaxSpeed(kCapped.files * 1024 * 1024);  // a megabyte a second each: seconds per file
    for (int i = 0; i < kCapped.files; ++i)
      manager->Download(out.string(), FileName(i), FileName(i), nullptr, static_cast<int>(kCapped.size));
    while (manager->GetDownloadBytes() < kCapped.files * 64 * 1024) {
      ZFBase::UpdateAll(0.0f);
      ZFBase::LateUpdateAll();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const auto t0 = std::chrono::steady_clock::now();
    ZFBase::ReleaseModule<HttpManager>();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(wall);
    g_samples["dispose/morvane"].push_back({wall, 0});
  }
}

Sample Median(std::vector<Sample> runs) {
  Sample m;
  if (runs.empty()) return m;
  std::sort(runs.begin(), runs.end(), [](auto& a, auto& b) { return a.wall < b.wall; });
  m.wall = runs[runs.size() / 2].wall;
  std::sort(runs.begin(), runs.end(), [](auto& a, auto& b) { return a.cpu < b.cpu; });
  m.cpu = runs[runs.size() / 2].cpu;
  return m;
}

void PrintSummary() {
  std::printf("\n%-6s %-15s %9s %9s %15s %15s %17s\n", "files", "client", "wall s", "cpu s", "wall / curl", "cpu / curl",
              "cpu / aria2c");
  for (const auto& w : kWorkloads) {
    if (g_samples[w.name + "/morvane"].empty() && g_samples[w.name + "/curl"].empty()) continue;  // filtered out
    const Sample curl = Median(g_samples[w.name + "/curl"]);
    const Sample aria = Median(g_samples[w.name + "/aria2c"]);
    for (const char* client : {"morvane", "morvane-nosync", "curl", "aria2c"}) {
      const Sample s = Median(g_samples[w.name + "/" + client]);
      std::printf("%-6s %-15s %9.3f %9.3f %15.2f %15.2f %17.2f\n", w.name.c_str(), client, s.wall, s.cpu,
                  curl.wall > 0 ? s.wall / curl.wall : 0.0, curl.cpu > 0 ? s.cpu / curl.cpu : 0.0,
                  aria.cpu > 0 ? s.cpu / aria.cpu : 0.0);
    }
  }
  std::printf(
      "morvane downloads as the update step does: files held to their listed size are renamed unsynced and\n"
      "the batch ends with one sync of the file system (timed); curl, aria2c and morvane-nosync never "
      "sync.\n");
  if (!g_samples["cap/morvane"].empty())
    std::printf("\nspeed cap: %.0f MiB/s, one %zu MiB file: wall / allowed time %.3f (1.0 = exactly the cap)\n",
                kCap / 1048576.0, kCapped.size / 1048576, Median(g_samples["cap/morvane"]).wall);
  if (!g_samples["dispose/morvane"].empty())
    std::printf("Dispose with %d capped transfers under way: %.2f ms\n", kCapped.files,
                Median(g_samples["dispose/morvane"]).wall * 1000);
}

// The server's process: serves `root` until the parent closes the pipe.
[[noreturn]] void ServeUntilParentCloses(const fs::path& root, int portPipe, int quitPipe) {
  {
    morvane::test::LoopbackServer server(root, 64);
    const int port = server.Port();
    if (write(portPipe, &port, sizeof port) != sizeof port) _exit(1);
    char c;
    while (read(quitPipe, &c, 1) > 0) {
    }
  }
  _exit(0);
}

}  // namespace

// The summary table's lines: wall time against curl's for each workload that ran.
static void PrintRatios() {
  for (const auto& w : kWorkloads) {
    const Sample curl = Median(g_samples[w.name + "/curl"]);
    for (const char* client : {"morvane", "morvane-nosync"}) {
      const Sample s = Median(g_samples[w.name + "/" + client]);
      if (curl.wall > 0 && s.wall > 0)
        morvane::bench::PrintRatio("download " + w.name + " " + client + " / curl (wall)", s.wall / curl.wall);
    }
  }
}

int main(int argc, char** argv) {
  morvane::test::TempDir served;
  morvane::test::TempDir out;
  for (const auto& w : kWorkloads) {
    for (int i = 0; i < w.files; ++i) served.Write(w.name + "/" + FileName(i), morvane::test::TestBytes(w.size, i));
  }
  for (int i = 0; i < kCapped.files; ++i)
    served.Write(kCapped.name + "/" + FileName(i), morvane::test::TestBytes(kCapped.size, i));

  // Fork the server before this process starts any thread.
  int portPipe[2], quitPipe[2];
  if (pipe(portPipe) != 0 || pipe(quitPipe) != 0) return 1;
  const pid_t server = fork();
  if (server == 0) {
    close(portPipe[0]);
    close(quitPipe[1]);
    ServeUntilParentCloses(served.path(), portPipe[1], quitPipe[0]);
  }
  close(portPipe[1]);
  close(quitPipe[0]);
  int port = 0;
  if (read(portPipe[0], &port, sizeof port) != sizeof port) return 1;
  g_baseUrl = "http://127.0.0.1:" + std::to_string(port);
  g_outRoot = out.path();

  for (const auto& w : kWorkloads) {
    const int iterations = w.name == "small" ? 5 : 3;
    benchmark::RegisterBenchmark(("download/" + w.name + "/morvane").c_str(), BM_Manager, w, true)
        ->UseManualTime()->Iterations(iterations)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("download/" + w.name + "/morvane-nosync").c_str(), BM_Manager, w, false)
        ->UseManualTime()->Iterations(iterations)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("download/" + w.name + "/curl").c_str(), BM_Curl, w)
        ->UseManualTime()->Iterations(iterations)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("download/" + w.name + "/aria2c").c_str(), BM_Aria2, w)
        ->UseManualTime()->Iterations(iterations)->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("download/cap/morvane", BM_Cap)
      ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("download/dispose/morvane", BM_DisposeMidTransfer)
      ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  PrintRatios();

  close(quitPipe[1]);
  int status = 0;
  waitpid(server, &status, 0);
  engine::Log::Reset();
  return 0;
}
