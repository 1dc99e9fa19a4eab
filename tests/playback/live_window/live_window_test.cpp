// The live window with a tunnel of the test's own and short timings: the
// start attempts while the tunnel is down and none after closing, the
// player's notifications and the worker's reports turned into the status,
// the playing mark and the hatch, the live timeline's fixed range, the side
// panel folding, and through the openers and layouts: one window per item
// for both players, with the same id.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSettings>
#include <QSplitter>
#include <QTest>

#include "conn/eventbus_listener.h"
#include "core/resource_names.h"
#include "core/settings.h"
#include "playback/live/async_painted_widget.h"
#include "playback/live/live_playback.h"
#include "playback/live/picture_probe.h"
#include "playback/live/player_widget.h"
#include "playback/live/rtsp_stand_in.h"
#include "playback/live_window/live_window_classes.h"
#include "playback/live_window/live_window_fixture.h"
#include "playback/live_window/painted_live_picture.h"
#include "playback/panel/search_right_navigation.h"
#include "playback/players/player.h"
#include "playback/players/player_constants.h"
#include "playback/timeline/timeline_widget.h"
#include "shell/detachable_tab_widget.h"
#include "shell/main_area.h"
#include "shell/window_openers.h"
#include "shell/window_persistence.h"
#include "support/free_port.h"
#include "support/test_shell_window.h"
#include "widgets/stylable.h"

