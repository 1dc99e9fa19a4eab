// The archive window on the offscreen platform without a device: what the
// registered class builds for stream and pipeline items, the opening range,
// the splitters, and what it does with no tunnel and after stop.

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QSplitter>

#include "core/resource_names.h"
#include "core/settings.h"
#include "playback/archive_window/archive_stream_filtered.h"
#include "playback/panel/filters_widget.h"
#include "playback/panel/search_right_navigation.h"
#include "playback/players/player.h"
#include "playback/timeline/time_bar.h"
#include "playback/timeline/timeline_widget.h"
#include "shell/window_openers.h"

namespace corvexa::playback {
namespace {

// The build test reads these values back: name and stream make up the window title "Gate stream1 -
// archive", group_name reaches the player, and the player's device settings must equal the whole
// record.
QJsonObject item(const char* type) {
  return {{"id", "dev-1"},       {"name", "Gate"},        {"type", type},
          {"stream", "stream1"}, {"group_name", "North"}, {"ip", "10.0.0.1"}};
}

// Goes through registration and the window opener instead of the constructor, so the class lookup
// is exercised too. It registers on each call, so repeated registration in one process has to be
// harmless. The default services bring no tunnel, which the not-connected checks below rely on.
std::unique_ptr<ArchiveStreamFiltered> create(const QJsonObject& record,
                                              const shell::AppServices& services = {}) {
  register_archive_window_class();
  shell::MainAreaWindow* window =
      shell::create_window(services, shell::ARCHIVE_WINDOW_CLASS, record, ARCHIVE_ICON);
  // The cast gives null when the opener returns nothing or another class. The EXPECT records that
  // without leaving the helper, so each caller has to stop on a null result with its own
  // ASSERT_TRUE.
  auto* archive = qobject_cast<ArchiveStreamFiltered*>(window);
  EXPECT_TRUE(archive);
  // The returned unique_ptr owns the window. With delete-on-close left on, closing it would delete
  // it a second time.
  if (archive) archive->setAttribute(Qt::WA_DeleteOnClose, false);
  return std::unique_ptr<ArchiveStreamFiltered>(archive);
}

// One row of the build test: the item type, the two settings stored before the window is built,
// and the label expected in the first half of the panel's initial filter, whose second half is the
// stream name.
struct BuildCase {
  const char* name;
  const char* type;
  bool precise;
  bool compact;
  const char* filter_label;
};

class ArchiveWindowBuild : public ::testing::TestWithParam<BuildCase> {};

TEST_P(ArchiveWindowBuild, RegisteredClassBuildsTheWindowForTheItem) {
  const BuildCase& row = GetParam();
  // Both settings are written before create(), because the timeline is expected to have them once
  // the window is built. Writing them in either case, true or false, keeps one row's values from
  // leaking into the next.
  set_settings_ui_value("arch_events_precize_mode", row.precise);
  set_settings_ui_value("timeline_smaller_mode", row.compact);
  const QJsonObject record = item(row.type);
  auto window = create(record);
  ASSERT_TRUE(window);

  EXPECT_EQ(window->window_class(), shell::ARCHIVE_WINDOW_CLASS);
  EXPECT_EQ(window->unique_id(), shell::unique_id_candidate(record, shell::ARCHIVE_WINDOW_CLASS));
  EXPECT_EQ(window->window_name(), "Gate stream1 - archive");
  EXPECT_EQ(window->icon_base_name(), ARCHIVE_ICON);
  EXPECT_EQ(window->tab_color(), ARCHIVE_COLOR);
  EXPECT_EQ(window->navi_widget(), nullptr);
  // The mark starts out true even with default services.
  EXPECT_TRUE(window->property(ArchiveStreamFiltered::CONNECTED_PROPERTY).toBool());

  const bool pipeline = QString(row.type) == "pipeline";
  EXPECT_EQ(window->pipeline_mode(), pipeline);
  TimelineWidget* timeline = window->timeline();
  EXPECT_EQ(timeline->pipeline_mode(), pipeline);
  EXPECT_FALSE(timeline->read_only());
  EXPECT_EQ(timeline->precise_data_mode(), row.precise);
  EXPECT_EQ(timeline->compact_mode(), row.compact);
  EXPECT_EQ(window->panel()->filters()->initial_filter(),
            qMakePair(QString(row.filter_label), QString("stream1")));
  EXPECT_TRUE(window->panel()->time_manipulator());
  EXPECT_EQ(window->player()->window_name(), "Gate stream1 - archive");
  EXPECT_EQ(window->player()->group_name(), "North");
  EXPECT_EQ(window->player()->device_settings(), record);
  EXPECT_TRUE(window->player()->archive_link_settings().isEmpty());

  QSplitter* vertical = window->vertical_splitter();
  QSplitter* top = window->top_splitter();
  ASSERT_EQ(vertical->count(), 2);
  EXPECT_EQ(vertical->orientation(), Qt::Vertical);
  EXPECT_EQ(vertical->widget(0), top);
  EXPECT_EQ(vertical->widget(1), timeline);
  ASSERT_EQ(top->count(), 2);
  EXPECT_EQ(top->widget(0), window->player());
  EXPECT_EQ(top->widget(1), window->panel());
  for (QSplitter* splitter : {vertical, top})
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(splitter->isCollapsible(i));

  QProgressBar* bar = window->buffering_bar();
  EXPECT_EQ(bar->format(), "Buffering %p%");
  EXPECT_EQ(bar->size(), QSize(120, 18));
  EXPECT_EQ(bar->maximum(), 100);
  // Emitting the player's own signal stands in for real playback. On a bar with maximum 100, a
  // report of 40 must show as 40 straight away, with no event loop run in between.
  Q_EMIT window->player()->buffering(40);
  EXPECT_EQ(bar->value(), 40);
}

// The second row turns both settings on together with the pipeline type. The row names become part
// of the test names, so they must stay alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Archive, ArchiveWindowBuild,
    ::testing::Values(BuildCase{"Stream", "stream", false, false, "source"},
                      BuildCase{"PipelinePreciseCompact", "pipeline", true, true, "pipeline"}),
    [](const ::testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.name); });

