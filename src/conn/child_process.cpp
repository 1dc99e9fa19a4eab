// The parts of ChildProcess that are the same on every platform; starting,
// reaping, output and ending live in the platform files.

#include "conn/child_process.h"

#include <thread>

namespace corvexa::conn {

namespace {

constexpr auto POLL_STEP = std::chrono::milliseconds(10);

}  // namespace

bool ChildProcess::running() {
  std::lock_guard guard(lock_);
  return !reap_locked(false);
}

bool ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    {
      std::lock_guard guard(lock_);
      if (reap_locked(false)) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(POLL_STEP);
  }
}

std::optional<int> ChildProcess::exit_code() {
  std::lock_guard guard(lock_);
  reap_locked(false);
  return exit_code_;
}

}  // namespace corvexa::conn
