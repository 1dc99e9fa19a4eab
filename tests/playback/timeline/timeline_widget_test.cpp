// The timeline widget fed by a stand-in provider on the offscreen platform:
// when it loads and reuses data, the live cursor, read-only mode, intervals and
// their handles, snapping, range drags, the series tree over reloads and its
// search, the export, and what the bar area paints (checked in pixels).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QWheelEvent>
#include <limits>
#include <memory>

#include "fake_data_provider.h"
#include "local_zone.h"
#include "playback/timeline/series_tree.h"
#include "playback/timeline/series_tree_model.h"
#include "playback/timeline/time_bar.h"
#include "playback/timeline/time_text.h"
#include "playback/timeline/timeline_constants.h"
#include "playback/timeline/timeline_widget.h"
#include "playback/timeline/value_area.h"

using namespace corvexa;
using namespace corvexa::playback;
using corvexa::test::FakeDataProvider;

namespace {

// Falls on 2023-11-15 00:13:20 at UTC+2, so literal times in the tests can be checked by hand:
// 00:15:00 is T0 + 100.
constexpr double T0 = 1700000000;
// Given to the palette as the text colour in make(), so the pixel tests can tell the cursor line
// from whatever else is painted.
const QColor INK(255, 0, 255);
// The segment strip is compared with this colour exactly, without tolerance.
const QColor ORANGE(255, 153, 102);

// Rounds instead of truncating, because a fraction such as T0 + 0.7 has no exact double and could
// otherwise land one millisecond short.
QDateTime local(double seconds) {
  return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000)).toLocalTime();
}

// The way back from local(), for date-time arguments caught by a QSignalSpy. Milliseconds survive
// as the fraction.
double seconds_of(const QVariant& value) {
  return double(value.toDateTime().toMSecsSinceEpoch()) / 1000;
}

// Without points the series still has its labels, so it can appear in the tree while having no
// samples to draw.
api::Series series(std::initializer_list<std::pair<const char*, const char*>> labels,
                   QList<api::SeriesPoint> points = {}) {
  api::Series s;
  for (const auto& [name, value] : labels) s.m.insert(name, value);
  s.v = std::move(points);
  return s;
}

// Keys come from the labels through series_key, the same call the tests use later to find a
// series' row or samples.
api::SeriesMap map_of(std::initializer_list<api::Series> all) {
  api::SeriesMap map;
  for (const api::Series& s : all) map.insert(api::series_key(s.m), s);
  return map;
}

// One sample over [from, to] seconds.
api::SeriesPoint sample(double from, double to, double value) {
  // The point takes its end first and its start third, both in milliseconds. sample(T0, T0 + 5, 1)
  // gives {1700000005000, 1, 1700000000000, {}}. The casts cut off fractions of a millisecond, so
  // expected times derived from a sample must be cut the same way.
  return {qint64(to * 1000), value, qint64(from * 1000), {}};
}

