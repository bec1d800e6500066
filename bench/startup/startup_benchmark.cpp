// Starts build/bin/tabulon and the reference dialog beside it (startup_reference_dialog, the
// smallest Qt Widgets dialog) on the offscreen platform in alternating pairs, the order turning
// every pair, and compares them: the wall time from the spawn to the line each prints when its
// window has painted for the first time, the time to the end of the process, the processor time
// (user and system, which a loaded machine disturbs least) and the peak resident memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string BesideThisProgram(const char* name) {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (self.parent_path() / name).string();
}

struct Run {
  bool ok = false;
  double toPaint = 0;     // seconds from the spawn to the first-paint line
  double toEnd = 0;       // seconds from the spawn to the end of the process
  double processor = 0;   // user and system seconds of the process
  double peakMiB = 0;     // peak resident set
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

std::vector<std::string> OffscreenEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) env.emplace_back(*e);
  }
  env.emplace_back("QT_QPA_PLATFORM=offscreen");
  env.emplace_back("TABULON_QUIT_AFTER_FIRST_PAINT=1");
  return env;
}

Run StartOnce(const std::string& program) {
  Run run;
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  static std::vector<std::string> env = OffscreenEnvironment();
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string arg0 = program;
  char* argv[] = {arg0.data(), nullptr};

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    return run;
  }
  std::string output;
  char buffer[256];
  while (output.find('\n') == std::string::npos) {
    const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  const auto painted = std::chrono::steady_clock::now();
  ::close(pipeEnds[0]);
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return run;
  const auto ended = std::chrono::steady_clock::now();
  long long inside = 0;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::sscanf(output.c_str(), "first-paint %lld us", &inside) == 1;
  run.toPaint = std::chrono::duration<double>(painted - start).count();
  run.toEnd = std::chrono::duration<double>(ended - start).count();
  run.processor = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return run;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Series {
  std::vector<double> toPaint, toEnd, processor, peakMiB;
  void Add(const Run& run) {
    toPaint.push_back(run.toPaint);
    toEnd.push_back(run.toEnd);
    processor.push_back(run.processor);
    peakMiB.push_back(run.peakMiB);
  }
};

// Each iteration is one pair; the reported iteration time is tabulon's time to its first paint.
void BM_TabulonAgainstReferenceDialog(benchmark::State& state) {
  const std::string tabulon = BesideThisProgram("tabulon");
  const std::string reference = BesideThisProgram("startup_reference_dialog");
  for (int warmUp = 0; warmUp < 3; ++warmUp) {
    StartOnce(reference);
    StartOnce(tabulon);
  }
  Series ours, theirs;
  std::vector<double> pairRatios;
  bool tabulonFirst = false;
  for (auto _ : state) {
    tabulonFirst = !tabulonFirst;
    const Run first = StartOnce(tabulonFirst ? tabulon : reference);
    const Run second = StartOnce(tabulonFirst ? reference : tabulon);
    const Run& t = tabulonFirst ? first : second;
    const Run& r = tabulonFirst ? second : first;
    if (!t.ok || !r.ok) {
      state.SkipWithError(!t.ok ? "tabulon did not report its first paint"
                                : "startup_reference_dialog did not report its first paint");
      return;
    }
    state.SetIterationTime(t.toPaint);
    ours.Add(t);
    theirs.Add(r);
    pairRatios.push_back(t.toPaint / r.toPaint);
  }
  auto& c = state.counters;
  c["tabulon_paint_ms"] = Median(ours.toPaint) * 1e3;
  c["reference_paint_ms"] = Median(theirs.toPaint) * 1e3;
  c["paint_ratio"] = Median(ours.toPaint) / Median(theirs.toPaint);
  c["pair_ratio_median"] = Median(pairRatios);
  c["end_ratio"] = Median(ours.toEnd) / Median(theirs.toEnd);
  c["cpu_ratio"] = Median(ours.processor) / Median(theirs.processor);
  c["tabulon_MiB"] = Median(ours.peakMiB);
  c["reference_MiB"] = Median(theirs.peakMiB);
  c["memory_ratio"] = Median(ours.peakMiB) / Median(theirs.peakMiB);
}
BENCHMARK(BM_TabulonAgainstReferenceDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