namespace corvexa::playback::test {
namespace {

using namespace std::chrono_literals;

// Capture 1 is the message after the time stamp, which has six fractional digits and a UTC offset.
const QRegularExpression ERROR_STATUS(
    R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}[+-]\d\d:\d\d (.*)$)");

// The file goes before the caches are reset, so that a later reload cannot bring back what an
// earlier test had set.
void reset_ui_settings() {
  QFile::remove(get_settings_path("config_ui.json"));
  reset_settings_caches();
}

// Runs each test with both variants. The tunnel starts down, so a window finds no stream until the
// test calls up(). Windows are locals of the test body and die before tunnel_, which their lookup
// function points to.
class LiveWindowTest : public ::testing::TestWithParam<LiveVariant> {
protected:
  void SetUp() override { reset_ui_settings(); }
  std::unique_ptr<LiveStreamFiltered> window(std::chrono::milliseconds reconnect = 300ms) {
    return make_live_window(GetParam(), tunnel_, reconnect);
  }
  FakeTunnel tunnel_;
};

TEST_P(LiveWindowTest, IsALiveWindowOfItsPipelineWithAReadOnlyPipelineTimeline) {
  auto live = window();
  EXPECT_EQ(live->window_class(), "LiveStreamFiltered");
  EXPECT_EQ(live->window_name(), "yard people - live");
  EXPECT_EQ(live->tab_color(), LIVE_COLOR);
  EXPECT_TRUE(live->icon_name().endsWith(LIVE_ICON));
  EXPECT_EQ(live->property(PLAYING_PROPERTY), QVariant(false));
  // The expected id is made from the record and the class name alone, so both variants must arrive
  // at the same one.
  EXPECT_EQ(live->unique_id(), shell::unique_id_candidate(pipeline_record(), "LiveStreamFiltered"));
  EXPECT_EQ(live->navi_widget(), nullptr) << "the side panel sits inside the window";
  EXPECT_TRUE(live->timeline()->pipeline_mode());
  EXPECT_TRUE(live->timeline()->read_only());
  EXPECT_EQ(live->top_splitter()->widget(0), live->picture()->widget());
  EXPECT_EQ(live->top_splitter()->widget(1), live->panel());
  EXPECT_EQ(live->content_splitter()->widget(1), live->timeline());
  EXPECT_NE(live->panel()->performance(), nullptr);
  EXPECT_EQ(live->panel()->time_manipulator(), nullptr);
  EXPECT_EQ(live->buffering_bar()->size(),
            QSize(BUFFERING_PROGRESS_WIDTH, BUFFERING_PROGRESS_HEIGTH));
  EXPECT_EQ(live->buffering_bar()->format(), BUFFERING_PROGRESS_FORMAT);
  // Only the standard variant has a Player; the alternative one returns null here.
  EXPECT_EQ(live->picture()->player() != nullptr, GetParam() == LiveVariant::STANDARD);
}

TEST_P(LiveWindowTest, TriesAgainEveryReconnectTimeoutWhileTheTunnelIsDown) {
  auto live = window(300ms);
  // Four lookups give three gaps to measure. At 300 ms apart they take about 900 ms, well within
  // the limit.
  ASSERT_TRUE(wait_until([&] { return tunnel_.lookups_ms().size() >= 4; }, 3000));
  EXPECT_EQ(live->status_text(), STATUS_NOT_CONNECTED);
  EXPECT_FALSE(live->is_playing());
  EXPECT_TRUE(live->retry_pending());
  const QList<qint64>& at = tunnel_.lookups_ms();
  EXPECT_LT(at[0], 300) << "the first attempt follows the construction closely";
  // Five percent off 300 ms is 285, so 280 is a firm lower bound, while 450 leaves room for a busy
  // machine yet stays below two periods.
  for (qsizetype i = 1; i < at.size(); ++i) {
    // Coarse timers may fire up to 5 % early.
    EXPECT_GE(at[i] - at[i - 1], 280) << "attempt " << i;
    EXPECT_LT(at[i] - at[i - 1], 450) << "attempt " << i;
  }
  EXPECT_EQ(tunnel_.looked_up_ids().first(), "dev-7");
  EXPECT_TRUE(live->url().isEmpty());
}

TEST_P(LiveWindowTest, ClosingWhileARetryIsPendingOpensNothingAndTriesNoMore) {
  RtspStandIn server(RtspStandIn::Mode::SILENT);
  ASSERT_TRUE(server.ok());
  auto live = window(200ms);
  ASSERT_TRUE(wait_until([&] { return !tunnel_.lookups_ms().isEmpty(); }, 2000));
  ASSERT_TRUE(live->retry_pending());
  live->stop();
  live->close();
  // The tunnel comes up only after closing, so a retry left behind would find a port and connect
  // to the server. The 800 ms below cover four retry periods.
  tunnel_.up(server.port());
  spin(800);
  EXPECT_EQ(tunnel_.lookups_ms().size(), 1);
  EXPECT_FALSE(live->retry_pending());
  EXPECT_EQ(server.accepted(), 0) << "a closed window opened the stream";
}

TEST_P(LiveWindowTest, AWindowDestroyedWithoutStopTriesNoMore) {
  auto live = window(200ms);
  ASSERT_TRUE(wait_until([&] { return !tunnel_.lookups_ms().isEmpty(); }, 2000));
  live.reset();
  // Three retry periods pass, so a timer that outlived the window would show as a second lookup.
  // The log is in tunnel_, which is still alive.
  spin(600);
  EXPECT_EQ(tunnel_.lookups_ms().size(), 1);
}

TEST_P(LiveWindowTest, TheTimelineKeepsItsRangeWhileTheCursorRunsPastItsEnd) {
  // Set before the window is made, as the range is checked right after construction: 600 seconds
  // give 600,000 ms.
  set_settings_ui_value("live_preview_sec", 600);
  const qint64 opened_ms = QDateTime::currentMSecsSinceEpoch();
  auto live = window();
  const auto [from, to] = live->timeline()->get_from_to_millis();
  EXPECT_EQ(to - from, 600'000);
  // The range ends at the moment of opening; two seconds are allowed for building the window.
  EXPECT_LE(std::abs(to - opened_ms), 2000);
  for (const double past_end : {1.0, 30.0, 90.0}) {
    // The timeline's range is in milliseconds but the cursor is in seconds, hence the division.
    const double cursor = static_cast<double>(to) / 1000 + past_end;
    Q_EMIT live->picture()->cursor_moved(cursor);
    ASSERT_TRUE(live->timeline()->get_tpos().has_value());
    EXPECT_DOUBLE_EQ(*live->timeline()->get_tpos(), cursor);
    // Comparing both ends catches a range that shifts with the cursor as well as one that
    // stretches to reach it.
    EXPECT_EQ(live->timeline()->get_from_to_millis(), std::make_pair(from, to));
  }
}

TEST_P(LiveWindowTest, ThePanelsCollapseButtonFoldsTheTopSplitterAndBringsItBack) {
  auto live = window();
  live->show();
  // The splitter gets its real sizes only when the window is laid out, so the sizes to compare
  // with are read after this.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(live.get()));
  const QList<int> before = live->top_splitter()->sizes();
  ASSERT_GT(before[0], 0);
  ASSERT_GT(before[1], 0);
  struct Fold {
    bool left;
    // Index in sizes() of the side that must shrink; the other side is 1 - emptied. Folding with
    // left false shrinks the panel at index 1, with left true the picture at index 0.
    int emptied;
  };
  // Neither side is collapsible: the folded one keeps its minimum (the
  // panel its expand button), the other gets the rest.
  for (const Fold fold : {Fold{false, 1}, Fold{true, 0}}) {
    live->collapseSplitter(fold.left);
    const QList<int> folded = live->top_splitter()->sizes();
    EXPECT_LT(folded[fold.emptied], before[fold.emptied]) << "left " << fold.left;
    EXPECT_GT(folded[1 - fold.emptied], before[1 - fold.emptied]) << "left " << fold.left;
    live->restoreSplitter();
    EXPECT_EQ(live->top_splitter()->sizes(), before) << "left " << fold.left;
  }
  // The panel's own button goes through the window.
  live->panel()->expand();
  EXPECT_LT(live->top_splitter()->sizes()[1], before[1]);
  // The same call works as a toggle: the first one folded the panel, this one has to restore the
  // exact sizes.
  live->panel()->expand();
  EXPECT_EQ(live->top_splitter()->sizes(), before);
}

INSTANTIATE_TEST_SUITE_P(Variants, LiveWindowTest,
                         ::testing::Values(LiveVariant::STANDARD, LiveVariant::ALTERNATIVE),
                         [](const auto& info) { return std::string(variant_name(info.param)); });

// Opens a standard window on a server that accepts and never answers, so no stream plays and the
// tests emit the player's signals themselves. live_ is declared after server_ and tunnel_ and is
// therefore destroyed before them.
class StandardLiveWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    reset_ui_settings();
    ASSERT_TRUE(server_.ok());
    tunnel_.up(server_.port());
    live_ = make_live_window(LiveVariant::STANDARD, tunnel_, 300ms);
    // The url stays empty while the tunnel is down, so a filled one shows that a start attempt has
    // found the port.
    ASSERT_TRUE(wait_until([&] { return !live_->url().isEmpty(); }, 2000));
    player_ = live_->picture()->player();
    ASSERT_NE(player_, nullptr);
  }
  RtspStandIn server_{RtspStandIn::Mode::SILENT};
  FakeTunnel tunnel_;
  std::unique_ptr<LiveStreamFiltered> live_;
  // Not owned here: it comes from the picture of live_ and must not be used once that window is
  // gone.
  Player* player_ = nullptr;
};

