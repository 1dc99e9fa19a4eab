#pragma once
// The side panel and the timeline of a player window kept in step: the
// panel's filters and range reach the timeline, the timeline's range
// changes and zoom requests reach the panel's range controls.

namespace corvexa::playback {

class SearchRightNavigation;
class TimelineWidget;

void link_panel_and_timeline(SearchRightNavigation* panel, TimelineWidget* timeline);

}  // namespace corvexa::playback
