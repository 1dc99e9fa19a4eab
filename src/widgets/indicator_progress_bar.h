#pragma once
// The thin busy bar under the main area: busy while at least one started job
// has not stopped. start/stop may be called from any thread; the counter is
// guarded by a lock and the bar itself is only touched on its own thread.

#include <QProgressBar>
#include <mutex>

namespace corvexa {

class IndicatorProgressBar : public QProgressBar {
  Q_OBJECT
public:
  explicit IndicatorProgressBar(QWidget* parent = nullptr);

  // With auto_stop_sec above 0 a stop follows by itself that many seconds later.
  void start(int auto_stop_sec = 0);
  void stop();

  int counter() const;
  bool is_busy() const { return minimum() == 0 && maximum() == 0; }

private:
  void refresh();

  mutable std::mutex lock_;
  int counter_ = 0;
};

}  // namespace corvexa
