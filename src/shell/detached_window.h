#pragma once
// A main-area window taken out of the tab bar into a free-floating window of
// its own; closing it hands the content back to the tab widget.
// Event-loop thread only.

#include <QIcon>
#include <QMainWindow>
#include <QPointer>

namespace corvexa::shell {

class DetachedWindow : public QMainWindow {
  Q_OBJECT
public:
  // Object name: a new random UUID, the key under which the tab widget keeps it.
  DetachedWindow(QWidget* content, const QString& title, const QIcon& icon,
                 QWidget* parent = nullptr);
  ~DetachedWindow() override;

  QWidget* contentWidget() const { return content_; }
  // Toggles full screen the way the main window does, back to the state held
  // before full screen.
  void show_fullscreen();

Q_SIGNALS:
  // The content leaves the window; the receiver takes ownership of it.
  void onCloseSignal(QWidget* content, const QString& title, const QIcon& icon);

protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  QPointer<QWidget> content_;
  QMetaObject::Connection content_destroyed_;
  Qt::WindowStates last_state_ = Qt::WindowNoState;
};

}  // namespace corvexa::shell
