// Starts build/bin/tabulon on the offscreen platform, again and again, and
// measures the wall time from the spawn to the line the program prints when
// its full window has painted for the first time.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string ProgramPath() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (self.parent_path() / "tabulon").string();
}

struct Run {
  bool ok = false;
  double secondsToPaint = 0;
  double insideProgram = 0;  // seconds from main() to the paint, as the program reports it
};

Run StartOnce(const std::string& program) {
  Run run;
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) env.emplace_back(*e);
  }
  env.emplace_back("QT_QPA_PLATFORM=offscreen");
  env.emplace_back("TABULON_QUIT_AFTER_FIRST_PAINT=1");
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
  ::waitpid(pid, &status, 0);
  long long inside = 0;
  if (std::sscanf(output.c_str(), "first-paint %lld us", &inside) == 1) {
    run.ok = true;
    run.secondsToPaint = std::chrono::duration<double>(painted - start).count();
    run.insideProgram = static_cast<double>(inside) / 1e6;
  }
  return run;
}

void BM_StartToFirstPaint(benchmark::State& state) {
  const std::string program = ProgramPath();
  double inside = 0;
  int runs = 0;
  for (auto _ : state) {
    const Run run = StartOnce(program);
    if (!run.ok) {
      state.SkipWithError("tabulon did not report its first paint");
      break;
    }
    state.SetIterationTime(run.secondsToPaint);
    inside += run.insideProgram;
    ++runs;
  }
  if (runs > 0) state.counters["main_to_paint_ms"] = inside / runs * 1000.0;
}
BENCHMARK(BM_StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
