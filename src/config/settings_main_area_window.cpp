/*
 * Builds the common frame of a settings window: an optional header above a tab widget filled from
 * the list the subclass supplies. Close requests from the tab bar go to the subclass, which can
 * use _close_tab to stop and dispose of the page. The blur that marks long work is held as the
 * window's graphics effect, so no separate flag records it.
 */
#include "config/settings_main_area_window.h"

#include <QGraphicsBlurEffect>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "config/config_constants.h"
#include "config/expert_viewer_widget.h"
#include "config/logfile_viewer_widget.h"
#include "config/status_messages_widget.h"
#include "core/resource_names.h"
#include "core/settings.h"
#include "widgets/stylable.h"

namespace corvexa::config {

namespace {
constexpr const char* TOP_NAVIGATION = "mgmtTopNavigation";
constexpr qreal BLUR_RADIUS = 10;
}  // namespace

SettingsMainAreaWindow::SettingsMainAreaWindow(const QJsonObject& config,
                                               const QString& icon_base_name, bool tabs_closable,
                                               QWidget* parent)
    : shell::MainAreaWindow(config, icon_base_name, parent), tabs_closable_(tabs_closable) {
  set_tab_color(QString::fromLatin1(SETTINGS_COLOR));
}

// Creates tabs_, which is null until this has run, so add_tab and _close_tab must not be called
// earlier. The header is asked for before the initial tabs, and a null header simply leaves the
// tabs alone in the layout.
QWidget* SettingsMainAreaWindow::get_main_area_widget() {
  auto* content = new QWidget(this);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  if (QWidget* header = get_header_widget()) layout->addWidget(header);
  tabs_ = new QTabWidget(content);
  tabs_->setObjectName(TOP_NAVIGATION);
  tabs_->tabBar()->setObjectName(TOP_NAVIGATION);
  tabs_->setTabsClosable(tabs_closable_);
  // QTabWidget only reports the click on a close button and removes nothing itself, so the tab
  // stays unless close_tab_widget acts.
  connect(tabs_, &QTabWidget::tabCloseRequested, this,
          [this](int index) { close_tab_widget(index); });
  layout->addWidget(tabs_, 1);
  for (const InitialTab& tab : get_initial_tabs())
    add_tab(tab.widget, tab.text, tab.icon_base_name);
  return content;
}

int SettingsMainAreaWindow::add_tab(QWidget* widget, const QString& text,
                                    const QString& icon_base_name) {
  widget->setProperty("icon_base_name", icon_base_name);
  const int index = tabs_->addTab(widget, text);
  if (!icon_base_name.isEmpty()) tabs_->setTabIcon(index, get_stylable_icon(icon_base_name));
  return index;
}

// An index without a page is ignored. The direct call means stop() has returned before the tab
// goes. removeTab only detaches the page, so deleteLater is what frees it, and the tabs after it
// move down by one index.
void SettingsMainAreaWindow::_close_tab(int index) {
  QWidget* widget = tabs_->widget(index);
  if (!widget) return;
  // Tabs are plain widgets; those with background work expose stop() as an
  // invokable (slot) so the window can end it without knowing their class.
  if (widget->metaObject()->indexOfMethod("stop()") >= 0)
    QMetaObject::invokeMethod(widget, "stop", Qt::DirectConnection);
  tabs_->removeTab(index);
  widget->deleteLater();
}

void SettingsMainAreaWindow::start_working_indicator() {
  auto* blur = new QGraphicsBlurEffect(this);
  blur->setBlurRadius(BLUR_RADIUS);
  blur->setBlurHints(QGraphicsBlurEffect::PerformanceHint);
  setGraphicsEffect(blur);  // takes ownership, deletes any earlier effect
}

// Setting a null effect deletes the installed one, so calling this without a running indicator
// does no harm.
void SettingsMainAreaWindow::stop_working_indicator() { setGraphicsEffect(nullptr); }

bool SettingsMainAreaWindow::working_indicator_shown() const {
  return qobject_cast<QGraphicsBlurEffect*>(graphicsEffect()) != nullptr;
}

// Outside expert mode both returned pointers are null and the list is unchanged, so callers must
// check them before use. The viewers are created only in expert mode, with this window as their
// first parent.
SettingsMainAreaWindow::ExpertTabs SettingsMainAreaWindow::append_expert_tabs(
    QList<InitialTab>& tabs, StatusMessagesWidget* journal, ConfigurationManager* manager,
    const QStringList& log_prefixes, api::ApiAsyncComunicator* api) {
  if (!is_expert_mode()) {
    journal->hide();
    return {};
  }
  ExpertTabs made{new ExpertViewerWidget(manager, this),
                  new LogfileViewerWidget(config(), log_prefixes, this, api)};
  const QString icon = QString::fromLatin1(ICON_EXPERT);
  tabs << InitialTab{journal, tr("Journal"), icon}
       << InitialTab{made.expert, tr("Expert editor"), icon}
       << InitialTab{made.logs, tr("Logs viewer"), icon};
  return made;
}

}  // namespace corvexa::config
