#include "widgets/indicator_progress_bar.h"

#include <QThread>
#include <QTimer>

namespace corvexa {

IndicatorProgressBar::IndicatorProgressBar(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
  setMaximumHeight(10);
  refresh();
}

void IndicatorProgressBar::start(int auto_stop_sec) {
  {
    std::lock_guard guard(lock_);
    ++counter_;
  }
  refresh();
  if (auto_stop_sec > 0) {
    QMetaObject::invokeMethod(this, [this, auto_stop_sec] {
      QTimer::singleShot(auto_stop_sec * 1000, this, [this] { stop(); });
    });
  }
}

void IndicatorProgressBar::stop() {
  {
    std::lock_guard guard(lock_);
    counter_ = qMax(0, counter_ - 1);
  }
  refresh();
}

int IndicatorProgressBar::counter() const {
  std::lock_guard guard(lock_);
  return counter_;
}

void IndicatorProgressBar::refresh() {
  // The look follows the counter as it is when the bar is updated, so calls
  // from several threads can never leave it busy with nothing running.
  auto apply = [this] {
    const bool busy = counter() > 0;
    // An empty range (0, 0) is Qt's indeterminate animation; idle shows an empty bar.
    if (busy) {
      setRange(0, 0);
    } else {
      setRange(0, 1);
      setValue(0);
    }
  };
  if (QThread::currentThread() == thread()) {
    apply();
  } else {
    QMetaObject::invokeMethod(this, apply, Qt::QueuedConnection);
  }
}

}  // namespace corvexa
