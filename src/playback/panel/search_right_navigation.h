#pragma once
// The side panel of the live and archive windows: a vertical tab bar with the
// search filters, the media information of the playing video, the detector
// performance of the pipeline (live only) and the context help; the archive
// panel also carries the range tool row under the tabs.
//
// The window wires it to its player and timeline: the player's media
// information and statistics records go to media_info(); the panel's
// filter_changed and from_to_changed go to the timeline, whose
// from_to_be_changed and zoom_requested come back through the on_* functions;
// `timeline` in the options lets the range controls read the timeline's range
// and cursor. Event-loop thread only.

#include <QDateTime>
#include <QJsonObject>

#include "api/query_filter.h"
#include "playback/panel/filters_widget.h"
#include "playback/panel/timeline_access.h"
#include "shell/app_services.h"
#include "shell/right_navigation.h"

namespace corvexa::conn {
class EventbusListener;
}
namespace corvexa::shell {
class HelpBrowserStyled;
}  // namespace corvexa::shell

namespace corvexa::playback {

class MediaInfoWidget;
class PipelinePerformanceWidgetCharted;
class TimeManipulatorWidget2;

inline constexpr const char* SEARCH_TAB_ICON = "search_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* MEDIA_TAB_ICON = "camera_roll_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* PERFORMANCE_TAB_ICON = "network_check_FILL0_wght300_GRAD0_opsz48.svg";
inline constexpr const char* HELP_TAB_ICON = "help_center_FILL0_wght300_GRAD0_opsz48.svg";

struct SearchPanelOptions {
  // The window's own stream: ("pipeline", name) or ("source", name).
  FiltersWidget::InitialFilter initial_filter;
  // True in the live window: performance tab, live help, no range controls.
  bool search_read_only_time = false;
  // The live window's event-bus listener (frame rates), or none.
  conn::EventbusListener* listener = nullptr;
  // How the range controls read the timeline (its read_only is taken from
  // search_read_only_time).
  TimelineAccess timeline;
};

class SearchRightNavigation : public shell::RightNavigation {
  Q_OBJECT
public:
  // `record`: the window's tree item record; the filters ask its device
  // through the guest communicator of `services`. `owner`: how the collapse button
  // folds the window's side panel away and back (none: it does nothing).
  SearchRightNavigation(const shell::AppServices& services, const QJsonObject& record,
                        SearchPanelOptions options, shell::PaneFolding owner = {},
                        QWidget* parent = nullptr);

  // Stops the performance timer and removes (closing) every tab but "Search".
  void stop();

  FiltersWidget* filters() const { return filters_; }
  MediaInfoWidget* media_info() const { return media_info_; }
  // Live only; none in the archive panel.
  PipelinePerformanceWidgetCharted* performance() const { return performance_; }
  // Archive only; none in the live panel.
  TimeManipulatorWidget2* time_manipulator() const { return time_manipulator_; }
  shell::HelpBrowserStyled* help() const { return help_; }

  // The timeline's requests for the range controls (nothing in the live panel).
  void on_from_to_be_changed(const QDateTime& from, const QDateTime& to);
  void on_zoom_requested(int delta);

Q_SIGNALS:
  void filter_changed(api::QueryFilter filter);
  void from_to_changed(QDateTime from, QDateTime to);

protected:
  QStringList _icons() override;
  void _init_ui() override;
  void _extend_bottom_toolbox() override;

private:
  shell::AppServices services_;
  QJsonObject record_;
  SearchPanelOptions options_;
  FiltersWidget* filters_ = nullptr;
  MediaInfoWidget* media_info_ = nullptr;
  PipelinePerformanceWidgetCharted* performance_ = nullptr;
  TimeManipulatorWidget2* time_manipulator_ = nullptr;
  shell::HelpBrowserStyled* help_ = nullptr;
};

}  // namespace corvexa::playback
