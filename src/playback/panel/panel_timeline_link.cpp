/*
 * Joins panel and timeline by signals in both directions, so neither class needs to know the
 * other. Qt drops the connections when either object is destroyed.
 */
#include "playback/panel/panel_timeline_link.h"

#include "playback/panel/search_right_navigation.h"
#include "playback/timeline/timeline_widget.h"

namespace corvexa::playback {

void link_panel_and_timeline(SearchRightNavigation* panel, TimelineWidget* timeline) {
  QObject::connect(panel, &SearchRightNavigation::filter_changed, timeline,
                   &TimelineWidget::filter_changed);
  QObject::connect(panel, &SearchRightNavigation::from_to_changed, timeline,
                   &TimelineWidget::from_to_changed);
  // In the archive panel, an accepted range returns to the timeline through from_to_changed.
  QObject::connect(timeline, &TimelineWidget::from_to_be_changed, panel,
                   &SearchRightNavigation::on_from_to_be_changed);
  QObject::connect(timeline, &TimelineWidget::zoom_requested, panel,
                   &SearchRightNavigation::on_zoom_requested);
}

}  // namespace corvexa::playback
