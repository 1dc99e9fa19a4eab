// Start-up time and idle memory of the console beside a minimal Qt Widgets
// program (startup_reference), both measured in the same run the same way:
// process start to the main window shown (median of the runs, the two
// programs taking turns), and the resident memory of the main window left
// idle for three seconds (median of three runs). Memory is printed in MB
// (10^6 bytes) and MiB. Run under a display (scripts/bench starts Xvfb).
// Targets for the console: under 150 ms, under 80 MB.
//
//   startup_bench PATH_TO_corvexa-gui [runs] [PATH_TO_startup_reference]
//
// The reference program is taken from beside this benchmark by default.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr const char* SHOWN_LINE = "main window shown at monotonic ";
constexpr int IDLE_MS = 3000;

long long monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct RunResult {
  double shown_ms = -1;
  long idle_rss_kib = 0;  // 0 unless sampled
  long peak_rss_kib = 0;
};

// VmRSS of a running process, in KiB (what the kernel calls kB).
long resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Starts the program, reads the line it prints when its main window is
// shown, optionally samples its memory after it idled, and waits for it to
// quit by itself.
RunResult run_once(const std::string& program, bool sample_idle) {
  int out[2];
  if (pipe(out) != 0) std::exit(2);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string quit = std::to_string(sample_idle ? IDLE_MS + 1000 : 0);
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("--report-startup"),
                          const_cast<char*>("--quit-after-ms"), const_cast<char*>(quit.c_str()),
                          nullptr};
  const long long started = monotonic_ns();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    std::perror("posix_spawn");
    std::exit(2);
  }
  close(out[1]);
  std::string text;
  char buffer[4096];
  RunResult result;
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, size_t(n));
    const auto at = text.find(SHOWN_LINE);
    if (at == std::string::npos || result.shown_ms >= 0) continue;
    if (text.find('\n', at) == std::string::npos) continue;
    result.shown_ms = double(std::atoll(text.c_str() + at + 31) - started) / 1e6;
    if (sample_idle) {
      std::this_thread::sleep_for(std::chrono::milliseconds(IDLE_MS));
      result.idle_rss_kib = resident_kib(pid);
    }
  }
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  result.peak_rss_kib = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || result.shown_ms < 0 ||
      (sample_idle && result.idle_rss_kib <= 0)) {
    std::fprintf(stderr, "%s: run failed (status %d); output:\n%s\n", program.c_str(), status,
                 text.c_str());
    std::exit(1);
  }
  return result;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Program {
  const char* label;
  std::string path;
  std::vector<double> shown_ms;
  std::vector<double> idle_kib;
  std::vector<double> peak_kib;
};

void print_memory(const char* what, const Program& program, const std::vector<double>& kib) {
  const double bytes = median(kib) * 1024.0;
  std::printf("  %-22s %s %7.1f MB = %6.1f MiB\n", program.label, what, bytes / 1e6,
              bytes / (1024.0 * 1024.0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PATH_TO_corvexa-gui [runs] [PATH_TO_startup_reference]\n",
                 argv[0]);
    return 2;
  }
  const std::string self = argv[0];
  const std::string beside = self.substr(0, self.find_last_of('/') + 1) + "startup_reference";
  std::vector<Program> programs{{"corvexa-gui", argv[1], {}, {}, {}},
                                {"reference Qt program", argc > 3 ? argv[3] : beside, {}, {}, {}}};
  const int runs = argc > 2 ? std::atoi(argv[2]) : 10;
  for (Program& program : programs) run_once(program.path, false);  // warm the file cache
  for (int i = 0; i < runs; ++i)
    for (Program& program : programs)
      program.shown_ms.push_back(run_once(program.path, false).shown_ms);
  for (int i = 0; i < 3; ++i)
    for (Program& program : programs) {
      const RunResult result = run_once(program.path, true);
      program.idle_kib.push_back(double(result.idle_rss_kib));
      program.peak_kib.push_back(double(result.peak_rss_kib));
    }

  std::printf("start-up to main window shown, median over %d runs (min-max):\n", runs);
  for (const Program& program : programs)
    std::printf("  %-22s %7.1f ms (%.1f-%.1f)\n", program.label, median(program.shown_ms),
                *std::min_element(program.shown_ms.begin(), program.shown_ms.end()),
                *std::max_element(program.shown_ms.begin(), program.shown_ms.end()));
  std::printf("  console target: under 150 ms\n");
  std::printf("resident memory, median over 3 runs (MB = 10^6 bytes, MiB = 2^20 bytes):\n");
  for (const Program& program : programs) print_memory("idle", program, program.idle_kib);
  for (const Program& program : programs) print_memory("peak", program, program.peak_kib);
  std::printf("  console target: idle under 80 MB\n");
  return 0;
}
