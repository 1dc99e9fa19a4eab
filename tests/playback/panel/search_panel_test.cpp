// The side panel as the live and the archive window build it: tabs, icons,
// help pages, the range row, forwarding to the window, and stop.

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "playback/panel/media_info_widget.h"
#include "playback/panel/pipeline_performance_widget_charted.h"
#include "playback/panel/search_right_navigation.h"
#include "playback/panel/time_manipulator_widget2.h"
#include "shell/app_services.h"
#include "shell/help_browser.h"
#include "shell/help_engine.h"
#include "shell/tab_widget.h"

using namespace corvexa::playback;
using corvexa::shell::AppServices;

namespace {

// Exposes the icon list the tab bar is built with.
class InspectedPanel : public SearchRightNavigation {
public:
  using SearchRightNavigation::SearchRightNavigation;
  // Makes the base class's list callable from a test without changing the panel itself.
  QStringList icons() { return _icons(); }
};

// The record names no address, and the tests pass no communicator, so no device is needed to build
// the panel.
QJsonObject pipeline_record() {
  return {{"id", "dev1"}, {"name", "Gate"}, {"type", "pipeline"}, {"stream", "entrance"}};
}

// Joins each tab's text and tool tip with "=", so one comparison checks the order, the names and
// the tips together.
QStringList tab_names(SearchRightNavigation& panel) {
  QStringList names;
  for (int i = 0; i < panel.tabs()->count(); ++i)
    names << panel.tabs()->tabText(i) + "=" + panel.tabs()->tabToolTip(i);
  return names;
}

// The empty timeline at the end is what leaves the live panel without range controls, in contrast
// to the archive options below.
SearchPanelOptions live_options() { return {{"pipeline", "entrance"}, true, nullptr, {}}; }

// One day that ends at noon, 2026-12-15 to 2026-12-16. Each call gives equal values, so a test can
// call it again for the expected times.
DateRange fixed_range() {
  const QDateTime to = QDateTime::fromString("2026-12-16T12:00:00", Qt::ISODate);
  return {to.addDays(-1), to};
}

// The panel asks for the range through the pointer each time, so the caller's variable must
// outlive the panel, and a later change to it is seen at the next request.
SearchPanelOptions archive_options(DateRange* range) {
  TimelineAccess timeline{[range] { return *range; }, [] { return std::nullopt; }, false};
  return {{"source", "stream1"}, false, nullptr, timeline};
}

TEST(SearchPanel, LiveTabsInOrderWithLiveHelpAndNoRangeRow) {
  AppServices services;
  InspectedPanel panel(services, pipeline_record(), live_options());
  EXPECT_EQ(panel.objectName(), "RightNavigation");
  EXPECT_EQ(panel.tabs()->tabPosition(), QTabWidget::East);
  EXPECT_EQ(tab_names(panel), (QStringList{"Search=Search", "Media info=Media info",
                                           "Performance=Performance", "Help=Help"}));
  // The icons stand in the order of the tabs, one for each.
  EXPECT_EQ(panel.icons(), (QStringList{"search_FILL0_wght300_GRAD0_opsz48.svg",
                                        "camera_roll_FILL0_wght300_GRAD0_opsz48.svg",
                                        "network_check_FILL0_wght300_GRAD0_opsz48.svg",
                                        "help_center_FILL0_wght300_GRAD0_opsz48.svg"}));
  // The accessors must return the very widgets that sit in the tabs, as stop() and the window's
  // other calls work through them.
  EXPECT_EQ(panel.tabs()->widget(0), panel.filters());
  EXPECT_EQ(panel.tabs()->widget(1), panel.media_info());
  EXPECT_EQ(panel.tabs()->widget(2), panel.performance());
  EXPECT_EQ(panel.tabs()->widget(3), panel.help());
  EXPECT_EQ(panel.help()->browser()->source(), corvexa::shell::help_source("live_video"));
  EXPECT_EQ(panel.help()->frameShape(), QFrame::NoFrame);
  EXPECT_EQ(panel.time_manipulator(), nullptr);
  EXPECT_FALSE(panel.findChild<TimeManipulatorWidget2*>());
  EXPECT_TRUE(panel.filters()->pipeline_mode());
  EXPECT_EQ(panel.filters()->initial_filter(), qMakePair(QString("pipeline"), QString("entrance")));
  // Nothing to ask without a guest communicator: the filters stay empty.
  QTest::qWait(50);
  EXPECT_TRUE(panel.filters()->metric_items().isEmpty());
  EXPECT_FALSE(panel.filters()->filter());
}

TEST(SearchPanel, ArchiveTabsWithArchiveHelpAndTheRangeRowAfterTheCollapseButton) {
  AppServices services;
  DateRange range = fixed_range();
  QJsonObject record = pipeline_record();
  // Type and stream are changed together to match the source filter in the archive options.
  record["type"] = "stream";
  record["stream"] = "stream1";
  SearchRightNavigation panel(services, record, archive_options(&range));
  EXPECT_EQ(tab_names(panel), (QStringList{"Search=Search", "Media info=Media info", "Help=Help"}));
  EXPECT_EQ(panel.performance(), nullptr);
  EXPECT_EQ(panel.help()->browser()->source(), corvexa::shell::help_source("archive_video"));
  // The third icon of the list is the performance one: the help tab names its own.
  EXPECT_EQ(panel.help()->property(corvexa::shell::ICON_BASE_NAME_ATTR).toString(),
            "help_center_FILL0_wght300_GRAD0_opsz48.svg");
  EXPECT_FALSE(panel.filters()->pipeline_mode());

  // The checks below use the range row, so the test must end here if the panel has none.
  ASSERT_TRUE(panel.time_manipulator());
  QHBoxLayout* toolbox = panel.bottom_toolbox();
  // The row may hold further items, so only its first two places are fixed.
  ASSERT_GE(toolbox->count(), 2);
  EXPECT_EQ(toolbox->itemAt(0)->widget(), panel.expand_button());
  EXPECT_EQ(toolbox->itemAt(1)->widget(), panel.time_manipulator());
  for (QPushButton* button : panel.time_manipulator()->quick_buttons())
    EXPECT_TRUE(button->isEnabled());
}

TEST(SearchPanel, ForwardsTheRangeControlsAndTheFilters) {
  AppServices services;
  DateRange range = fixed_range();
  SearchRightNavigation panel(services, pipeline_record(), archive_options(&range));
  QSignalSpy ranges(&panel, &SearchRightNavigation::from_to_changed);
  QSignalSpy filters(&panel, &SearchRightNavigation::filter_changed);

  // With the clock fixed at noon the -1h button must give exactly 11:00 to 12:00; with the real
  // time the expected values would shift between click and check.
  panel.time_manipulator()->set_clock([] { return fixed_range().second; });
  QTest::mouseClick(panel.time_manipulator()->quick_buttons()[2], Qt::LeftButton);  // -1h
  // One click changes both ends of the range but must be reported once, with the pair complete.
  ASSERT_EQ(ranges.size(), 1);
  EXPECT_EQ(ranges[0][0].toDateTime(), fixed_range().second.addSecs(-3600));
  EXPECT_EQ(ranges[0][1].toDateTime(), fixed_range().second);

  // The timeline's request goes through the pop-up: From, then To.
  ranges.clear();
  const QDateTime from = QDateTime::fromString("2026-12-10T00:00:00", Qt::ISODate);
  const QDateTime to = QDateTime::fromString("2026-12-11T00:00:00", Qt::ISODate);
  panel.on_from_to_be_changed(from, to);
  // Setting From and then To reports a change each time. Only the second report holds both new
  // ends, so only that one is compared.
  ASSERT_EQ(ranges.size(), 2);
  EXPECT_EQ(ranges[1][0].toDateTime(), from);
  EXPECT_EQ(ranges[1][1].toDateTime(), to);

  ranges.clear();
  // The panel reads the current range from this variable, so it has to be set before the zoom; the
  // window itself would do this on receiving the change.
  range = {from, to};
  panel.on_zoom_requested(120);
  ASSERT_FALSE(ranges.isEmpty());
  // The day from 00:00 to 24:00 loses six hours at each end, which leaves 06:00 to 18:00: half the
  // length around the same middle.
  EXPECT_EQ(ranges.last()[0].toDateTime(), from.addSecs(6 * 3600));
  EXPECT_EQ(ranges.last()[1].toDateTime(), to.addSecs(-6 * 3600));

  const corvexa::api::QueryFilter filter({{{"__name__", "alert_val"}, {"pipeline", "entrance"}}},
                                         false, {{"pipeline", "entrance"}});
  // Emitted from the filters as if the user had changed them; the panel must pass the filter on
  // unchanged, and once.
  Q_EMIT panel.filters()->filter_changed(filter);
  ASSERT_EQ(filters.size(), 1);
  EXPECT_EQ(filters[0][0].value<corvexa::api::QueryFilter>(), filter);
}

TEST(SearchPanel, LiveStopEndsTheTimerAndKeepsOnlySearch) {
  AppServices services;
  SearchRightNavigation panel(services, pipeline_record(), live_options());
  panel.resize(400, 600);
  // A widget counts as visible only when its window is shown, so without this the visibility
  // checks below would mean nothing.
  panel.show();
  // Both pointers are taken before stop() and used after it, so stop() may remove and close these
  // widgets but must not delete them at once.
  PipelinePerformanceWidgetCharted* performance = panel.performance();
  MediaInfoWidget* media = panel.media_info();
  ASSERT_TRUE(performance->timer().isActive());
  // Only the current tab's page is visible, so the media tab is brought to the front first;
  // otherwise it would be hidden already and the check after stop() would prove nothing.
  panel.tabs()->setCurrentIndex(1);
  ASSERT_TRUE(media->isVisible());
  panel.stop();
  EXPECT_FALSE(performance->timer().isActive());
  EXPECT_EQ(tab_names(panel), QStringList{"Search=Search"});
  EXPECT_FALSE(media->isVisible()) << "the removed tabs' widgets are closed";
  EXPECT_TRUE(panel.filters()->isVisible());
  // The live panel has no range controls to forward to.
  panel.on_zoom_requested(1);
  panel.on_from_to_be_changed(QDateTime::currentDateTime(), QDateTime::currentDateTime());
}

TEST(SearchPanel, ArchiveStopKeepsTheRangeRow) {
  AppServices services;
  DateRange range = fixed_range();
  SearchRightNavigation panel(services, pipeline_record(), archive_options(&range));
  // Stopping takes away the tabs other than Search, but the range row belongs to the toolbox at
  // the bottom and must survive.
  panel.stop();
  EXPECT_EQ(tab_names(panel), QStringList{"Search=Search"});
  EXPECT_TRUE(panel.time_manipulator());
}

}  // namespace