// sendEvent delivers at once, so the handlers have run by the time this returns and the event can
// live on the stack. `button` is the one that changed, `buttons` are those held after the change,
// as Qt reports them.
void send_mouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// The release reports no held buttons, since the button that was pressed is already up.
void click(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
  send_mouse(widget, QEvent::MouseButtonPress, pos, button, button);
  send_mouse(widget, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

void press(QWidget* widget, QPoint pos) {
  send_mouse(widget, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
}
// A move has no causing button, so the left button appears only among the held ones. That is what
// separates a drag from hover().
void drag_to(QWidget* widget, QPoint pos) {
  send_mouse(widget, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton);
}
void release(QWidget* widget, QPoint pos) {
  send_mouse(widget, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}
void hover(QWidget* widget, QPoint pos) {
  send_mouse(widget, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton);
}

// The delta goes in as a vertical angle, where 120 is one notch of a usual wheel. The pixel delta
// stays empty.
void wheel(QWidget* widget, QPoint pos, int delta) {
  QWheelEvent event(QPointF(pos), QPointF(widget->mapToGlobal(pos)), QPoint(), QPoint(0, delta),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}

// Compares the whole text and returns null when no entry has it. Callers trigger the result
// directly, so a renamed menu entry must be renamed in the tests too.
QAction* menu_action(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions())
    if (action->text() == text) return action;
  return nullptr;
}

class TimelineTest : public ::testing::Test {
protected:
  // Runs before a test builds its widget. Cursor texts and day starts are in local time, so the
  // expected strings hold only in a fixed zone.
  void SetUp() override { test::use_local_zone_utc_plus_2(); }

  // Builds, colours, sizes and shows the widget, then paints it once, after which the first row
  // and segment requests are waiting in the provider. The failure check inside leaves only this
  // function, not the calling test.
  void make(bool read_only = false, bool precise = false, bool compact = false, double from = T0,
            double to = T0 + 3600) {
    timeline =
        std::make_unique<TimelineWidget>(&provider, nullptr, false, read_only, precise, compact);
    QPalette palette = timeline->palette();
    palette.setColor(QPalette::WindowText, INK);
    palette.setColor(QPalette::Highlight, QColor(0, 0, 255));
    palette.setColor(QPalette::Window, QColor(255, 255, 255));
    timeline->setPalette(palette);
    // A fixed size keeps the pixel positions written in the tests, such as 300 or 900, inside the
    // widget.
    timeline->resize(1300, 520);
    // The range is set before the widget is shown, so the first request already carries it and the
    // request counts start from one.
    set_range(from, to);
    timeline->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(timeline.get()));
    paint();
  }

  // The widget's signals also serve as its inputs: emitting this one stands in for the range
  // controls announcing a new range.
  void set_range(double from, double to) {
    Q_EMIT timeline->from_to_changed(local(from), local(to));
  }
  // repaint() paints before it returns, unlike update(). Painting is also a point where the widget
  // checks whether its data still fits the range, so tests call this to provoke a request or to
  // show that none is sent.
  void paint() { timeline->value_area()->repaint(); }
  // The tests index this image with widget coordinates, which match as long as one logical pixel
  // is one device pixel.
  QImage picture() {
    paint();
    return timeline->value_area()->grab().toImage();
  }
  ValueArea* area() const { return timeline->value_area(); }
  TimeBar* bar() const { return timeline->time_bar(); }
  // Rounds to the nearest pixel, so going through x_of and back through t_of can shift a time by
  // up to half a pixel.
  int x_of(double t) const { return int(std::lround(timeline->scale().x(t))); }
  double t_of(int x) const { return timeline->scale().t(x); }
  // Loads `map` as the answer to the first request.
  void load(const api::SeriesMap& map) {
    // Painting after the answer lets the widget work the new rows in before the test looks at
    // them. Tests also use this for later requests, not just the first.
    provider.answer_rows(map);
    paint();
  }
  // Asks the widget for its current rows on each call. Null means that no row with this key is
  // drawn, which some tests expect.
  const RowEntry* drawn_row(api::SeriesKey key) {
    rows_ = timeline->rows_for_drawing();
    for (const RowEntry& row : rows_)
      if (row.key == key) return &row;
    return nullptr;
  }
  // A model index of the item whose text is `text` (depth first).
  QModelIndex item(const QString& text, const QModelIndex& parent = {}) const {
    // An item is compared before its children are searched, and the first match wins, so a text
    // looked up here should occur once in the tree. An invalid index means it was not found.
    const SeriesTreeModel* model = timeline->series_tree()->model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
      const QModelIndex index = model->index(row, 0, parent);
      if (index.data().toString() == text) return index;
      if (const QModelIndex found = item(text, index); found.isValid()) return found;
    }
    return {};
  }
  // Reads the view's own flag for this one row. A row below a hidden parent does not count as
  // hidden unless it was hidden itself, and the text must exist in the tree.
  bool hidden(const QString& text) const {
    const QModelIndex index = item(text);
    return timeline->series_tree()->view()->isRowHidden(index.row(), index.parent());
  }

  // Declared before the timeline, which holds a plain pointer to it: members are destroyed in
  // reverse order, so the provider outlives the widget.
  FakeDataProvider provider;
  // Held by pointer so that make() can choose the constructor arguments and a test can destroy the
  // widget early.
  std::unique_ptr<TimelineWidget> timeline;
  QList<RowEntry> rows_;
};

// --- loading ---------------------------------------------------------------------------

TEST_F(TimelineTest, LoadsWholeSecondsOnceAndAgainForEveryFilterCopy) {
  // The fractions are cut, not rounded: 0.7 becomes 0 and 3600.9 becomes 3600.
  make(false, false, false, T0 + 0.7, T0 + 3600.9);
  ASSERT_EQ(provider.rows.size(), 1u);
  EXPECT_EQ(provider.rows[0].from, qint64(T0));
  EXPECT_EQ(provider.rows[0].to, qint64(T0) + 3600);
  EXPECT_FALSE(provider.rows[0].filter.has_value());
  paint();
  EXPECT_EQ(provider.rows.size(), 1u) << "one request in flight at most";

  QSignalSpy loaded(timeline.get(), &TimelineWidget::row_data_loaded);
  // An empty answer still counts as loaded data: the signal fires and the version goes up to 1.
  load({});
  EXPECT_EQ(loaded.count(), 1);
  EXPECT_EQ(timeline->get_rows_data().version, 1);
  // Both ends differ from the first range but cut to the same whole seconds, T0 and T0 + 3600.
  set_range(T0 + 0.1, T0 + 3600.2);
  paint();
  EXPECT_EQ(provider.rows.size(), 1u) << "same whole seconds, same filter: loaded data reused";

  const api::QueryFilter filter({api::LabelSet{{"__name__", "alert_val"}}}, false);
  Q_EMIT timeline->filter_changed(filter);
  // Checked without a paint() from the test, unlike the range changes, where the test paints
  // before counting.
  ASSERT_EQ(provider.rows.size(), 2u);
  EXPECT_EQ(provider.rows[1].filter, filter);
  load({});
  // The same filter object is announced again on purpose. Reuse depends on which announcement the
  // data was loaded for, not on whether the filters compare equal.
  Q_EMIT timeline->filter_changed(filter);
  EXPECT_EQ(provider.rows.size(), 3u) << "an equal filter is still a new copy";
  load({});
  // With the filter left alone, a shift by 10 whole seconds is enough to make the loaded rows
  // unusable.
  set_range(T0 + 10, T0 + 3610);
  paint();
  ASSERT_EQ(provider.rows.size(), 4u);
  EXPECT_EQ(provider.rows[3].from, qint64(T0) + 10);
}

struct ModeCase {
  // Becomes the suffix of the test name, so it must be unique in its list and use just letters,
  // digits and underscores.
  const char* name;
  bool read_only;
  bool precise;
};

class TimelineModeTest : public TimelineTest, public ::testing::WithParamInterface<ModeCase> {};

// Precise wins over read-only: with both flags set the request is marked precise and not
// read-only. A selected time of -1 means that no moment was picked.
TEST_P(TimelineModeTest, ModeChoosesTheQuery) {
  make(GetParam().read_only, GetParam().precise);
  ASSERT_EQ(provider.rows.size(), 1u);
  EXPECT_EQ(provider.rows[0].precise, GetParam().precise);
  EXPECT_EQ(provider.rows[0].read_only, GetParam().read_only && !GetParam().precise);
  EXPECT_EQ(provider.rows[0].selected, -1);
}

INSTANTIATE_TEST_SUITE_P(Modes, TimelineModeTest,
                         ::testing::Values(ModeCase{"interactive", false, false},
                                           ModeCase{"read_only", true, false},
                                           ModeCase{"precise", false, true},
                                           ModeCase{"precise_read_only", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// While the first request is open, a new range sends nothing. The late answer is stored under its
// own range, starting at T0, and the mismatch with the shown range then leads to the second
// request.
TEST_F(TimelineTest, AnswerForAnOldRangeIsKeptThenTheShownRangeIsAsked) {
  make();
  set_range(T0 + 7200, T0 + 9000);
  paint();
  EXPECT_EQ(provider.rows.size(), 1u);
  load({});
  EXPECT_EQ(timeline->get_rows_data().from, qint64(T0));
  // Lets work queued by the answer run before the paint, so the count below does not depend on
  // which of the two sends the request.
  QApplication::processEvents();
  paint();
  ASSERT_EQ(provider.rows.size(), 2u);
  EXPECT_EQ(provider.rows[1].from, qint64(T0) + 7200);
}

// The provider still holds both callbacks when the widget dies. There is no check at the end: the
// test passes if calling them touches no destroyed object.
TEST_F(TimelineTest, AnswersArrivingAfterTheTimelineIsGoneAreDropped) {
  make();
  // Makes sure both kinds of request are really open, as otherwise the answers below would have no
  // callback to reach.
  ASSERT_EQ(provider.pending_rows(), 1);
  ASSERT_EQ(provider.pending_segments(), 1);
  timeline.reset();
  provider.answer_rows(map_of({series({{"__name__", "alert_val"}}, {sample(T0, T0 + 5, 1)})}));
  provider.answer_segments(QJsonArray{
      QJsonObject{{"from", "2023-11-15T00:13:20+02:00"}, {"to", "2023-11-15T00:18:20+02:00"}}});
}

// Coverage goes by the range that was asked for, not by where the segments end, except that an
// answer without segments covers nothing.
TEST_F(TimelineTest, SegmentsReusedWhileTheyCoverTheRangeAskedAgainAfterAnEmptyAnswer) {
  make();
  ASSERT_EQ(provider.segments.size(), 1u);
  EXPECT_EQ(provider.segments[0].from, local(T0));
  provider.refuse_segments();
  paint();
  ASSERT_EQ(provider.segments.size(), 2u) << "nothing recorded, so asked again";
  provider.answer_segments({});
  paint();
  ASSERT_EQ(provider.segments.size(), 3u);
  // These times are T0 + 10 to T0 + 310, a small part of the requested hour.
  provider.answer_segments(QJsonArray{
      QJsonObject{{"from", "2023-11-15T00:13:30+02:00"}, {"to", "2023-11-15T00:18:30+02:00"}}});
  paint();
  // Ends at T0 + 1800, far beyond the last segment at T0 + 310, yet inside the requested T0 to T0
  // + 3600, so no request follows.
  set_range(T0 + 60, T0 + 1800);
  paint();
  EXPECT_EQ(provider.segments.size(), 3u) << "covered by what is loaded";
  // Starts 60 s before the requested range, which breaks the coverage.
  set_range(T0 - 60, T0 + 1800);
  paint();
  EXPECT_EQ(provider.segments.size(), 4u);
  // The fourth request is still unanswered here, so the earlier segments must remain, stored as
  // start and end in milliseconds.
  const auto& loaded = timeline->get_stream_segments_data().segments;
  ASSERT_EQ(loaded.size(), 1);
  EXPECT_EQ(loaded[0], std::make_pair(qint64(T0 + 10) * 1000, qint64(T0 + 310) * 1000));
}

// --- live cursor and read-only mode ------------------------------------------------------

TEST_F(TimelineTest, LiveCursorRunsOnPastTheRangeWhichStaysAsSet) {
  // The range ends at T0, so the loop below carries the cursor from inside it to 700 s beyond its
  // end.
  make(true, false, false, T0 - 600, T0);
  load({});
  const auto range = timeline->get_from_to_millis();
  QSignalSpy asked(timeline.get(), &TimelineWidget::from_to_be_changed);
  // Before the first dt_moving there is no cursor at all, rather than one at zero.
  EXPECT_FALSE(timeline->get_tpos());
  EXPECT_FALSE(bar()->play_handle()->isVisible());
  // The last step emits T0 + 700.25. A quarter second is exact in binary, so the position can be
  // compared without drift.
  for (double t = T0 - 300; t <= T0 + 700; t += 100) {
    Q_EMIT timeline->dt_moving(t + 0.25);
    paint();
  }
  EXPECT_EQ(timeline->get_from_to_millis(), range);
  EXPECT_EQ(asked.count(), 0);
  EXPECT_EQ(provider.rows.size(), 1u) << "range and filter unchanged: nothing reloaded";
  ASSERT_TRUE(timeline->get_tpos());
  EXPECT_DOUBLE_EQ(*timeline->get_tpos(), T0 + 700.25);
  EXPECT_TRUE(bar()->play_handle()->isVisible());
  EXPECT_EQ(timeline->series_tree()->caption_text(), QString("Stream time"));
  // T0 + 700 is 11 min 40 s after 00:13:20, which gives 00:25:00. The remaining .25 s goes to the
  // separate hundredths text.
  EXPECT_EQ(timeline->series_tree()->cursor_main_text(), QString("15.11.2023 00:25:00."));
  EXPECT_EQ(timeline->series_tree()->cursor_hundredths_text(), QString("25"));
}

struct InteractionCase {
  const char* name;
  bool read_only;
};

class TimelineInteractionTest : public TimelineTest,
                                public ::testing::WithParamInterface<InteractionCase> {};

// Both modes get the same input, and a read-only timeline must emit no proposal, range or zoom
// request. The cursor and the time tooltip at the end must work in both.
TEST_P(TimelineInteractionTest, OnlyInteractiveTimelinesReactToClicksDragsAndWheel) {
  const bool interactive = !GetParam().read_only;
  make(GetParam().read_only);
  QSignalSpy proposed(timeline.get(), &TimelineWidget::interval_proposed);
  QSignalSpy asked(timeline.get(), &TimelineWidget::from_to_be_changed);
  QSignalSpy zoom(timeline.get(), &TimelineWidget::zoom_requested);

  // The first click only marks a start, so two clicks make one proposal.
  click(area(), {300, 100});
  click(area(), {500, 100});
  EXPECT_EQ(proposed.count(), interactive ? 1 : 0);
  // Grabs the bar itself: x = 100 lies left of the interval's start handle, which the clicks above
  // put at 300.
  press(bar(), {100, 5});
  drag_to(bar(), {120, 5});
  release(bar(), {120, 5});
  EXPECT_EQ(asked.count(), interactive ? 1 : 0);
  wheel(area(), {200, 100}, 120);
  EXPECT_EQ(zoom.count(), interactive ? 1 : 0);
  if (interactive) {
    EXPECT_EQ(zoom.at(0).at(0).toInt(), 120);
  }

  // From here on the mode makes no difference: the cursor follows dt_moving and hovering shows the
  // time under the pointer.
  Q_EMIT timeline->dt_moving(T0 + 60);
  EXPECT_TRUE(timeline->get_tpos());
  hover(area(), {400, 50});
  EXPECT_EQ(QToolTip::text(), format_time(t_of(400), DT_FORMAT_DETAILED));
}

INSTANTIATE_TEST_SUITE_P(Modes, TimelineInteractionTest,
                         ::testing::Values(InteractionCase{"read_only", true},
                                           InteractionCase{"interactive", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- intervals and handles --------------------------------------------------------------

TEST_F(TimelineTest, TwoClicksMakeAnIntervalInEitherOrder) {
  // Goes through the whole life of an interval: open start, following end, completion with swapped
  // clicks, an ignored extra click, and clearing by the menu.
  make();
  QSignalSpy proposed(timeline.get(), &TimelineWidget::interval_proposed);
  QSignalSpy selected(timeline.get(), &TimelineWidget::interval_selected);
  click(area(), {600, 100});
  ASSERT_TRUE(area()->interval_start());
  EXPECT_DOUBLE_EQ(*area()->interval_start(), t_of(600));
  // Until the pointer moves, the proposed end stands 24 s after the start. The hover below
  // replaces it with the time under the pointer.
  EXPECT_DOUBLE_EQ(*area()->proposed_end(), t_of(600) + 24);
  hover(area(), {650, 100});
  EXPECT_DOUBLE_EQ(*area()->proposed_end(), t_of(650));

  // The second click lies left of the first, so the pair must be swapped: the proposal runs from
  // t_of(300) to t_of(600).
  click(area(), {300, 100});
  ASSERT_EQ(proposed.count(), 1);
  EXPECT_DOUBLE_EQ(proposed.at(0).at(0).toDouble(), t_of(300));
  EXPECT_DOUBLE_EQ(proposed.at(0).at(1).toDouble(), t_of(600));
  ASSERT_EQ(selected.count(), 1);
  EXPECT_DOUBLE_EQ(*area()->interval_end(), t_of(600));
  EXPECT_TRUE(bar()->start_handle()->isVisible());
  EXPECT_TRUE(bar()->finish_handle()->isVisible());
  EXPECT_EQ(bar()->start_handle()->toolTip(), format_time(t_of(300), DT_FORMAT_DETAILED));
  EXPECT_EQ(bar()->start_handle()->x(), 300);
  // Both handles lie inside the interval, the start handle with its left edge and the finish
  // handle with its right edge on the boundary. QRect::right() is the last pixel inside, hence the
  // + 1.
  EXPECT_EQ(bar()->finish_handle()->geometry().right() + 1, 600);

  click(area(), {800, 100});
  EXPECT_EQ(proposed.count(), 1) << "a left click on a complete interval does nothing";

  // Created without a parent, so the test owns the menu and must delete it.
  std::unique_ptr<QMenu> menu(area()->create_interval_menu(nullptr));
  menu_action(menu.get(), "Clear interval")->trigger();
  ASSERT_EQ(proposed.count(), 2);
  // Clearing travels as a proposal too, with -1 for the time. Handles and tooltips are reset by
  // the same signal that sets them.
  EXPECT_EQ(proposed.at(1).at(0).toDouble(), -1);
  EXPECT_FALSE(bar()->start_handle()->isVisible());
  EXPECT_TRUE(bar()->start_handle()->toolTip().isEmpty());
  EXPECT_FALSE(area()->interval_start());
}

// Cancelling emits one proposal of (-1, -1), so listeners hear of it even though no interval had
// been proposed yet.
TEST_F(TimelineTest, RightClickBeforeTheSecondClickForgetsTheStart) {
  make();
  QSignalSpy proposed(timeline.get(), &TimelineWidget::interval_proposed);
  click(area(), {600, 100});
  click(area(), {650, 100}, Qt::RightButton);
  ASSERT_EQ(proposed.count(), 1);
  EXPECT_EQ(proposed.at(0).at(0).toDouble(), -1);
  EXPECT_EQ(proposed.at(0).at(1).toDouble(), -1);
  EXPECT_FALSE(area()->interval_start());
  EXPECT_FALSE(area()->proposed_end());
}

// A start of 0 clears the interval although the end is valid, and interval_selected reports -1
// rather than passing the 0 on.
TEST_F(TimelineTest, NonPositiveProposalForgetsTheInterval) {
  make();
  QSignalSpy selected(timeline.get(), &TimelineWidget::interval_selected);
  Q_EMIT timeline->interval_proposed(T0 + 600, T0 + 1200);
  Q_EMIT timeline->interval_proposed(0, T0 + 1200);
  ASSERT_EQ(selected.count(), 2);
  EXPECT_EQ(selected.at(1).at(0).toDouble(), -1);
  EXPECT_FALSE(bar()->finish_handle()->isVisible());
  EXPECT_FALSE(area()->interval_end());
}

// Moves that would cross the other handle or leave the bar are ignored, not clamped, so the handle
// stays where the last accepted move put it. The new interval is announced once, on release.
TEST_F(TimelineTest, IntervalHandlesStayInOrderAndInsideTheBar) {
  make();
  Q_EMIT timeline->interval_proposed(t_of(300), t_of(700));
  QPushButton* start = bar()->start_handle();
  QPushButton* finish = bar()->finish_handle();
  ASSERT_EQ(start->x(), 300);
  ASSERT_EQ(finish->x(), 700 - INTERVAL_HANDLE_WIDTH);
  // The handles sit at the bottom of the bar, and this is the middle of their height.
  const int y = bar()->height() - INTERVAL_HANDLE_HEIGHT / 2;
  QSignalSpy selected(timeline.get(), &TimelineWidget::interval_selected);

  // Grabs the handle 10 px right of its left edge at 300. The drag keeps that distance, so a
  // pointer at 400 puts the edge at 390.
  press(bar(), {310, y});
  EXPECT_EQ(bar()->drag(), TimeBar::Drag::START);
  drag_to(bar(), {400, y});
  EXPECT_EQ(start->x(), 390);
  drag_to(bar(), {650, y});  // its right edge would pass the finish handle
  EXPECT_EQ(start->x(), 390);
  drag_to(bar(), {-50, y});  // out of the bar
  EXPECT_EQ(start->x(), 390);
  EXPECT_EQ(start->toolTip(), format_time(t_of(390), DT_FORMAT_DETAILED));
  // The pointer is outside the bar at this moment, but the interval takes the last accepted
  // position, 390.
  release(bar(), {-50, y});
  ASSERT_EQ(selected.count(), 1);
  EXPECT_DOUBLE_EQ(selected.at(0).at(0).toDouble(), t_of(390));
  EXPECT_DOUBLE_EQ(selected.at(0).at(1).toDouble(), t_of(700));

  press(bar(), {680, y});
  EXPECT_EQ(bar()->drag(), TimeBar::Drag::FINISH);
  // Ignored again, this time because the finish handle would run into the start handle at 390.
  drag_to(bar(), {420, y});  // onto the start handle
  EXPECT_EQ(finish->x(), 700 - INTERVAL_HANDLE_WIDTH);
  drag_to(bar(), {bar()->width() + 40, y});
  EXPECT_EQ(finish->x(), 700 - INTERVAL_HANDLE_WIDTH);
  drag_to(bar(), {900, y});
  release(bar(), {900, y});
  ASSERT_EQ(selected.count(), 2);
  // Distance from the finish handle's left edge to the grab point, the width minus 20. With the
  // pointer at 900 the left edge is at 920 minus the width, so the right edge, where the end time
  // is read, lands on 920.
  const int offset = 680 - (700 - INTERVAL_HANDLE_WIDTH);
  EXPECT_EQ(finish->x(), 900 - offset);
  EXPECT_DOUBLE_EQ(selected.at(1).at(1).toDouble(), t_of(900 - offset + INTERVAL_HANDLE_WIDTH));
}

// Follows one drag from end to end: proposed times while moving, the sticky request on release,
// the precise query around that moment, and the cursor landing on a sample of the selected row.
TEST_F(TimelineTest, PlayHandleDragProposesTimesThenSnapsToTheSelectedRow) {
  make();
  const api::Series person = series({{"__name__", "detection.objects_on_scene.max5s_val"},
                                     {"pipeline", "p1"},
                                     {"class_name", "person"}});
  load(map_of({person}));
  const QModelIndex leaf = item("person");
  ASSERT_TRUE(leaf.isValid());
  // The selected row is the one whose samples the released time may snap to, so it has to be
  // chosen before the drag.
  timeline->series_tree()->view()->selectionModel()->select(leaf, QItemSelectionModel::Select);

  Q_EMIT timeline->dt_moving(t_of(500));
  QPushButton* play = bar()->play_handle();
  ASSERT_TRUE(play->isVisible());
  // The play handle is centred on its time, unlike the interval handles, which touch theirs with
  // an edge.
  EXPECT_EQ(play->x(), 500 - PLAY_HANDLE_SIZE / 2);
  QSignalSpy proposed(timeline.get(), &TimelineWidget::dt_propsed);
  QSignalSpy sticky(timeline.get(), &TimelineWidget::precise_sticky_requested);
  QSignalSpy picked(timeline.get(), &TimelineWidget::dt_selected);
  const int y = bar()->height() - PLAY_HANDLE_SIZE / 2;
  // Pressed at the centre, so the grab offset is zero and a pointer at 520 means exactly
  // t_of(520).
  press(bar(), {500, y});
  drag_to(bar(), {520, y});
  ASSERT_EQ(proposed.count(), 1);
  const double over = t_of(520);
  EXPECT_NEAR(proposed.at(0).at(0).toDouble(), over, 1e-6);
  EXPECT_TRUE(timeline->proposed_time());
  release(bar(), {520, y});
  ASSERT_EQ(proposed.count(), 2);
  // A -1 ends the proposal, after which the widget has no proposed time. The actual choice goes
  // out through the signals that follow.
  EXPECT_EQ(proposed.at(1).at(0).toDouble(), -1);
  EXPECT_FALSE(timeline->proposed_time());
  ASSERT_EQ(sticky.count(), 1);
  // The scale is in pixels per second, so a fixed number of pixels divided by it is a time, here
  // turned into milliseconds. Zooming in therefore narrows the search.
  const double tolerance_ms = STICKY_POINTS / timeline->scale().scale() * 1000;
  EXPECT_NEAR(sticky.at(0).at(0).toDouble(), over * 1000, 1e-3);
  EXPECT_NEAR(sticky.at(0).at(1).toDouble(), tolerance_ms, 1e-6);
  EXPECT_TRUE(timeline->working_indicator_shown());

  // The request from make() was answered by load(), so the open one is the search started by the
  // release.
  ASSERT_EQ(provider.pending_rows(), 1);
  const FakeDataProvider::RowsRequest& request = provider.rows.back();
  EXPECT_TRUE(request.precise);
  EXPECT_EQ(request.selected, std::llround(over * 1000));
  // The window reaches one tolerance to each side of the moment and is then cut to whole seconds.
  EXPECT_EQ(request.from, qint64((over * 1000 - tolerance_ms) / 1000));
  EXPECT_EQ(request.to, qint64((over * 1000 + tolerance_ms) / 1000));
  api::Series near = person;
  // The samples end 15 s before, 3 s after and 8 s after the released time. The middle one spans
  // that time, and its end is picked.
  near.v = {sample(over - 20, over - 15, 2), sample(over - 2, over + 3, 1),
            sample(over + 3, over + 8, 4)};
  provider.answer_rows(map_of({near}));
  ASSERT_EQ(picked.count(), 1);
  // Cut to whole milliseconds the way sample() does it, since the picked time comes from the
  // sample and not from `over`.
  EXPECT_DOUBLE_EQ(picked.at(0).at(0).toDouble(), double(qint64((over + 3) * 1000)) / 1000);
  EXPECT_DOUBLE_EQ(*timeline->get_tpos(), picked.at(0).at(0).toDouble());

  // Picking a time does not end the waiting. The indicator goes once the cursor is reported at the
  // picked position.
  Q_EMIT timeline->dt_moving(over + 3);
  EXPECT_FALSE(timeline->working_indicator_shown());
}

struct PlayCase {
  const char* name;
  bool row_selected;
  // Seconds from the interval's start to the time playback should begin at.
  double expected_offset;
};

class TimelinePlayTest : public TimelineTest, public ::testing::WithParamInterface<PlayCase> {};

// The sample runs from 2 s before the interval's start to 3 s after it. With its row selected,
// playback starts at the sample's end, T0 + 1003; without a selection it starts at T0 + 1000.
TEST_P(TimelinePlayTest, PlayStartsAtTheIntervalOrTheNearbySampleOfTheSelectedRow) {
  make();
  const api::Series door = series(
      {{"__name__", "detection.line_crossing.sum5s_val"}, {"pipeline", "p1"}, {"lc_name", "door"}});
  load(map_of({door}));
  if (GetParam().row_selected)
    timeline->series_tree()->view()->selectionModel()->select(item("door"),
                                                              QItemSelectionModel::Select);
  const double start = T0 + 1000;
  Q_EMIT timeline->interval_proposed(start, T0 + 2000);
  // Made after the interval is set, so it counts just what Play causes.
  QSignalSpy picked(timeline.get(), &TimelineWidget::dt_selected);
  std::unique_ptr<QMenu> menu(area()->create_interval_menu(nullptr));
  menu_action(menu.get(), "Play")->trigger();
  EXPECT_TRUE(timeline->working_indicator_shown());
  api::Series answer = door;
  answer.v = {sample(start - 2, start + 3, 1)};
  provider.answer_rows(map_of({answer}));
  ASSERT_EQ(picked.count(), 1);
  EXPECT_DOUBLE_EQ(picked.at(0).at(0).toDouble(), start + GetParam().expected_offset);
}

INSTANTIATE_TEST_SUITE_P(Rows, TimelinePlayTest,
                         ::testing::Values(PlayCase{"no_row_selected", false, 0},
                                           PlayCase{"selected_row_snaps", true, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both zoom entries only ask: they emit the wanted range and leave it to the controls to send it
// back through from_to_changed.
TEST_F(TimelineTest, MenuZoomsAskTheRangeControls) {
  make();
  Q_EMIT timeline->interval_proposed(T0 + 100, T0 + 700);
  QSignalSpy asked(timeline.get(), &TimelineWidget::from_to_be_changed);
  std::unique_ptr<QMenu> menu(area()->create_interval_menu(nullptr));
  QStringList texts;
  for (QAction* action : menu->actions())
    texts.append(action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(texts,
            QStringList({"Play", "-", "Zoom timeline to this interval", "Zoom timeline to today",
                         "-", "Export data from this interval", "-", "Clear interval"}));
  menu_action(menu.get(), "Zoom timeline to this interval")->trigger();
  menu_action(menu.get(), "Zoom timeline to today")->trigger();
  ASSERT_EQ(asked.count(), 2);
  EXPECT_DOUBLE_EQ(seconds_of(asked.at(0).at(0)), T0 + 100);
  EXPECT_DOUBLE_EQ(seconds_of(asked.at(0).at(1)), T0 + 700);
  // Today starts at local midnight. The end of that range is not checked here.
  EXPECT_EQ(asked.at(1).at(0).toDateTime(), QDate::currentDate().startOfDay());
}

// The step is a 200th of the range, 3600 / 200 = 18 s, whatever the distance moved. Dragging right
// asks for an earlier range, like pulling paper along.
TEST_F(TimelineTest, DraggingTheBarStepsTheRangeByA200th) {
  make();
  QSignalSpy asked(timeline.get(), &TimelineWidget::from_to_be_changed);
  press(bar(), {100, 5});
  // 30 px to the right gives one step back, from T0 to T0 - 18.
  drag_to(bar(), {130, 5});
  // 5 px to the left gives one full step forward. It counts from T0 again, because no one has
  // applied the range asked for before.
  drag_to(bar(), {125, 5});
  // A move without a change in x still asks, and takes the forward direction.
  drag_to(bar(), {125, 5});
  release(bar(), {125, 5});
  // Comes after the release, so it must not add a fourth request.
  drag_to(bar(), {300, 5});
  ASSERT_EQ(asked.count(), 3);
  const double step = 3600.0 / 200;
  EXPECT_DOUBLE_EQ(seconds_of(asked.at(0).at(0)), T0 - step);
  EXPECT_DOUBLE_EQ(seconds_of(asked.at(0).at(1)), T0 + 3600 - step);
  EXPECT_DOUBLE_EQ(seconds_of(asked.at(1).at(0)), T0 + step);
  EXPECT_DOUBLE_EQ(seconds_of(asked.at(2).at(0)), T0 + step);
}

// --- the series tree -------------------------------------------------------------------------

TEST_F(TimelineTest, ReloadKeepsWhatTheUserCollapsedSelectedAndTheRowColours) {
  // The second answer holds the old series and a new one, so the test can tell restored state from
  // the defaults given to new items.
  make(false, false, false, T0, T0 + 600);
  const api::Series person = series({{"__name__", "detection.objects_on_scene.max5s_val"},
                                     {"pipeline", "p1"},
                                     {"class_name", "person"}},
                                    {sample(T0, T0 + 600, 5)});
  const api::Series car = series({{"__name__", "detection.objects_on_scene.max5s_val"},
                                  {"pipeline", "p1"},
                                  {"class_name", "car"}},
                                 {sample(T0, T0 + 600, 5)});
  const api::Series alert =
      series({{"__name__", "alert_val"}, {"pipeline", "p1"}, {"_type_spec", "intrusion"}},
             {sample(T0, T0 + 600, 5)});
  const api::Series truck = series({{"__name__", "detection.objects_in_roi.max5s_val"},
                                    {"pipeline", "p1"},
                                    {"class_name", "truck"}},
                                   {sample(T0, T0 + 600, 5)});
  load(map_of({person, car, alert}));
  QTreeView* view = timeline->series_tree()->view();
  view->collapse(item("Objects on Scene (5s)"));
  view->selectionModel()->select(item("Alerts"), QItemSelectionModel::Select);
  // Hidden directly in the view, without the search field, to show that the reload carries the
  // row's hidden flag over.
  view->setRowHidden(item("car").row(), item("car").parent(), true);

  // A new filter forces a reload even though the range is the same.
  Q_EMIT timeline->filter_changed(api::QueryFilter());
  provider.answer_rows(map_of({person, car, alert, truck}));
  paint();
  EXPECT_FALSE(view->isExpanded(item("Objects on Scene (5s)")));
  EXPECT_TRUE(view->isExpanded(item("Objects in ROIs (5s)"))) << "new items open";
  EXPECT_TRUE(view->isExpanded(item("Alerts")));
  EXPECT_TRUE(view->selectionModel()->isSelected(item("Alerts")));
  EXPECT_FALSE(view->selectionModel()->isSelected(item("truck")));
  EXPECT_TRUE(hidden("car"));

  // Colour by group survives: the alert row reddish, the detection row greenish.
  const QImage image = picture();
  const RowEntry* alert_row = drawn_row(api::series_key(alert.m));
  const RowEntry* truck_row = drawn_row(api::series_key(truck.m));
  ASSERT_TRUE(alert_row && truck_row);
  // Gives a y inside the painted line of a row. For a row 20 px high with its bottom at 100 this
  // is 100 - 8 - 1 = 91.
  const auto middle = [](const RowEntry* row) {
    return int(row->bottom - (row->height() / 2.0 - 2) - 1);
  };
  // The samples cover the whole range, so x = 200 hits both of them. Comparing channels instead of
  // exact colours leaves the shade free.
  const QColor red = image.pixelColor(200, middle(alert_row));
  const QColor green = image.pixelColor(200, middle(truck_row));
  EXPECT_GT(red.red(), red.green());
  EXPECT_GT(green.green(), green.red());
  EXPECT_FALSE(drawn_row(api::series_key(car.m))) << "hidden rows are not drawn";
}

// A match keeps its whole branch visible, upwards so it can be reached and downwards so its
// contents can be seen.
TEST_F(TimelineTest, SearchShowsMatchesWithTheirParentsAndChildren) {
  make();
  load(map_of({series({{"__name__", "detection.line_crossing.sum5s_val"},
                       {"pipeline", "p1"},
                       {"lc_name", "door"},
                       {"class_name", "person"}}),
               series({{"__name__", "detection.line_crossing.sum5s_val"},
                       {"pipeline", "p1"},
                       {"lc_name", "window"},
                       {"class_name", "cat"}}),
               series({{"__name__", "detection.objects_in_roi.max5s_val"},
                       {"pipeline", "p1"},
                       {"roi_name", "yard"}})}));
  QLineEdit* search = timeline->series_tree()->search_field();
  // Upper case on purpose: the item reads "door", so the search must ignore case.
  search->setText("DOOR");
  for (const char* shown : {"p1", "Line Crossings (5s)", "person", "door"})
    EXPECT_FALSE(hidden(shown)) << shown;
  for (const char* gone : {"cat", "window", "Objects in ROIs (5s)", "yard"})
    EXPECT_TRUE(hidden(gone)) << gone;
  // Matches a group instead of a leaf, so both series below it show, including "cat" and "window",
  // which do not contain the text.
  search->setText("line cross");
  for (const char* shown : {"p1", "Line Crossings (5s)", "person", "door", "cat", "window"})
    EXPECT_FALSE(hidden(shown)) << shown;
  EXPECT_TRUE(hidden("yard"));
  // Spaces alone count as no search and bring the hidden rows back.
  search->setText("  ");
  for (const char* shown : {"cat", "window", "Objects in ROIs (5s)", "yard"})
    EXPECT_FALSE(hidden(shown)) << shown;
}

// The tree here is p1 with Alerts below it. The first click opens p1 and leaves Alerts closed, the
// second opens Alerts.
TEST_F(TimelineTest, ExpandOpensOneMoreLevelPerClickCollapseClosesAll) {
  make();
  load(map_of({series({{"__name__", "alert_val"}, {"pipeline", "p1"}, {"_type_spec", "x"}})}));
  QTreeView* view = timeline->series_tree()->view();
  timeline->series_tree()->collapse_button()->click();
  EXPECT_FALSE(view->isExpanded(item("p1")));
  timeline->series_tree()->expand_button()->click();
  EXPECT_TRUE(view->isExpanded(item("p1")));
  EXPECT_FALSE(view->isExpanded(item("Alerts")));
  timeline->series_tree()->expand_button()->click();
  EXPECT_TRUE(view->isExpanded(item("Alerts")));
}

// --- painting, checked in pixels ---------------------------------------------------------------

TEST_F(TimelineTest, CursorLineAndSegmentStripGapInPixels) {
  make(false, false, false, T0, T0 + 1000);
  load({});
  provider.answer_segments(QJsonArray{
      QJsonObject{{"from", "2023-11-15T00:15:00+02:00"}, {"to", "2023-11-15T00:18:20+02:00"}},
      QJsonObject{{"from", "2023-11-15T00:20:00+02:00"}, {"to", "2023-11-15T00:23:20+02:00"}}});
  const double cursor = T0 + 800;
  Q_EMIT timeline->dt_moving(cursor);
  const QImage image = picture();
  const int x = x_of(cursor);
  // Close to the bottom edge, far from the segment strip at the top.
  const int low = image.height() - 3;
  EXPECT_EQ(image.pixelColor(x, low), INK);
  EXPECT_EQ(image.pixelColor(x - 1, low), INK) << "the line is 2 px wide";
  // The line fills x - 1 and x. The checks at x + 2 and x - 3 leave one pixel on each side
  // unchecked.
  EXPECT_NE(image.pixelColor(x + 2, low), INK);
  EXPECT_NE(image.pixelColor(x - 3, low), INK);

  // Segments 00:15:00-00:18:20 and 00:20:00-00:23:20 local: T0+100..T0+300, T0+400..T0+600.
  EXPECT_EQ(image.pixelColor(x_of(T0 + 200), 1), ORANGE);
  // Taken at y = 3, still inside the visible part of the strip, while y = 5 below is already past
  // it.
  EXPECT_EQ(image.pixelColor(x_of(T0 + 500), 3), ORANGE);
  EXPECT_NE(image.pixelColor(x_of(T0 + 350), 1), ORANGE) << "the gap";
  EXPECT_NE(image.pixelColor(x_of(T0 + 50), 1), ORANGE);
  EXPECT_NE(image.pixelColor(x_of(T0 + 200), 5), ORANGE) << "half the strip lies above";
}

// Values are limited to 0 to 10 before a shade is chosen: 15 looks like 10 and -1 like 0.
// Fractions are dropped, so 2.7 looks like 2.
TEST_F(TimelineTest, ValuesAreClampedToTheShadeRangeInPixels) {
  make(false, false, false, T0, T0 + 600);
  auto row = [](const char* cls, double value, const char* text = nullptr) {
    // The sample reaches 10 s beyond the range on both sides, so the probed pixel cannot fall on
    // its edge.
    api::SeriesPoint point = sample(T0 - 10, T0 + 610, value);
    if (text) point.text = text;
    return series({{"__name__", "detection.objects_on_scene.max5s_val"},
                   {"pipeline", "p1"},
                   {"class_name", cls}},
                  {point});
  };
  const api::Series a = row("a", 15), b = row("b", 10), c = row("c", -1), d = row("d", 0),
                    e = row("e", 2.7, "2.7"), f = row("f", 2);
  load(map_of({a, b, c, d, e, f}));
  const QImage image = picture();
  auto color = [&](const api::Series& s) {
    const RowEntry* entry = drawn_row(api::series_key(s.m));
    // ASSERT_TRUE cannot be used in a lambda that returns a value, so a missing row is reported
    // here and the next line avoids the null pointer.
    EXPECT_TRUE(entry);
    if (!entry) return QColor();
    return image.pixelColor(300, int(entry->bottom - (entry->height() / 2.0 - 2) - 1));
  };
  EXPECT_EQ(color(a), color(b));
  EXPECT_EQ(color(c), color(d));
  EXPECT_EQ(color(e), color(f));
  EXPECT_NE(color(b), color(d));
  EXPECT_GT(color(b).lightness(), color(d).lightness()) << "higher values lighter";
}

// With the tree hidden there is no tree row to align with, so the rows share the height evenly.
// The series without samples gets no share.
TEST_F(TimelineTest, CompactModeStacksOnlyRowsWithSamples) {
  make(false, false, true, T0, T0 + 600);
  EXPECT_FALSE(timeline->series_tree()->isVisible());
  const api::Series one =
      series({{"__name__", "alert_val"}, {"pipeline", "p1"}}, {sample(T0, T0 + 600, 3)});
  const api::Series two =
      series({{"__name__", "alert_val"}, {"pipeline", "p2"}}, {sample(T0, T0 + 600, 3)});
  const api::Series empty = series({{"__name__", "alert_val"}, {"pipeline", "p0"}});
  load(map_of({one, two, empty}));
  const QList<RowEntry> rows = timeline->rows_for_drawing();
  ASSERT_EQ(rows.size(), 2);
  const QImage image = picture();
  // Rows at y = 10 + k (h - 10) / n, 6 px thick, with background between.
  const int step = (image.height() - 10) / 2;
  for (const int y : {10, 10 + step}) {
    EXPECT_GT(image.pixelColor(300, y).red(), image.pixelColor(300, y).green()) << y;
    // The line is 6 px thick around y, so y + 4 is already past it and must match the background
    // halfway to the next row.
    EXPECT_EQ(image.pixelColor(300, y + 4), image.pixelColor(300, y + step / 2)) << y;
  }
  EXPECT_NE(image.pixelColor(300, 10), image.pixelColor(300, 10 + step / 2));
  EXPECT_EQ(area()->last_paint_stats().rows_drawn, 2);
}

// Feeds broken numbers, times, labels and segments in together. The good entries among them must
// still load and draw.
TEST_F(TimelineTest, JunkSamplesAndSegmentsLeaveAClearStateAndNoCrash) {
  make(false, false, false, T0, T0 + 600);
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr qint64 big = std::numeric_limits<qint64>::max();
  api::Series junk = series({{"__name__", "detection.scene_loitering.5s_val"}, {"pipeline", "p1"}},
                            {sample(T0 + 100, T0 + 110, nan),
                             {qint64(T0 + 200) * 1000, 0, qint64(T0 + 190) * 1000, "abc"},
                             {big, 3, -big, {}},
                             {0, 4, 0, {}},
                             sample(T0 + 300, T0 + 250, 5),
                             sample(T0 + 400, T0 + 405, 6)});
  api::Series odd_labels;
  // A number and a null where label values are normally strings.
  odd_labels.m = api::LabelSet{{"__name__", "x.y"}, {"pipeline", 7}, {"class_name", QJsonValue()}};
  odd_labels.v = {sample(T0, T0 + 5, 1)};
  load(map_of({junk, odd_labels}));
  const auto& drawable = timeline->get_rows_data().drawable;
  // Four of the junk series' six samples are kept for drawing.
  EXPECT_EQ(drawable.value(api::series_key(junk.m)).size(), 4);
  EXPECT_EQ(timeline->series_tree()->model()->rowCount(), 2);
  // Just the third entry has two readable times. The others have an unparsable start, no start at
  // all, or are not an object.
  provider.answer_segments(QJsonArray{
      QJsonObject{{"from", "garbage"}, {"to", "2023-11-15"}},
      QJsonObject{{"to", "2023-11-15T00:20:00+02:00"}},
      QJsonObject{{"from", "2023-11-15T00:15:00+02:00"}, {"to", "2023-11-15T00:16:00+02:00"}},
      QJsonValue(42)});
  // Neither a cursor that is not a number nor one far beyond any date may upset the painting that
  // follows.
  Q_EMIT timeline->dt_moving(nan);
  Q_EMIT timeline->dt_moving(1e300);
  Q_EMIT timeline->interval_proposed(T0 + 100, 1e300);
  const QImage image = picture();
  EXPECT_FALSE(image.isNull());
  EXPECT_EQ(timeline->get_stream_segments_data().segments.size(), 1);
  // Shows that the paint really drew something instead of giving up on the junk.
  EXPECT_GT(area()->last_paint_stats().total_primitives, 0);
}

// --- export ------------------------------------------------------------------------------------

TEST_F(TimelineTest, ExportWritesTheAnswerUnchangedAndSaysWhere) {
  make();
  QTemporaryDir dir;
  const QString path = dir.filePath("metrics.json");
  QString chosen = path;
  QStringList messages;
  // Stands in for the file and message dialogs, which would otherwise wait for a user. Both
  // lambdas capture by reference, so changing `chosen` later steers the next export.
  timeline->set_export_dialogs({[&chosen](QWidget*) { return chosen; },
                                [&messages](QWidget*, const QString& title, const QString& text) {
                                  messages << title + ": " + text;
                                }});
  const api::QueryFilter filter({api::LabelSet{{"__name__", "alert_val"}}}, true);
  Q_EMIT timeline->filter_changed(filter);
  // The export asks for whole seconds, cut as for the rows: 100.8 becomes 100 and 700.9 becomes
  // 700.
  Q_EMIT timeline->interval_proposed(T0 + 100.8, T0 + 700.9);
  std::unique_ptr<QMenu> menu(area()->create_interval_menu(nullptr));
  menu_action(menu.get(), "Export data from this interval")->trigger();
  ASSERT_EQ(provider.exports.size(), 1u);
  EXPECT_EQ(provider.exports[0].from, qint64(T0) + 100);
  EXPECT_EQ(provider.exports[0].to, qint64(T0) + 700);
  EXPECT_EQ(provider.exports[0].filter, filter);
  // Two JSON documents on separate lines. Together they are not one valid document, so parsing and
  // rewriting the answer would not give these bytes back.
  const QByteArray text = "{\"metric\":{\"__name__\":\"alert_val\"},\"values\":[1]}\n{\"x\":2}\n";
  // The test plays the provider and calls the stored callback itself. The file must be complete
  // when the call returns, since it is read right after.
  provider.exports[0].callback({qint64(T0) + 100, qint64(T0) + 700, filter, text});
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), text);
  EXPECT_EQ(messages, QStringList("Export result: Data saved in " + path));

  // An empty path is what a cancelled file dialog returns.
  chosen.clear();
  menu_action(menu.get(), "Export data from this interval")->trigger();
  EXPECT_EQ(provider.exports.size(), 1u) << "no file chosen, nothing asked";

  // The folder does not exist, so the file cannot be opened. The request still goes out, and the
  // failure is reported when the answer is to be saved.
  chosen = dir.filePath("missing/folder/metrics.json");
  menu_action(menu.get(), "Export data from this interval")->trigger();
  ASSERT_EQ(provider.exports.size(), 2u);
  provider.exports[1].callback({0, 0, filter, text});
  ASSERT_EQ(messages.size(), 2);
  EXPECT_TRUE(messages[1].startsWith("Export result: Could not save " + chosen))
      << messages[1].toStdString();
}

}  // namespace
