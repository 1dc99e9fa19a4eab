#pragma once
// The full-screen window of the alternative live view: borrows the painted
// picture from its player and shows it alone on the screen; F, F11, Escape,
// a double click or closing the window ask for it to be given back.
// Event-loop thread only.

#include <QWidget>

namespace corvexa::playback {

class AsyncPaintedWidget;

class FullScreenPlayerWindow : public QWidget {
  Q_OBJECT
public:
  // A window of its own, owned by `owner` (the player it gives the picture
  // back to).
  FullScreenPlayerWindow(AsyncPaintedWidget* picture, QWidget* owner);

Q_SIGNALS:
  void leave_requested();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace corvexa::playback
