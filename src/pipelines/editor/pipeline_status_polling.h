#pragma once
// Asks for a pipeline's running state repeatedly after a start or a check:
// a service that was just (re)started needs a few seconds before it reads
// "running", so one answer would mostly show a passing state. A run asks
// every interval until the status reads "running" once the minimum time has
// passed, and gives up at the maximum. Event-loop thread only.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "pipelines/editor/pipeline_editor_options.h"

namespace corvexa::pipelines {

class PipelineStatusPolling : public QObject {
  Q_OBJECT
public:
  // The query asks the device once and calls back with the status text.
  using StatusQuery = std::function<void(std::function<void(const QString&)> answer)>;

  PipelineStatusPolling(PipelineStatusPollingTimes times, StatusQuery query,
                        QObject* parent = nullptr);

  // Starts a new run (a running one starts over): the first poll follows at once.
  void request();
  void stop();
  bool is_running() const { return running_; }
  const QString& last_status() const { return last_status_; }
  int polls() const { return polls_; }

Q_SIGNALS:
  void status_received(const QString& status);
  void finished();

private:
  void poll();
  bool should_poll() const;
  void on_answer(const QString& status);

  PipelineStatusPollingTimes times_;
  StatusQuery query_;
  QTimer next_;
  QElapsedTimer since_start_;
  QString last_status_;
  int polls_ = 0;  // of the current run
  bool running_ = false;
};

}  // namespace corvexa::pipelines
