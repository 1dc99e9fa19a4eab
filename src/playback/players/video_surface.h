#pragma once
// The video area of a player: black, holding either a native window that
// libVLC draws into (X11, Windows, macOS) or, on platforms without a window
// libVLC can use (offscreen, Wayland), the pictures libVLC hands over in
// memory, painted here. Mouse, wheel and key input on the video comes out
// as the same signals either way; whoever hosts the surface (the player, or
// the full-screen window) acts on them.
// Event-loop thread only; the memory sink carries its own contract.

#include <QWidget>
#include <memory>

#include "playback/players/memory_frame_sink.h"

struct libvlc_media_player_t;

namespace corvexa::playback {

class VideoWindow;

class VideoSurface : public QWidget {
  Q_OBJECT
public:
  enum class Mode { NATIVE_WINDOW, MEMORY };
  // The mode the current platform allows.
  static Mode platform_mode();

  explicit VideoSurface(QWidget* parent = nullptr);
  ~VideoSurface() override;

  Mode mode() const { return mode_; }
  // Gives libVLC the native window or the memory callbacks.
  void attach(libvlc_media_player_t* player);
  // The size libVLC draws at, in device pixels.
  QSize video_area_size() const;
  // Whether the keyboard focus is on the video (its native window).
  bool has_video_focus() const;
  // The source picture's size as libVLC reports it: the pictures in memory
  // come at whatever size libVLC's converter picked and are painted with
  // this aspect ratio.
  void set_video_size(QSize size);

  MemoryFrameSink& memory_sink() { return sink_; }
  VideoWindow* video_window() const { return window_; }

Q_SIGNALS:
  void mouse_pressed(QPoint position, Qt::MouseButton button);
  void mouse_moved(QPoint position, Qt::MouseButtons buttons);
  void mouse_released(Qt::MouseButton button);
  void double_clicked();
  void wheel_turned(int angle_delta);
  void key_pressed(int key);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  const Mode mode_;
  QSize video_size_;
  VideoWindow* window_ = nullptr;  // owned by its container
  QWidget* container_ = nullptr;
  MemoryFrameSink sink_;
};

}  // namespace corvexa::playback
