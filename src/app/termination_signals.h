#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the event-loop thread,
// so a console stopped by the session or the system still runs its close
// sequence and takes its ssh tunnels down instead of leaving them behind.

#include <QObject>

class QSocketNotifier;

namespace corvexa {

class TerminationSignals : public QObject {
  Q_OBJECT
public:
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;

Q_SIGNALS:
  void termination_requested(int signal_number);

private:
  void on_readable();

  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace corvexa