TEST(ArchiveWindowRange, OpensOnTheHistoryWithItsLaterHalfProposed) {
  const struct {
    std::optional<int> history;
    int expected;
  } cases[] = {{std::nullopt, 86400}, {3 * 3600, 3 * 3600}};
  // The row without a stored history must come first, since the other one writes the setting. The
  // proposed interval ends now and covers half the range: 43200 s of 86400, then 5400 s of 10800.
  for (const auto& row : cases) {
    if (row.history) set_settings_ui_value("arch_preview_sec", *row.history);
    const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    auto window = create(item("stream"));
    ASSERT_TRUE(window);
    const auto [from, to] = window->timeline()->get_from_to_millis();
    EXPECT_NEAR(to / 1000.0, now, 5) << row.expected;
    EXPECT_NEAR((to - from) / 1000.0, row.expected, 5) << row.expected;
    const TimeBar* bar = window->timeline()->time_bar();
    ASSERT_TRUE(bar->interval_start() && bar->interval_finish());
    EXPECT_NEAR(*bar->interval_finish(), now, 5);
    EXPECT_NEAR(*bar->interval_finish() - *bar->interval_start(), row.expected / 2.0, 1);
  }
}

// An alert's "archive" link: the shown range of the default history length
// is centred on the moment, but never ends after now; the moment is selected.
TEST(ArchiveWindowGoToTime, ShowsTheMomentAndSelectsIt) {
  // Set explicitly because the range test may have left three hours stored.
  set_settings_ui_value("arch_preview_sec", 86400);
  for (const qint64 ago_s : {2 * 86400LL, 600LL}) {
    auto window = create(item("stream"));
    ASSERT_TRUE(window);
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime moment = now.addSecs(-ago_s);
    window->go_to_time(moment);
    const auto [from, to] = window->timeline()->get_from_to_millis();
    // Half of 86400 s is 43200 s. For a moment two days ago, the range ends 12 hours after it,
    // which is still in the past. For one 600 s ago that end would lie 42600 s ahead, so now wins
    // and the moment is no longer in the middle.
    const double expected_to = std::min(now.toSecsSinceEpoch(), moment.toSecsSinceEpoch() + 43200);
    EXPECT_NEAR(to / 1000.0, expected_to, 5) << ago_s;
    EXPECT_NEAR((to - from) / 1000.0, 86400, 5) << ago_s;
    EXPECT_EQ(window->selected_time().toSecsSinceEpoch(), moment.toSecsSinceEpoch()) << ago_s;
    // Without a tunnel the listing is not even asked for.
    EXPECT_EQ(window->status_text()->text(), STATUS_NOT_CONNECTED) << ago_s;
  }
}

