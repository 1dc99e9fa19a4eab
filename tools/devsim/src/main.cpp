// devsim: plays one edge device for the console's integration test bed.
#include <QCoreApplication>
#include <csignal>
#include <cstdio>

#include "devsim.h"
#include "options.h"

namespace {

void quit_on_signal(int) { QCoreApplication::quit(); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString error;
  const auto options = corvexa::devsim::Options::parse(app.arguments(), &error);
  if (!options) {
    std::fprintf(stderr, "devsim: %s\n%s", qPrintable(error),
                 qPrintable(corvexa::devsim::Options::usage()));
    // Exit code 2 stands for bad arguments, 1 for a device that could not start.
    return 2;
  }
  corvexa::devsim::Devsim device(*options);
  if (!device.start()) return 1;
  std::printf("devsim %s ready: guest %d oper %d admin %d\n", qPrintable(options->serial),
              device.guest_port(), device.oper_port(), device.admin_port());
  // Output to a pipe or file is buffered in blocks, so without the flush a waiting program would
  // not see the ready line while the device runs.
  std::fflush(stdout);
  std::signal(SIGTERM, quit_on_signal);
  std::signal(SIGINT, quit_on_signal);
  const int rc = app.exec();
  // Ends the servers and threads while the application object still exists.
  device.stop();
  return rc;
}
