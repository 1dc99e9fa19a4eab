// Start-up time and idle memory of the console: process start to the main
// window shown (median of 10 runs), and the peak resident memory of a main
// window left idle for three seconds. Run under a display (scripts/bench
// starts Xvfb). Targets: under 400 ms, under 150 MB.
//
//   startup_bench PATH_TO_corvexa-gui [runs]

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct RunResult {
  double shown_ms = -1;
  long peak_rss_kb = 0;
};

// Starts the console, reads the "main window shown at monotonic N ns" line it
// prints and waits for it to quit by itself.
RunResult run_once(const std::string& program, int quit_after_ms) {
  int out[2];
  if (pipe(out) != 0) std::exit(2);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string quit = std::to_string(quit_after_ms);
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
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  RunResult result;
  result.peak_rss_kb = usage.ru_maxrss;
  const auto at = text.find("main window shown at monotonic ");
  if (at != std::string::npos) {
    const long long shown = std::atoll(text.c_str() + at + 31);
    result.shown_ms = double(shown - started) / 1e6;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || result.shown_ms < 0) {
    std::fprintf(stderr, "run failed (status %d); output:\n%s\n", status, text.c_str());
    std::exit(1);
  }
  return result;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PATH_TO_corvexa-gui [runs]\n", argv[0]);
    return 2;
  }
  const std::string program = argv[1];
  const int runs = argc > 2 ? std::atoi(argv[2]) : 10;
  run_once(program, 0);  // warm the file cache; not counted
  std::vector<double> shown;
  for (int i = 0; i < runs; ++i) shown.push_back(run_once(program, 0).shown_ms);
  std::printf(
      "start-up to main window shown: median %.1f ms over %d runs (min %.1f, max %.1f); "
      "target under 400 ms\n",
      median(shown), runs, *std::min_element(shown.begin(), shown.end()),
      *std::max_element(shown.begin(), shown.end()));
  std::vector<double> rss;
  for (int i = 0; i < 3; ++i) rss.push_back(double(run_once(program, 3000).peak_rss_kb) / 1024.0);
  std::printf(
      "peak resident memory of the idle main window: median %.1f MB over 3 runs; "
      "target under 150 MB\n",
      median(rss));
  return 0;
}
