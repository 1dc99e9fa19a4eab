#include "shell/detached_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QUuid>

namespace corvexa::shell {

DetachedWindow::DetachedWindow(QWidget* content, const QString& title, const QIcon& icon,
                               QWidget* parent)
    : QMainWindow(parent, Qt::Window), content_(content) {
  setObjectName(QUuid::createUuid().toString(QUuid::WithoutBraces));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowModality(Qt::NonModal);
  setWindowTitle(title);
  setWindowIcon(icon);
  setCentralWidget(content);
  content->show();
  // A window that closes itself while detached leaves nothing to re-attach.
  // The widget is half destroyed by then: nothing may touch it any more.
  content_destroyed_ = connect(content, &QObject::destroyed, this, [this] {
    content_ = nullptr;
    close();
  });
}

// The content dies with the window as its child; by then this object is no
// longer one to close.
DetachedWindow::~DetachedWindow() { disconnect(content_destroyed_); }

void DetachedWindow::show_fullscreen() {
  if (isFullScreen()) {
    setWindowState(last_state_);
    if (windowState() != last_state_) showNormal();
  } else {
    last_state_ = windowState();
    showFullScreen();
  }
}

void DetachedWindow::closeEvent(QCloseEvent* event) {
  if (content_ && centralWidget() == content_) {
    disconnect(content_destroyed_);
    QWidget* content = takeCentralWidget();
    content_ = nullptr;
    Q_EMIT onCloseSignal(content, windowTitle(), windowIcon());
  }
  event->accept();
}

void DetachedWindow::keyPressEvent(QKeyEvent* event) {
  // Keys the focused content leaves unhandled arrive here.
  if (event->key() == Qt::Key_F11) {
    show_fullscreen();
    event->accept();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

}  // namespace corvexa::shell
