/*
 * Records what a BufferedVideoWorker signals, using the recorder as the context object of each
 * connection so that the entries are appended in the recorder's thread. Queued signals arrive only
 * while the event loop runs, so the wait helpers turn it and check the recorded data in between.
 */
#include "worker_recorder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QTest>

namespace corvexa::playback::test {

namespace {

constexpr int KEPT_FRAMES = 8;

}  // namespace

WorkerRecorder::WorkerRecorder(BufferedVideoWorker& worker) {
  connect(&worker, &BufferedVideoWorker::error_received, this,
          [this](const QString& type, const QString& value, const QString& trace) {
            // Copying frame_count here places the report among the frames: a report after 12
            // frames has frames_before 12.
            reports << Report{type, value, trace, QDateTime::currentMSecsSinceEpoch(), frame_count};
          });
  connect(&worker, &BufferedVideoWorker::frame_received, this,
          [this](const QImage& image, const FrameTimes& times) {
            ++frame_count;
            recent_frames << Frame{image, times, QDateTime::currentMSecsSinceEpoch()};
            // Only the images are limited; frame_count goes on counting the dropped ones.
            if (recent_frames.size() > KEPT_FRAMES) recent_frames.removeFirst();
          });
  connect(&worker, &BufferedVideoWorker::frame_rate, this,
          [this](double rate) { frame_rates << rate; });
}

QList<WorkerRecorder::Report> WorkerRecorder::errors() const {
  QList<Report> found;
  for (const Report& report : reports)
    if (!report.success()) found << report;
  return found;
}

int WorkerRecorder::successes() const {
  int count = 0;
  for (const Report& report : reports) count += report.success() ? 1 : 0;
  return count;
}

bool WorkerRecorder::wait_until(const std::function<bool()>& done, int timeout_ms) {
  return QTest::qWaitFor(done, timeout_ms);
}

void WorkerRecorder::run_for(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qSleep(5);
  }
}

bool WorkerRecorder::wait_for_frames(int count, int timeout_ms) {
  return wait_until([&] { return frame_count >= count; }, timeout_ms);
}

bool WorkerRecorder::wait_for_errors(int count, int timeout_ms) {
  // errors() leaves out reports with an empty type, so successes do not count towards the total.
  return wait_until([&] { return errors().size() >= count; }, timeout_ms);
}

}  // namespace corvexa::playback::test
