#pragma once
// The player of the alternative live view: the painted picture, shown
// full screen on a double click and given back by the full-screen window.
// It has no zoom, seeking, snapshot or statistics. Event-loop thread only,
// except show_frame(), which may be called from any thread.

#include <QImage>
#include <QPointer>
#include <QWidget>

#include "playback/live/frame_times.h"

namespace corvexa::playback {

class AsyncPaintedWidget;
class FullScreenPlayerWindow;

class PlayerWidget : public QWidget {
  Q_OBJECT
public:
  explicit PlayerWidget(QWidget* parent = nullptr);

  AsyncPaintedWidget* painted() const { return painted_; }
  void show_frame(const QImage& frame, const FrameTimes& times);
  void set_live(bool live);

  void show_full_screen();
  void leave_full_screen();
  bool is_full_screen() const { return !full_screen_.isNull(); }
  // The full-screen window while there is one.
  QWidget* full_screen_window() const;

  // Ends the repaints and any full-screen view (the window is closing).
  void stop();

Q_SIGNALS:
  void full_screen_changed(bool full_screen);

private:
  void toggle_full_screen();

  AsyncPaintedWidget* painted_;
  QPointer<FullScreenPlayerWindow> full_screen_;
};

}  // namespace corvexa::playback
