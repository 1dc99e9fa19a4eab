#pragma once
// What a decoding worker told the event-loop thread, in order, with the
// wall-clock time each notification arrived; and helpers that run the event
// loop until it told enough.

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "playback/live/buffered_video_worker.h"

namespace corvexa::playback::test {

class WorkerRecorder : public QObject {
  Q_OBJECT
public:
  struct Report {
    QString type;
    QString value;
    QString trace;
    qint64 at_ms = 0;
    int frames_before = 0;  // frames received before this report
    bool success() const { return type.isEmpty(); }
  };
  struct Frame {
    QImage image;
    FrameTimes times;
    qint64 at_ms = 0;
  };

  explicit WorkerRecorder(BufferedVideoWorker& worker);

  QList<Report> reports;
  QList<Report> errors() const;
  int successes() const;
  int frame_count = 0;
  QList<Frame> recent_frames;  // the last few, newest last
  QList<double> frame_rates;

  // Runs the event loop until `done` holds or `timeout_ms` passed.
  static bool wait_until(const std::function<bool()>& done, int timeout_ms);
  // Runs the event loop for `ms`.
  static void run_for(int ms);
  bool wait_for_frames(int count, int timeout_ms);
  bool wait_for_errors(int count, int timeout_ms);
};

}  // namespace corvexa::playback::test
