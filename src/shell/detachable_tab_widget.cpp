/*
 * Moves pages between the tab bar and detached windows and keeps detached_ in step with the
 * windows that are open. detachTab() takes a page out of the tabs and hands it to a new
 * DetachedWindow; when that window closes, its signal runs attach_tab(), which drops the window
 * from the list and adds the page as a tab again. Closing therefore changes detached_, so code
 * that closes or deletes the windows works on a separate list. changeEvent() and an event filter
 * on the application both lead to reload_icons(), which keeps the icons in line with the theme.
 */
#include "shell/detachable_tab_widget.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDynamicPropertyChangeEvent>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

#include "shell/detached_window.h"
#include "shell/main_area_window.h"
#include "shell/shell_window.h"
#include "shell/tab_bar.h"
#include "widgets/stylable.h"

namespace corvexa::shell {

namespace {

constexpr int OVERVIEW_BUTTON_SIZE = 32;

// Gives a null icon for a page that is not a MainAreaWindow or has no base name; reload_icons()
// takes that as "keep the present icon".
QIcon themed_icon(QWidget* window) {
  const auto* area_window = qobject_cast<MainAreaWindow*>(window);
  if (!area_window || area_window->icon_base_name().isEmpty()) return {};
  return QIcon(get_stylable_path(area_window->icon_base_name()));
}

}  // namespace

DetachableTabWidget::DetachableTabWidget(QWidget* parent) : QTabWidget(parent) {
  tab_bar_ = new TabBar(this);
  setTabBar(tab_bar_);
  // The icons scale with the tab font: a font height of 16 gives icons of 20 by 20.
  const int icon_side = tab_bar_->fontMetrics().height() + 4;
  tab_bar_->setIconSize(QSize(icon_side, icon_side));
  tab_bar_->setElideMode(Qt::ElideRight);
  tab_bar_->setSelectionBehaviorOnRemove(QTabBar::SelectLeftTab);
  setMovable(false);

  overview_ = new QToolButton(this);
  overview_->setObjectName("overview");
  overview_->setToolTip(tr("Open and detached windows"));
  overview_->setFixedSize(OVERVIEW_BUTTON_SIZE, OVERVIEW_BUTTON_SIZE);
  setCornerWidget(overview_, Qt::TopLeftCorner);
  connect(overview_, &QToolButton::clicked, this, &DetachableTabWidget::show_overview_menu);

  connect(this, &QTabWidget::tabBarDoubleClicked, this, [this](int index) {
    // The close button doubles as the mark of a tab that may be detached, so remove_close_button()
    // also pins a tab in place.
    if (has_close_button(index)) detachTab(index, QCursor::pos());
  });
  connect(qApp, &QCoreApplication::aboutToQuit, this, &DetachableTabWidget::closeDetachedTabs);
  // A theme change sets the application's "style" property; names that are
  // not ours change nothing else, so no style-change event would follow.
  qApp->installEventFilter(this);
}

DetachableTabWidget::~DetachableTabWidget() {
  qApp->removeEventFilter(this);
  // The windows are children of this widget and would otherwise be deleted by the base class,
  // after detached_ is gone, with their destroyed handlers still using it. Emptying the list and
  // disconnecting first keeps attach_tab() and those handlers out of the teardown. Deleting a
  // window sends no close event, so its content dies with it instead of becoming a tab.
  const QList<DetachedWindow*> windows = std::exchange(detached_, {});
  for (DetachedWindow* window : windows) {
    disconnect(window, nullptr, this, nullptr);
    delete window;
  }
}

// The style decides on which side close buttons sit, so the side is asked for on every use rather
// than stored.
QTabBar::ButtonPosition DetachableTabWidget::close_button_side() const {
  return QTabBar::ButtonPosition(
      tab_bar_->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, tab_bar_));
}

bool DetachableTabWidget::has_close_button(int index) const {
  // A double-click beside the tabs reports index -1, which ends here.
  if (index < 0 || index >= count()) return false;
  return tab_bar_->tabButton(index, close_button_side()) != nullptr;
}

void DetachableTabWidget::remove_close_button(int index) {
  QWidget* button = tab_bar_->tabButton(index, close_button_side());
  tab_bar_->setTabButton(index, close_button_side(), nullptr);
  // Taking the button off the tab does not delete it. The deferred deletion lets this run even
  // from the button's own click handler.
  if (button) button->deleteLater();
}