TEST_F(StandardLiveWindowTest, PlayerNotificationsDriveStatusMarkBufferingAndRetries) {
  EXPECT_EQ(live_->url(), QString("rtsp://localhost:%1/people").arg(server_.port()));
  EXPECT_FALSE(live_->retry_pending());

  // The checks follow each emit without turning the event loop, so the window has to handle these
  // signals synchronously.
  Q_EMIT player_->buffering(42);
  EXPECT_EQ(live_->buffering_bar()->text(), "Buffering 42%");
  Q_EMIT player_->state_changed("Playing ...");
  // Text and code arrive as separate signals: the text is what the status shows, the code is what
  // switches the playing mark.
  Q_EMIT player_->state_changed_code(STATE_PLAYING);
  EXPECT_EQ(live_->status_text(), "Playing ...");
  EXPECT_TRUE(live_->is_playing());
  EXPECT_EQ(live_->property(PLAYING_PROPERTY), QVariant(true));
  Q_EMIT player_->state_changed_code(STATE_PAUSED);
  EXPECT_EQ(live_->property(PLAYING_PROPERTY), QVariant(false));
  EXPECT_FALSE(live_->retry_pending()) << "a pause is no reason to reconnect";

  // Taken before the stop, so that index attempts - 1 is the last lookup before it and a larger
  // size means that a retry has run.
  const qsizetype attempts = tunnel_.lookups_ms().size();
  Q_EMIT player_->state_changed_code(STATE_PLAYING);
  Q_EMIT player_->state_changed("Stopped");
  Q_EMIT player_->state_changed_code(STATE_STOPED);
  EXPECT_EQ(live_->status_text(), "Stopped");
  EXPECT_FALSE(live_->is_playing());
  EXPECT_TRUE(live_->retry_pending());
  ASSERT_TRUE(wait_until([&] { return tunnel_.lookups_ms().size() > attempts; }, 1000));
  // The retry is scheduled after the earlier lookup, so the gap is at least one 300 ms period,
  // less the 5 % by which a coarse timer may be early.
  EXPECT_GE(tunnel_.lookups_ms().last() - tunnel_.lookups_ms()[attempts - 1], 280);

  // Once stopping, a late "stopped" schedules nothing.
  live_->stop();
  // The signal still reaches the window, which exists until the fixture is destroyed; what is
  // checked is that it no longer starts the retry timer.
  Q_EMIT player_->state_changed_code(STATE_STOPED);
  EXPECT_FALSE(live_->retry_pending());
}

