/*
 * Puts the settings pages and a help page into the navigation's tab widget, and translates between
 * tabs and PipelineRightTabs values through a property set on each settings page. A request comes
 * in through show_tab() and is answered by the tab_shown signal, whether the tab had to change or
 * was current already. The constructor creates the pages, then listens for tab changes, and last
 * has cached files announced again. stop() works one way: it ends the pages' subscriptions and
 * strips the widget down to its first tab.
 */
#include "pipelines/tabs/pipeline_right_tabs_widget.h"

#include <QVBoxLayout>

#include "config/config_constants.h"
#include "config/configuration_manager.h"
#include "pipelines/tabs/pipeline_analytics_tab.h"
#include "pipelines/tabs/pipeline_classifiers_tab.h"
#include "pipelines/tabs/pipeline_detections_tab.h"
#include "pipelines/tabs/pipeline_inputs_tab.h"
#include "pipelines/tabs/pipeline_outputs_tab.h"
#include "pipelines/tabs/pipeline_right_navigation.h"
#include "shell/help_browser.h"
#include "shell/help_window.h"
#include "shell/tab_widget.h"

namespace corvexa::pipelines {

using config::PipelineRightTabs;

PipelineRightTabsWidget::PipelineRightTabsWidget(
    const PipelineTabsContext& context, QWidget* parent,
    const PipelineConfigTab::ServicePanelMaker& make_service_panel)
    : PipelineRightPanel(parent), navigation_(new PipelineRightNavigation(this)) {
  setObjectName("PipelineRightTabsWidget");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(navigation_);
  config_ = new PipelineConfigTab(context, this, make_service_panel);
  add_page(config_, tr("Config"), config::ICON_CONFIG, PipelineRightTabs::CONFIG);
  inputs_ = new PipelineInputsTab(context, this);
  add_page(inputs_, tr("Inputs"), config::ICON_INPUTS, PipelineRightTabs::INPUTS);
  detections_ = new PipelineDetectionsTab(context, this);
  add_page(detections_, tr("Detections"), config::ICON_DETECTIONS, PipelineRightTabs::DETECTIONS);
  classifiers_ = new PipelineClassifiersTab(context, this);
  add_page(classifiers_, tr("Classifiers"), config::ICON_CLASSIFIERS,
           PipelineRightTabs::CLASSIFIERS);
  analytics_ = new PipelineAnalyticsTab(context, this);
  add_page(analytics_, tr("Analytics"), config::ICON_ANALYTICS, PipelineRightTabs::ANALYTICS);
  outputs_ = new PipelineOutputsTab(context, this);
  add_page(outputs_, tr("Outputs"), config::ICON_OUTPUT, PipelineRightTabs::OUTPUTS);
  tabs()->add_tab(new shell::HelpBrowserStyled(QString::fromLatin1(HELP_KEY), this), tr("Help"),
                  QString::fromLatin1(shell::ICON_HELP));
  // Connected only after the pages are in, so a change of current tab while they are being added
  // does not go out as tab_shown.
  connect(tabs(), &QTabWidget::currentChanged, this, &PipelineRightTabsWidget::on_current_changed);
  show_cached_files(context.manager);
}

void PipelineRightTabsWidget::show_cached_files(config::ConfigurationManager* manager) {
  if (!manager) return;
  // Building the tabs can open the pipeline file (the model tiles read it)
  // before every tab listens; the tabs fill from the announcement, so files
  // already cached are announced again once all of them listen.
  for (const QString& name : {manager->get_configuration_pipeline_fullname(),
                              manager->get_configuration_analytics_fullname()})
    if (manager->cached_names().contains(name)) manager->re_notify_on_cached_configuration(name);
}

shell::TabWidget* PipelineRightTabsWidget::tabs() const { return navigation_->tabs(); }

void PipelineRightTabsWidget::add_page(PipelineTabPage* page, const QString& text, const char* icon,
                                       PipelineRightTabs type) {
  // page() and on_current_changed() read this tag back, so finding a page depends neither on its
  // position nor on its translated title.
  page->setProperty(config::W_TYPE_ATTR, static_cast<int>(type));
  pages_ << page;
  tabs()->add_tab(page, text, QString::fromLatin1(icon));
}

QWidget* PipelineRightTabsWidget::page(PipelineRightTabs tab) const {
  for (int index = 0; index < tabs()->count(); ++index) {
    QWidget* candidate = tabs()->widget(index);
    // The help page has no tag and yields an invalid QVariant. Without the isValid() test its
    // toInt() would give 0 and could pass for an enumerator of that value.
    const QVariant type = candidate->property(config::W_TYPE_ATTR);
    if (type.isValid() && type.toInt() == static_cast<int>(tab)) return candidate;
  }
  return nullptr;
}

void PipelineRightTabsWidget::show_tab(PipelineRightTabs tab) {
  QWidget* wanted = page(tab);
  if (!wanted) return;
  if (tabs()->currentWidget() == wanted)
    Q_EMIT tab_shown(tab);  // already current: the overview still marks its step
  else
    tabs()->setCurrentWidget(wanted);
}

void PipelineRightTabsWidget::on_current_changed(int index) {
  // The index is -1 when no tab is left, and widget(-1) would be null. The flag keeps the tab
  // changes made inside stop() from being signalled.
  if (stopped_ || index < 0) return;
  const QVariant type = tabs()->widget(index)->property(config::W_TYPE_ATTR);
  if (type.isValid()) Q_EMIT tab_shown(static_cast<PipelineRightTabs>(type.toInt()));
}

void PipelineRightTabsWidget::stop() {
  if (stopped_) return;
  // Set before the tabs are touched, because the calls below can trigger on_current_changed().
  stopped_ = true;
  for (PipelineTabPage* tab : std::as_const(pages_)) tab->stop();
  tabs()->setCurrentIndex(0);
  // Each removal shifts the rest down, so index 1 serves until one tab is left: seven tabs take
  // six rounds. The pages are deleted from the event loop, not on the spot.
  while (tabs()->count() > 1) {
    QWidget* dropped = tabs()->widget(1);
    tabs()->remove_tab(1);
    dropped->deleteLater();
  }
  // The other pages are about to be deleted, so their pointers are cleared and the accessors
  // return null; Config stays usable.
  pages_ = {config_};
  inputs_ = nullptr;
  detections_ = nullptr;
  classifiers_ = nullptr;
  analytics_ = nullptr;
  outputs_ = nullptr;
}

PipelineRightPanel* make_pipeline_right_tabs(const PipelineTabsContext& context, QWidget* parent) {
  return new PipelineRightTabsWidget(context, parent);
}

}  // namespace corvexa::pipelines
