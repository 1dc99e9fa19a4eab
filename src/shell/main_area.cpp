/*
 * Holds the application's windows as tabs that can also be detached, and treats both kinds as one
 * set. get_all_widgets() gathers that set, and stopping, lookup by id and focusing build on it;
 * find_content_widget_parent() then tells whether a window is detached. Closing a tab stops its
 * window before the page is removed and deleted. A single-shot timer started at construction
 * restores the saved layout once the event loop runs, and every change of tab announces the colour
 * of the new page.
 */
#include "shell/main_area.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <algorithm>
#include <exception>

#include "core/resource_names.h"
#include "core/settings.h"
#include "shell/detachable_tab_widget.h"
#include "shell/detached_window.h"
#include "shell/main_area_window.h"
#include "shell/window_persistence.h"

namespace corvexa::shell {

namespace {
Q_LOGGING_CATEGORY(lc_area, "app.shell.mainarea")
}  // namespace

MainArea::MainArea(QWidget* parent) : QWidget(parent) {
  auto* box = new QHBoxLayout(this);
  box->setContentsMargins(5, 0, 0, 0);
  tabs_ = new DetachableTabWidget(this);
  tabs_->setTabPosition(QTabWidget::North);
  tabs_->setTabsClosable(true);
  tabs_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  tabs_->setContentsMargins(0, 10, 0, 0);
  box->addWidget(tabs_);
  connect(tabs_, &QTabWidget::tabCloseRequested, this, &MainArea::close_tab);
  connect(tabs_, &QTabWidget::currentChanged, this, &MainArea::on_current_changed);

  persistence_ = new WindowPersistence(this, this);
  layout_timer_.setSingleShot(true);
  layout_timer_.setInterval(LAYOUT_RESTORE_DELAY);
  connect(&layout_timer_, &QTimer::timeout, this, &MainArea::restore_layout_from_settings);
  layout_timer_.start();
}

int MainArea::add_widget(MainAreaWindow* window, const QString& title, const QIcon& tab_icon,
                         bool close_button_visible) {
  const int index = tabs_->addTab(window, title);
  // The window is the sender, so the connection ends with it and the captured pointer is not used
  // after its deletion.
  connect(window, &MainAreaWindow::window_name_changed, this,
          [this, window](const QString& name) { retitle(window, name); });
  tabs_->setCurrentIndex(index);
  if (!tab_icon.isNull()) tabs_->setTabIcon(index, tab_icon);
  if (!close_button_visible) tabs_->remove_close_button(index);
  return index;
}

// removeTab() takes the page out of the bar without deleting it, so the deletion is settled here:
// a page with WA_DeleteOnClose is deleted by close(), any other through deleteLater(). The
// attribute is read beforehand so that the page need not be asked once it has been closed. An
// index without a page does nothing.
void MainArea::close_tab(int index) {
  QWidget* page = tabs_->widget(index);
  if (!page) return;
  if (auto* window = qobject_cast<MainAreaWindow*>(page)) window->stop();
  const bool deletes_itself = page->testAttribute(Qt::WA_DeleteOnClose);
  tabs_->removeTab(index);
  page->close();
  if (!deletes_itself) page->deleteLater();
}

void MainArea::stop_all_stopable() {
  for (MainAreaWindow* window : get_all_widgets()) window->stop();
}

// Ids are compared for exact equality, so callers must pass the very value unique_id() returned,
// not a rounded one.
bool MainArea::is_widget_in_main_area(double unique_id) const {
  const QList<MainAreaWindow*> windows = get_all_widgets();
  return std::any_of(windows.begin(), windows.end(),
                     [unique_id](const MainAreaWindow* w) { return w->unique_id() == unique_id; });
}

// Tabs come first in their order, then the detached windows. Content that is not a MainAreaWindow
// is left out, so the list can be shorter than the number of tabs.
QList<MainAreaWindow*> MainArea::get_all_widgets() const {
  QList<MainAreaWindow*> windows;
  for (int index = 0; index < tabs_->count(); ++index)
    if (auto* window = qobject_cast<MainAreaWindow*>(tabs_->widget(index))) windows.append(window);
  for (DetachedWindow* detached : tabs_->detachedTabs())
    if (auto* window = qobject_cast<MainAreaWindow*>(detached->contentWidget()))
      windows.append(window);
  return windows;
}

// Going from the last tab down keeps the indexes of the remaining tabs unchanged, and each
// close_tab() lowers the count by removing its tab, which ends the loop.
void MainArea::close_all_widgets() {
  tabs_->closeDetachedTabs();
  while (tabs_->count() > 0) close_tab(tabs_->count() - 1);
}

void MainArea::set_focus_in_main_area(double unique_id) {
  for (MainAreaWindow* window : get_all_widgets()) {
    if (window->unique_id() != unique_id) continue;
    if (DetachedWindow* detached = find_content_widget_parent(window)) {
      // Clears the minimized flag alone, so a window that was maximized before comes back
      // maximized.
      detached->setWindowState(detached->windowState() & ~Qt::WindowMinimized);
      detached->raise();
      detached->activateWindow();
    } else {
      tabs_->setCurrentWidget(window);
    }
    return;
  }
}

void MainArea::retitle(MainAreaWindow* window, const QString& title) {
  // indexOf() gives -1 for a window that is not among the tabs, which is the case while it is
  // detached; its title then goes to the detached window.
  const int index = tabs_->indexOf(window);
  if (index >= 0) {
    tabs_->setTabText(index, title);
  } else if (DetachedWindow* detached = find_content_widget_parent(window)) {
    detached->setWindowTitle(title);  // and the tab's, once it comes back
  }
}

DetachedWindow* MainArea::find_content_widget_parent(const MainAreaWindow* window) const {
  for (DetachedWindow* detached : tabs_->detachedTabs())
    if (detached->contentWidget() == window) return detached;
  return nullptr;
}

void MainArea::set_layout_restore_delay(std::chrono::milliseconds delay) {
  layout_timer_.setInterval(delay);
  // Starting a running timer again makes the new delay count in full from now. Once the timer has
  // fired it is left idle, so a late call does not restore the layout a second time.
  if (layout_timer_.isActive()) layout_timer_.start();
}

void MainArea::restore_layout_from_settings() {
  // Matters when this is called directly before the delay is over: the timeout would otherwise
  // restore the layout again.
  layout_timer_.stop();
  try {
    const bool load = get_settings_layout_value("load_layout", false).toBool();
    const QString name = get_settings_layout_value("layout").toString();
    // Both settings are needed: the load switch, off by default, and a layout name.
    if (!load || name.isEmpty()) return;
    persistence_->set_persistance_type(name);
    persistence_->restore();
  } catch (const std::exception& error) {
    qCWarning(lc_area).noquote() << "Layout restore failed:" << error.what();
  }
}

void MainArea::on_current_changed(int index) {
  const QWidget* page = tabs_->widget(index);
  // QTabWidget reports index -1 when the last tab is gone, and there is no page for it.
  if (!page) return;
  const QString colour = page->property(COLOR_ATTR).toString();
  // A page without a colour sends nothing, so listeners keep the colour they were last told.
  if (!colour.isEmpty()) Q_EMIT main_window_changed(colour);
}

}  // namespace corvexa::shell