// Each test chooses its own port, so the window is made in open_at and not in SetUp. It is shown
// as well, because these tests look at what the widget paints.
class AlternativeLiveWindowTest : public ::testing::Test {
protected:
  void SetUp() override { reset_ui_settings(); }
  void open_at(int port) {
    tunnel_.up(port);
    live_ = make_live_window(LiveVariant::ALTERNATIVE, tunnel_, 300ms);
    live_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(live_.get()));
    ASSERT_TRUE(wait_until([&] { return !live_->url().isEmpty(); }, 2000));
  }
  // The cast relies on open_at having made the ALTERNATIVE variant, whose picture is a
  // PaintedLivePicture.
  PaintedLivePicture& picture() { return *static_cast<PaintedLivePicture*>(live_->picture()); }
  bool hatched() {
    // Judges the rendered pixels, not a flag: the widget counts as hatched when more than a fifth
    // of the probed right edge is hatch.
    return hatch_share_at_right_edge(picture().player_widget()->painted()->grab().toImage()) > 0.2;
  }
  FakeTunnel tunnel_;
  std::unique_ptr<LiveStreamFiltered> live_;
};

TEST_F(AlternativeLiveWindowTest, WorkerReportsGiveTheStatusTheHatchAndThePlayingMark) {
  // Takes the connection and stays silent, so the stream never really opens and the success below
  // can only come from the test.
  RtspStandIn server(RtspStandIn::Mode::SILENT);
  open_at(server.port());
  EXPECT_EQ(live_->status_text(), "Playing");
  EXPECT_TRUE(hatched()) << "not live before the worker reports the stream open";
  EXPECT_FALSE(live_->is_playing());

  BufferedVideoWorker& worker = picture().playback().worker();
  // An empty type is the worker's way of reporting success, the same reading as in
  // WorkerRecorder::Report::success().
  Q_EMIT worker.error_received({}, {}, {});
  EXPECT_EQ(live_->status_text(), "Playing");
  EXPECT_FALSE(hatched());
  EXPECT_EQ(live_->property(PLAYING_PROPERTY), QVariant(true));

  // The fixed part has 43 characters, so the text is 113 long. Cut to 64 it keeps all of the fixed
  // part and 21 of the 70 z's, which shows where the status ends.
  const QString long_text =
      QString("Cannot read the stream (Connection reset): ") + QString(70, 'z');
  Q_EMIT worker.error_received(BufferedVideoWorker::ERROR_STREAM, long_text, "trace");
  const auto match = ERROR_STATUS.match(live_->status_text());
  ASSERT_TRUE(match.hasMatch()) << live_->status_text().toStdString();
  EXPECT_EQ(match.captured(1), long_text.left(64));
  EXPECT_TRUE(hatched());
  EXPECT_EQ(live_->property(PLAYING_PROPERTY), QVariant(false));
  EXPECT_FALSE(live_->retry_pending()) << "the worker retries on its own";
}

TEST_F(AlternativeLiveWindowTest, AStreamThatCannotBeOpenedIsHatchedOverThePlainBackground) {
  // No server is started for this port, so here the error comes from the worker itself and not
  // from an emitted signal.
  open_at(corvexa::test::free_port());
  ASSERT_TRUE(wait_until([&] { return ERROR_STATUS.match(live_->status_text()).hasMatch(); }, 5000))
      << live_->status_text().toStdString();
  // The length of a real error text is not known beforehand, so only the limit of 64 characters is
  // checked.
  EXPECT_LE(ERROR_STATUS.match(live_->status_text()).captured(1).size(), 64);
  EXPECT_FALSE(picture().player_widget()->painted()->has_frame());
  EXPECT_TRUE(hatched());
  EXPECT_FALSE(live_->is_playing());
}

// Through the openers and the layouts, as the main window makes them.
class LiveWindowOpeningTest : public ::testing::Test {
protected:
  void SetUp() override {
    reset_ui_settings();
    register_live_window_classes();
    // shell_ is the parent and also takes it as central widget, so the raw pointer is not deleted
    // here.
    area_ = new shell::MainArea(&shell_);
    shell_.set_main_area(area_);
    shell_.setCentralWidget(area_);
    shell_.show();
  }
  // Closes the windows while the area and the shell still exist.
  void TearDown() override { area_->close_all_widgets(); }
  QList<shell::MainAreaWindow*> windows() const { return area_->get_all_widgets(); }
  // An index past the end gives a null pointer and so does a window of another class, so tests can
  // check for null before using the result.
  LiveStreamFiltered* live(int index) const {
    return qobject_cast<LiveStreamFiltered*>(windows().value(index));
  }

