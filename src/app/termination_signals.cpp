/*
 * Carries a signal from its handler to the event loop through a socket pair: on_signal writes the
 * number as one byte, the notifier wakes on_readable, and that emits it. The descriptors are
 * shared by the whole process, so only one object can be in use at a time.
 */
#include "app/termination_signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

namespace corvexa {
namespace {

// The handler may only do async-signal-safe work: it writes the signal number
// into a socket that the event loop watches.
int signal_fds[2] = {-1, -1};

void on_signal(int signal_number) {
  const unsigned char byte = static_cast<unsigned char>(signal_number);
  [[maybe_unused]] const ssize_t written = ::write(signal_fds[0], &byte, 1);
}

constexpr int HANDLED_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  // Without the pair no handler is installed, and the signals keep their previous action.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_fds) != 0) return;
  notifier_ = new QSocketNotifier(signal_fds[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::on_readable);
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : HANDLED_SIGNALS) sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  // Handlers go first, so none writes to a closed descriptor.
  for (const int number : HANDLED_SIGNALS) std::signal(number, SIG_DFL);
  if (signal_fds[0] >= 0) ::close(signal_fds[0]);
  if (signal_fds[1] >= 0) ::close(signal_fds[1]);
  signal_fds[0] = signal_fds[1] = -1;
}

void TerminationSignals::on_readable() {
  unsigned char byte = 0;
  if (::read(signal_fds[1], &byte, 1) == 1) Q_EMIT termination_requested(byte);
}

}  // namespace corvexa