DetachedWindow* DetachableTabWidget::detachTab(int index, const QPoint& point,
                                               const QByteArray& geometry, bool maximized) {
  QWidget* content = widget(index);
  // widget() gives null for an index out of range, so nothing has changed yet when this returns.
  if (!content) return nullptr;
  // Title, icon and size are read before removeTab(), after which the index would mean the next
  // tab or none.
  const QString title = tabText(index);
  QIcon icon = tabIcon(index);
  if (icon.isNull())
    if (ShellWindow* shell = find_shell_window()) icon = shell->windowIcon();
  QRect frame = content->frameGeometry();
  // The page survives this call: removeTab() only takes it out of the tabs, and the new window
  // then adopts it as its central widget.
  removeTab(index);

  auto* window = new DetachedWindow(content, title, icon, this);
  connect(window, &DetachedWindow::onCloseSignal, this, &DetachableTabWidget::attach_tab);
  // A window whose content closed itself goes without re-attaching anything.
  connect(window, &QObject::destroyed, this, [this, window] { detached_.removeAll(window); });
  // Moves the rectangle without resizing it: a page of 800 by 600 dropped at (300, 200) keeps 800
  // by 600 with its top left corner there.
  frame.moveTo(point);
  window->setGeometry(frame);
  // Applied after setGeometry() so that a saved geometry overrides the one derived from the point.
  if (!geometry.isEmpty()) window->restoreGeometry(geometry);
  maximized ? window->showMaximized() : window->show();
  detached_.append(window);
  return window;
}

void DetachableTabWidget::attach_tab(QWidget* content, const QString& title, const QIcon& icon) {
  // The closing window is deleted only later, through WA_DeleteOnClose, so it leaves the list here
  // and cannot show up in the overview menu meanwhile. sender() is valid because the signal calls
  // this slot directly.
  if (auto* window = qobject_cast<DetachedWindow*>(sender())) detached_.removeAll(window);
  const int index = addTab(content, title);
  setTabIcon(index, icon);
  setCurrentIndex(index);
}

void DetachableTabWidget::closeDetachedTabs() {
  // Each close() can reach attach_tab(), which removes the window from detached_; looping over a
  // copy keeps the iteration valid.
  const QList<DetachedWindow*> windows = detached_;
  for (DetachedWindow* window : windows) window->close();
}

DetachedWindow* DetachableTabWidget::detached_window(const QString& uuid) const {
  for (DetachedWindow* window : detached_)
    if (window->objectName() == uuid) return window;
  return nullptr;
}

void DetachableTabWidget::reload_icons() {
  for (int index = 0; index < count(); ++index) {
    const QIcon icon = themed_icon(widget(index));
    if (!icon.isNull()) setTabIcon(index, icon);
  }
  for (DetachedWindow* window : detached_) {
    const QIcon icon = themed_icon(window->contentWidget());
    if (!icon.isNull()) window->setWindowIcon(icon);
  }
}

void DetachableTabWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::StyleChange) reload_icons();
  QTabWidget::changeEvent(event);
}

bool DetachableTabWidget::eventFilter(QObject* watched, QEvent* event) {
  // A filter on the application sees the events of other objects too, hence the check of the
  // watched object. The event is passed on, not consumed.
  if (watched == qApp && event->type() == QEvent::DynamicPropertyChange) {
    const auto* change = static_cast<QDynamicPropertyChangeEvent*>(event);
    if (change->propertyName() == STYLE_PROPERTY) reload_icons();
  }
  return QTabWidget::eventFilter(watched, event);
}

QMenu* DetachableTabWidget::build_overview_menu() {
  auto* menu = new QMenu(this);
  for (int index = 0; index < count(); ++index) {
    QAction* action = menu->addAction(tabIcon(index), tabText(index));
    // The action remembers the page, not its index, which may have shifted by the time it is
    // triggered; a page deleted meanwhile makes the action do nothing.
    QPointer<QWidget> page = widget(index);
    connect(action, &QAction::triggered, this, [this, page] {
      if (page) setCurrentWidget(page);
    });
  }
  menu->addSeparator();
  menu->addAction(QStringLiteral("Detached tabs"))->setEnabled(false);
  for (DetachedWindow* window : detached_) {
    QAction* action = menu->addAction(window->windowIcon(), window->windowTitle());
    QPointer<DetachedWindow> target = window;
    connect(action, &QAction::triggered, this, [target] {
      if (!target) return;
      // Clears only the minimized bit, so a window that was maximized before it was minimized
      // comes back maximized.
      target->setWindowState(target->windowState() & ~Qt::WindowMinimized);
      target->raise();
      target->activateWindow();
    });
  }
  return menu;
}

void DetachableTabWidget::show_overview_menu() {
  QMenu* menu = build_overview_menu();
  // Hiding precedes the triggered action, which still runs before the deletion.
  connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  menu->popup(overview_->mapToGlobal(overview_->rect().bottomLeft()));
}

}  // namespace corvexa::shell
