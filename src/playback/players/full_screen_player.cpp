/*
 * Hosts a video surface taken over from a player and turns input into calls on that player. Input
 * arrives both through the surface's signals and through the window's own event handlers, and the
 * two routes share the same actions. Leaving by key, double click or closing goes through leave,
 * which announces it once, while dismiss goes quietly. The surface must be handed back before the
 * window is destroyed, because a QMainWindow deletes its central widget.
 */
#include "playback/players/full_screen_player.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>

#include "playback/players/player_constants.h"
#include "playback/players/video_surface.h"
#include "playback/players/vlc_player_widget.h"
#include "widgets/stylable.h"

namespace corvexa::playback {

FullScreenPlayer::FullScreenPlayer(const QString& title, const QString& icon_name,
                                   VideoSurface* surface, VlcPlayerWidget* player)
    : QMainWindow(nullptr), icon_name_(icon_name), surface_(surface), player_(player) {
  setWindowTitle(title);
  reload_icon();
  // Reparents the surface to this window, which owns it until give_back_surface.
  setCentralWidget(surface_);
  setFocusPolicy(Qt::StrongFocus);
  surface_connections_
      << connect(surface_, &VideoSurface::key_pressed, this, &FullScreenPlayer::handle_key)
      << connect(surface_, &VideoSurface::double_clicked, this, &FullScreenPlayer::leave)
      << connect(surface_, &VideoSurface::wheel_turned, this, &FullScreenPlayer::zoom_by_wheel)
      << connect(surface_, &VideoSurface::mouse_pressed, this,
                 [this](QPoint position, Qt::MouseButton button) {
                   if (player_) player_->drag_press(position, button);
                 })
      << connect(surface_, &VideoSurface::mouse_moved, this,
                 [this](QPoint position) {
                   if (player_) player_->drag_move(position);
                 })
      << connect(surface_, &VideoSurface::mouse_released, this, [this] {
           if (player_) player_->drag_release();
         });
}

void FullScreenPlayer::give_back_surface() {
  // Cuts just the connections made in the constructor. Left in place, they would let the surface
  // go on steering the player through this window after its return.
  for (const QMetaObject::Connection& connection : surface_connections_) disconnect(connection);
  surface_connections_.clear();
  // takeCentralWidget gives up ownership without deleting the surface. After a first call
  // centralWidget() is null, so a repeated call does nothing.
  if (centralWidget() == surface_) takeCentralWidget();
}

void FullScreenPlayer::dismiss() {
  // Set before hiding, so that a close event arriving before the deletion is not announced.
  // deleteLater waits for the event loop, which lets this be called from one of the window's own
  // signals.
  dismissed_ = true;
  hide();
  deleteLater();
}

void FullScreenPlayer::leave() {
  // A key or double click may be followed by a close event; the flag keeps the signal to one.
  // Nothing is hidden here, that is left to dismiss or to the closing itself.
  if (left_) return;
  left_ = true;
  Q_EMIT onCloseSignal();
}

void FullScreenPlayer::handle_key(int key) {
  if (!player_) return;
  switch (key) {
    case Qt::Key_F:
    case Qt::Key_F11:
    case Qt::Key_Escape: leave(); break;
    case Qt::Key_Left: player_->pan_by({-MOVE_OFFSET, 0}); break;
    case Qt::Key_Right: player_->pan_by({MOVE_OFFSET, 0}); break;
    case Qt::Key_Up: player_->pan_by({0, -MOVE_OFFSET}); break;
    case Qt::Key_Down: player_->pan_by({0, MOVE_OFFSET}); break;
    case Qt::Key_P:
    // Qt reports the keypad's key as Key_Enter and the main one as Key_Return.
    case Qt::Key_Enter:
    case Qt::Key_Return: player_->play_pause(); break;
    case Qt::Key_Plus: player_->zoom_in(); break;
    case Qt::Key_Minus: player_->zoom_out(); break;
    case Qt::Key_Asterisk: player_->zoom_reset(); break;
    default: break;
  }
}

void FullScreenPlayer::zoom_by_wheel(int angle_delta) {
  // A purely horizontal turn has a vertical delta of 0 and would otherwise count as zooming out.
  if (!player_ || angle_delta == 0) return;
  if (angle_delta > 0)
    player_->zoom_in();
  else
    player_->zoom_out();
}

void FullScreenPlayer::keyPressEvent(QKeyEvent* event) {
  handle_key(event->key());
  event->accept();
}

void FullScreenPlayer::mousePressEvent(QMouseEvent* event) {
  if (player_) player_->drag_press(event->position().toPoint(), event->button());
}

void FullScreenPlayer::mouseMoveEvent(QMouseEvent* event) {
  if (player_) player_->drag_move(event->position().toPoint());
}

void FullScreenPlayer::mouseReleaseEvent(QMouseEvent*) {
  if (player_) player_->drag_release();
}

void FullScreenPlayer::mouseDoubleClickEvent(QMouseEvent*) { leave(); }

void FullScreenPlayer::wheelEvent(QWheelEvent* event) {
  zoom_by_wheel(event->angleDelta().y());
  event->accept();
}

void FullScreenPlayer::closeEvent(QCloseEvent* event) {
  if (!dismissed_) leave();
  event->accept();
}

void FullScreenPlayer::changeEvent(QEvent* event) {
  if (event->type() == QEvent::StyleChange) reload_icon();
  QMainWindow::changeEvent(event);
}

void FullScreenPlayer::reload_icon() {
  if (!icon_name_.isEmpty()) setWindowIcon(get_stylable_icon(icon_name_));
}

void show_full_screen_over(QWidget* window, const QRect& from) {
  // Set before showing: a geometry set afterwards ends the full-screen state.
  const QScreen* screen = QGuiApplication::screenAt(from.center());
  // screenAt returns null when the centre of from lies on no screen; the window then starts from
  // the player's own rectangle.
  window->setGeometry(screen ? screen->geometry() : from);
  window->showFullScreen();
}

}  // namespace corvexa::playback
