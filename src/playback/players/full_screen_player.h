#pragma once
// The window that hosts a player's video surface while full screen, with
// the player's title as libVLC's overlay. F, F11, Escape, a double click or
// closing it leave full screen (onCloseSignal); the other keys, drags and
// the wheel act on the player it serves.
// Event-loop thread only.

#include <QList>
#include <QMainWindow>
#include <QPointer>

namespace corvexa::playback {

class VideoSurface;
class VlcPlayerWidget;

class FullScreenPlayer : public QMainWindow {
  Q_OBJECT
public:
  // icon_name: a themed icon's base name, or empty for none.
  FullScreenPlayer(const QString& title, const QString& icon_name, VideoSurface* surface,
                   VlcPlayerWidget* player);

  // Hands the surface back (the player puts it in its place again).
  void give_back_surface();
  // Closes without announcing it, and is deleted.
  void dismiss();

Q_SIGNALS:
  void onCloseSignal();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void handle_key(int key);
  void zoom_by_wheel(int angle_delta);
  void leave();
  void reload_icon();

  QString icon_name_;
  VideoSurface* surface_;
  QPointer<VlcPlayerWidget> player_;
  QList<QMetaObject::Connection> surface_connections_;
  bool left_ = false;
  bool dismissed_ = false;
};

// Shows `window` full screen on the screen that holds `from` (the player it
// leaves). The window also takes that screen's whole geometry itself: without
// a window manager that honours the full-screen state (a kiosk session, a
// virtual display) it would otherwise stay where and as large as the player.
void show_full_screen_over(QWidget* window, const QRect& from);

}  // namespace corvexa::playback