TEST(ArchiveWindowSplitter, PanelButtonFoldsTowardsThePlayerAndBack) {
  auto window = create(item("stream"));
  ASSERT_TRUE(window);
  // Splitter widths mean something only once the window has a size and has been laid out, so both
  // calls must precede the first sizes().
  window->resize(1200, 800);
  window->show();
  QSplitter* top = window->top_splitter();
  const QList<int> shown = top->sizes();
  ASSERT_GT(shown[1], 0);
  // Neither pane collapses: folding leaves each at its minimum.
  window->panel()->expand();
  // The same call folds and unfolds: the first gives the panel's width to the player, the second
  // must bring back exactly the widths recorded at the start.
  EXPECT_GT(top->sizes()[0], shown[0]);
  EXPECT_LT(top->sizes()[1], shown[1]);
  window->panel()->expand();
  EXPECT_EQ(top->sizes(), shown);
  // Folds the other way, shrinking the player in favour of the panel.
  window->collapseSplitter(true);
  EXPECT_LT(top->sizes()[0], shown[0]);
  EXPECT_GT(top->sizes()[1], shown[1]);
  window->restoreSplitter();
  EXPECT_EQ(top->sizes(), shown);
}

TEST(ArchiveWindowWithoutTunnel, ChoosingATimeSaysNotConnectedAndPlaysNothing) {
  auto window = create(item("stream"));
  ASSERT_TRUE(window);
  Q_EMIT window->timeline()->dt_selected(QDateTime::currentSecsSinceEpoch() - 600.0);
  EXPECT_EQ(window->status_text()->text(), STATUS_NOT_CONNECTED);
  EXPECT_FALSE(window->current_segment());
  EXPECT_FALSE(window->player()->has_media_player());
  // Position reports without a segment do not move the cursor.
  Q_EMIT window->player()->pos_changed(5000);
  // No cursor at all, or one within the last hour, is accepted, which leaves room for the time
  // chosen 600 s ago. A position of 5000 counted from a missing segment start would put the cursor
  // in 1970 and fail here.
  EXPECT_FALSE(window->timeline()->get_tpos() &&
               *window->timeline()->get_tpos() < QDateTime::currentSecsSinceEpoch() - 3600.0);
}

TEST(ArchiveWindowStop, IgnoresThePlayerAndTheTimelineAfterwards) {
  auto window = create(item("stream"));
  ASSERT_TRUE(window);
  // Shows that the player's state reaches the status text before the stop, so the silence checked
  // afterwards is due to stop().
  Q_EMIT window->player()->state_changed("Paused");
  EXPECT_EQ(window->status_text()->text(), "Paused");
  window->stop();
  window->stop();  // again, as the close sequence may
  EXPECT_TRUE(window->stopping());
  Q_EMIT window->player()->state_changed("Playing ...");
  Q_EMIT window->player()->buffering(70);
  Q_EMIT window->timeline()->dt_selected(QDateTime::currentSecsSinceEpoch() - 600.0);
  // This covers the late choice as well as the late state: without a tunnel, a choice that was
  // still handled would have replaced "Paused" with the not-connected text.
  EXPECT_EQ(window->status_text()->text(), "Paused");
  EXPECT_EQ(window->buffering_bar()->value(), 0);
  EXPECT_FALSE(window->selected_time().isValid());
}

}  // namespace
}  // namespace corvexa::playback
