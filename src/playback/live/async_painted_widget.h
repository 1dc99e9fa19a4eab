#pragma once
// The picture of the alternative live view: repaints at a fixed
// RENDERING_FPS, whatever the stream's frame rate, with the latest frame
// scaled to fit (aspect ratio kept, centred on black), and overlays a hatch
// while the picture is not live.
//
// Threading: set_frame() may be called from any thread (only the latest
// frame is kept, under a mutex the repaint shares); everything else belongs
// to the event-loop thread.

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <mutex>
#include <optional>

#include "playback/live/frame_times.h"

namespace corvexa::playback {

class AsyncPaintedWidget : public QWidget {
  Q_OBJECT
public:
  static constexpr int RENDERING_FPS = 20;
  // The hatch's colour, from opaque at the right edge to transparent at
  // mid-width.
  static constexpr const char* HATCH_COLOR = "#C84F39";

  explicit AsyncPaintedWidget(QWidget* parent = nullptr);

  void set_frame(const QImage& frame, const FrameTimes& times);
  // A picture that is not live is hatched (over the last frame, or over the
  // plain background when none arrived).
  void set_live(bool live);
  bool is_live() const { return live_; }
  // Ends the repaints for good (the window is closing).
  void stop_rendering();
  bool is_rendering() const { return timer_.isActive(); }
  bool has_frame() const;

Q_SIGNALS:
  // After a repaint that drew a frame: the frame and its times.
  void frame_painted(const QImage& frame, const corvexa::playback::FrameTimes& times);
  void double_clicked();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  void paint_hatch(QPainter& painter) const;

  QTimer timer_;
  bool live_ = false;
  mutable std::mutex frame_mutex_;
  QImage frame_;                     // guarded by frame_mutex_
  std::optional<FrameTimes> times_;  // guarded by frame_mutex_
};

}  // namespace corvexa::playback