  corvexa::test::TestShellWindow shell_;
  shell::MainArea* area_ = nullptr;
};

TEST_F(LiveWindowOpeningTest, OpeningTheSameItemTwiceFocusesTheFirstWindowOfEitherPlayer) {
  for (const bool alternative : {false, true}) {
    SCOPED_TRACE(alternative ? "alternative" : "standard");
    // Set before the windows are opened, since the choice of player applies to windows made
    // afterwards.
    set_settings_ui_value("live_alternative_player", alternative);
    shell::open_live_window(pipeline_record("people"));
    shell::open_live_window(pipeline_record("cars"));
    ASSERT_EQ(windows().size(), 2);
    EXPECT_EQ(area_->tabs()->currentIndex(), 1);
    shell::open_live_window(pipeline_record("people"));
    EXPECT_EQ(windows().size(), 2);
    // The second window was current at index 1. Asking for the first item again must add nothing
    // and bring index 0 to the front.
    EXPECT_EQ(area_->tabs()->currentIndex(), 0);
    EXPECT_EQ(area_->tabs()->tabText(0), "yard people - live");
    // Counting the child widgets of each kind proves which player both windows really use.
    EXPECT_EQ(area_->findChildren<Player*>().size(), alternative ? 0 : 2);
    EXPECT_EQ(area_->findChildren<PlayerWidget*>().size(), alternative ? 2 : 0);
    area_->close_all_widgets();
    // Closed windows are deleted through posted events. Sending these now removes the players of
    // this round, so that the next round's counts start from none.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(LiveWindowOpeningTest, SwitchingThePlayerReachesOnlyLaterWindowsWithTheSameId) {
  shell::open_live_window(pipeline_record());
  ASSERT_NE(live(0), nullptr);
  // Copied as a value, because the window it comes from is closed before the comparison.
  const double id = live(0)->unique_id();
  EXPECT_EQ(live(0)->variant(), LiveVariant::STANDARD);

  set_settings_ui_value("live_alternative_player", true);
  shell::open_live_window(pipeline_record());
  ASSERT_EQ(windows().size(), 1);
  EXPECT_EQ(live(0)->variant(), LiveVariant::STANDARD) << "the open window keeps its player";

  area_->close_all_widgets();
  // Gets rid of the closed window at once, so that the next opening makes a new one with the
  // changed setting.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  shell::open_live_window(pipeline_record());
  ASSERT_EQ(windows().size(), 1);
  EXPECT_EQ(live(0)->variant(), LiveVariant::ALTERNATIVE);
  EXPECT_EQ(live(0)->unique_id(), id);
  EXPECT_EQ(live(0)->window_class(), "LiveStreamFiltered");
}

TEST_F(LiveWindowOpeningTest, ASavedLayoutWithALiveWindowReopensIt) {
  const QString path = shell::WindowPersistence::layout_path("watch");
  {
    // QSettings writes the file at the latest when it is destroyed, so this scope has to end
    // before restore() reads it.
    QSettings layout(path, QSettings::IniFormat);
    layout.beginGroup("app.ui.LiveStreamFiltered-0");
    layout.setValue("config", pipeline_record().toVariantMap());
    layout.setValue("icon", get_stylable_path(LIVE_ICON));
    layout.setValue("niceName", "LiveStream");
    layout.setValue("detached", false);
    layout.endGroup();
    // Written outside the group; its value names the group that describes the window.
    layout.setValue("order", "app.ui.LiveStreamFiltered-0");
  }
  shell::WindowPersistence persistence(area_);
  // Must be the name given to layout_path above, or restore() would look for another layout.
  persistence.set_persistance_type("watch");
  ASSERT_TRUE(persistence.restore());
  ASSERT_EQ(windows().size(), 1);
  ASSERT_NE(live(0), nullptr) << windows().first()->window_class().toStdString();
  EXPECT_EQ(live(0)->config(), pipeline_record());
  // The restored window needs the id that an opened one gets, or the opener below would not
  // recognise it and would add a second window.
  EXPECT_EQ(live(0)->unique_id(),
            shell::unique_id_candidate(pipeline_record(), "LiveStreamFiltered"));
  EXPECT_TRUE(live(0)->icon_name().endsWith(LIVE_ICON));
  // The restored window is one the opener finds.
  shell::open_live_window(pipeline_record());
  EXPECT_EQ(windows().size(), 1);
}

}  // namespace
}  // namespace corvexa::playback::test
