#pragma once
// The main area's tab widget: a double-click on a closable tab moves its
// window into a free-floating window, closing that window brings it back as
// the last tab; a corner button lists tabs and detached windows.
// Event-loop thread only.

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QTabBar>
#include <QTabWidget>

class QMenu;
class QToolButton;

namespace corvexa::shell {

class DetachedWindow;
class TabBar;

class DetachableTabWidget : public QTabWidget {
  Q_OBJECT
public:
  explicit DetachableTabWidget(QWidget* parent = nullptr);
  ~DetachableTabWidget() override;

  // Only tabs with a close button may leave the tab bar (the welcome tab may not).
  bool has_close_button(int index) const;
  void remove_close_button(int index);

  // Moves the tab's window into a detached window placed at `point` with the
  // size of the content, or at a saved geometry (QWidget::saveGeometry) when
  // one is given. Returns the new window, or none for a bad index.
  DetachedWindow* detachTab(int index, const QPoint& point, const QByteArray& geometry = {},
                            bool maximized = false);
  void closeDetachedTabs();
  // In detach order; each window's object name is its key.
  QList<DetachedWindow*> detachedTabs() const { return detached_; }
  DetachedWindow* detached_window(const QString& uuid) const;

  // Re-reads every tab's and detached window's icon from its window's base
  // name in the current theme.
  void reload_icons();

  QToolButton* overview_button() const { return overview_; }
  // Rebuilt on every opening; the caller owns the menu.
  QMenu* build_overview_menu();

protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void attach_tab(QWidget* content, const QString& title, const QIcon& icon);
  void show_overview_menu();
  QTabBar::ButtonPosition close_button_side() const;

  TabBar* tab_bar_ = nullptr;
  QToolButton* overview_ = nullptr;
  QList<DetachedWindow*> detached_;
};

}  // namespace corvexa::shell
