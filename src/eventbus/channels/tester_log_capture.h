#pragma once
// Copies the notification library's and the HTTP connection pool's log
// records into a tester's output while a test runs. The program has one
// capture target: a run installs its sink and removes it at the end; while
// it is installed both categories log at debug level.
//
// Threads: records arrive on whatever thread logs them; the sink is called
// there, under the capture's lock, so it must only hand the text on (queued)
// and never log itself. install/uninstall may be called from any thread.

#include <QString>
#include <functional>

namespace corvexa::eventbus {

class TesterLogCapture {
public:
  using Sink = std::function<void(const QString& text)>;

  // Replaces any earlier target. The message handler is put in front of the
  // program's own once and stays; records still reach the log files.
  static void install(Sink sink);
  static void uninstall();
  static bool installed();
};

}  // namespace corvexa::eventbus
