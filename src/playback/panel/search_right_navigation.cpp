/*
 * Assembles the side panel's tabs and bottom tool row for either the live or the archive window.
 * search_read_only_time selects the variant: live gets the performance tab, archive gets the range
 * controls, and the member of the other variant stays null. Signals of the filters and range
 * controls are re-emitted as the panel's own, and timeline requests are forwarded inwards, so
 * outside code connects to the panel alone.
 */
#include "playback/panel/search_right_navigation.h"

#include <QHBoxLayout>

#include "playback/panel/media_info_widget.h"
#include "playback/panel/pipeline_performance_widget_charted.h"
#include "playback/panel/time_manipulator_widget2.h"
#include "shell/help_browser.h"
#include "shell/help_engine.h"
#include "shell/tab_widget.h"

namespace corvexa::playback {

SearchRightNavigation::SearchRightNavigation(const shell::AppServices& services,
                                             const QJsonObject& record, SearchPanelOptions options,
                                             shell::PaneFolding owner, QWidget* parent)
    : shell::RightNavigation(std::move(owner), parent),
      services_(services),
      record_(record),
      options_(std::move(options)) {
  // The hooks below read the stored options, services and record, so all of them are complete
  // before build() runs.
  options_.timeline.read_only = options_.search_read_only_time;
  build();
}

// Listed in the order in which the live panel adds its tabs; keep this list and _init_ui() in
// step.
QStringList SearchRightNavigation::_icons() {
  return {SEARCH_TAB_ICON, MEDIA_TAB_ICON, PERFORMANCE_TAB_ICON, HELP_TAB_ICON};
}

void SearchRightNavigation::_init_ui() {
  filters_ = new FiltersWidget(services_, record_, options_.initial_filter, this);
  connect(filters_, &FiltersWidget::filter_changed, this, &SearchRightNavigation::filter_changed);
  tabs()->add_tab(filters_, tr("Search"));

  media_info_ = new MediaInfoWidget(true, this);
  tabs()->add_tab(media_info_, tr("Media info"));

  // Tab order matters to stop(), which keeps only the first tab, so the filters must be added
  // before the others.
  if (options_.search_read_only_time) {
    performance_ = new PipelinePerformanceWidgetCharted(options_.listener, this);
    tabs()->add_tab(performance_, tr("Performance"));
    help_ = new shell::HelpBrowserStyled(shell::HELP_LIVE_VIDEO, this);
    help_->setFrameShape(QFrame::NoFrame);
    tabs()->add_tab(help_, tr("Help"));
  } else {
    // The third icon of the list belongs to the live panel's performance tab.
    help_ = new shell::HelpBrowserStyled(shell::HELP_ARCHIVE_VIDEO, this);
    tabs()->add_tab(help_, tr("Help"), HELP_TAB_ICON);
  }
}

void SearchRightNavigation::_extend_bottom_toolbox() {
  // Leaves time_manipulator_ null in the live panel, which the timeline slots below check for.
  if (options_.search_read_only_time) return;
  time_manipulator_ = new TimeManipulatorWidget2(options_.timeline, this);
  connect(time_manipulator_, &TimeManipulatorWidget2::from_to_changed, this,
          &SearchRightNavigation::from_to_changed);
  bottom_toolbox()->addWidget(time_manipulator_);
}

void SearchRightNavigation::stop() {
  // The redraw timer stops before its tab is removed. Tabs then go from the end, so the remaining
  // indices stay valid: with four tabs, 3, 2 and 1 are removed and 0 stays.
  if (performance_) performance_->stop();
  shell::TabWidget* tab_widget = tabs();
  while (tab_widget->count() > 1) tab_widget->remove_tab(tab_widget->count() - 1);
}

void SearchRightNavigation::on_from_to_be_changed(const QDateTime& from, const QDateTime& to) {
  if (time_manipulator_) time_manipulator_->on_from_to_be_changed(from, to);
}

void SearchRightNavigation::on_zoom_requested(int delta) {
  if (time_manipulator_) time_manipulator_->on_zoom_requested(delta);
}

}  // namespace corvexa::playback
