// The range controls against a stand-in for the timeline that applies every
// announced range, as the timeline does: quick buttons, the calendar pop-up's
// editors, steps, zoom (buttons and wheel), named periods, read-only mode.

#include <gtest/gtest.h>

#include <QDateTimeEdit>
#include <QFrame>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWidgetAction>

#include "playback/panel/time_manipulator_widget.h"
#include "playback/panel/time_manipulator_widget2.h"

using namespace corvexa::playback;

namespace {

// The texts carry no offset, so they are read as wall-clock times of the machine's zone. A
// malformed text gives an invalid QDateTime and no failure here; it only shows up later as a
// mismatch.
QDateTime local(const char* text) {
  return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

// What the controls read: the timeline's range and cursor; every
// from_to_changed is applied to the range.
struct TimelineStandIn {
  // One hour long by default, so a quarter step is 15 minutes. Tests that need another length
  // assign the range before they build the controls.
  DateRange range{local("2026-12-16T10:00:00"), local("2026-12-16T11:00:00")};
  std::optional<double> cursor;

  TimelineAccess access(bool read_only = false) {
    return {[this] { return range; }, [this] { return cursor; }, read_only};
  }
};

using Announced = QList<std::pair<QDateTime, QDateTime>>;

// Records the announcements and applies them to the stand-in.
template <class Controls>
Announced* record(Controls& controls, TimelineStandIn& timeline) {
  // Lives on the heap because the connected lambda and the test share it. It is freed when the
  // controls are destroyed, so the returned pointer must not be used after them.
  auto* announced = new Announced;
  QObject::connect(&controls, &Controls::from_to_changed, &controls,
                   [announced, &timeline](const QDateTime& from, const QDateTime& to) {
                     announced->append({from, to});
                     // Runs inside the emission, so the timeline already holds the new range when
                     // the control's emit returns. A control that announces From and then To can
                     // therefore build the second pair on the first.
                     timeline.range = {from, to};
                   });
  QObject::connect(&controls, &QObject::destroyed, [announced] { delete announced; });
  return announced;
}

// The quarter of a second makes a loss of milliseconds visible: a range end cut to whole seconds
// would no longer equal this value.
const QDateTime NOW = local("2026-12-16T10:30:00.250");

TEST(PanelQuickRanges, EachButtonAnnouncesItsRangeEndingNow) {
  TimelineStandIn timeline;
  TimeManipulatorWidget2 bar(timeline.access());
  // A fixed clock lets the test compare exact times; with the real one the end of the range would
  // differ from run to run.
  bar.set_clock([] { return NOW; });
  Announced* announced = record(bar, timeline);

  // Each label with its length in seconds, in the order of the buttons. For "-15m", 10:30:00.250
  // less 900 s gives a range from 10:15:00.250 to 10:30:00.250.
  const struct {
    const char* text;
    qint64 seconds;
  } expected[] = {{"-15m", 900}, {"-30m", 1800}, {"-1h", 3600}, {"-6h", 21600}, {"-24h", 86400}};
  // Must stop the test on a mismatch, since the loop below indexes both lists up to 4.
  ASSERT_EQ(bar.quick_buttons().size(), 5);
  for (int i = 0; i < 5; ++i) {
    QPushButton* button = bar.quick_buttons()[i];
    EXPECT_EQ(button->text(), expected[i].text);
    EXPECT_TRUE(button->isFlat());
    EXPECT_TRUE(button->isEnabled());
    // Leaves only this button's announcement in the list, so that entry 0 belongs to the click
    // below.
    announced->clear();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(announced->size(), 1) << expected[i].text;
    EXPECT_EQ(announced->at(0).first, NOW.addSecs(-expected[i].seconds)) << expected[i].text;
    EXPECT_EQ(announced->at(0).second, NOW) << expected[i].text;
  }
}

TEST(PanelQuickRanges, ButtonSizesAndTheCalendarButton) {
  TimelineStandIn timeline;
  TimeManipulatorWidget2 bar(timeline.access());
  // Showing the bar makes the layout give the buttons their final geometry; before that, their
  // sizes would not be meaningful.
  bar.show();
  for (QPushButton* button : bar.quick_buttons()) {
    EXPECT_EQ(button->height(), 37) << button->text().toStdString();
    EXPECT_GE(button->width(), 37);
    // The width follows the label in the button's own font, so a wide font must stretch the button
    // beyond 37 rather than cut its text.
    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()));
  }
  QToolButton* calendar = bar.findChild<QToolButton*>("calendar");
  ASSERT_EQ(calendar, bar.calendar_button());
  EXPECT_EQ(calendar->size(), QSize(37, 37));
  EXPECT_EQ(calendar->popupMode(), QToolButton::InstantPopup);
  ASSERT_TRUE(calendar->menu());
  // value(0) gives a null pointer for an empty menu, and qobject_cast passes null on, so a missing
  // action fails the next assertion instead of crashing.
  auto* action = qobject_cast<QWidgetAction*>(calendar->menu()->actions().value(0));
  ASSERT_TRUE(action);
  EXPECT_EQ(action->defaultWidget(), bar.calendar());
  // Quick buttons, a separator, then the calendar button.
  const auto* row = bar.layout();
  // Five quick buttons, one separator and the calendar button make seven. The assertion also
  // guards the itemAt calls below, which return null past the end.
  ASSERT_EQ(row->count(), 7);
  EXPECT_TRUE(qobject_cast<QFrame*>(row->itemAt(5)->widget()));
  EXPECT_EQ(row->itemAt(6)->widget(), calendar);
}

TEST(PanelRangeControls, ReadOnlyTimelineDisablesEveryControl) {
  TimelineStandIn timeline;
  TimeManipulatorWidget2 bar(timeline.access(true));
  for (QPushButton* button : bar.quick_buttons()) EXPECT_FALSE(button->isEnabled());
  EXPECT_FALSE(bar.calendar_button()->isEnabled());
  // The search goes through all levels of children, so it also returns labels and the inner
  // widgets of the editors; the loop keeps just push buttons and date editors.
  const QList<QWidget*> controls = bar.calendar()->findChildren<QWidget*>();
  int checked = 0;
  for (QWidget* control : controls) {
    if (!qobject_cast<QPushButton*>(control) && !qobject_cast<QDateTimeEdit*>(control)) continue;
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    ++checked;
  }
  // Without this count the test would pass even if the search found no controls at all.
  EXPECT_EQ(checked, 9);  // two editors, four steps, two zooms, "Set range"
}

TEST(PanelCalendarPopup, EditorsStartWithTheTimelinesRangeAndAnnounceEveryChange) {
  TimelineStandIn timeline;
  TimeManipulatorWidget calendar(timeline.access());
  EXPECT_EQ(calendar.from_edit()->dateTime(), timeline.range.first);
  EXPECT_EQ(calendar.to_edit()->dateTime(), timeline.range.second);
  EXPECT_TRUE(calendar.from_edit()->calendarPopup());
  Announced* announced = record(calendar, timeline);

  // Moving one editor announces the full pair: the new To together with the From that the other
  // editor still shows.
  calendar.to_edit()->setDateTime(local("2026-12-16T12:00:00"));
  ASSERT_EQ(announced->size(), 1);
  EXPECT_EQ(announced->at(0),
            std::make_pair(local("2026-12-16T10:00:00"), local("2026-12-16T12:00:00")));

  // The timeline's request: From first, then To, each announced.
  announced->clear();
  // The first pair mixes the new From, 10 December, with the old To, 16 December 12:00. Only the
  // second pair is the requested range, so a listener sees an intermediate range in between.
  calendar.on_from_to_be_changed(local("2026-12-10T00:00:00"), local("2026-12-11T00:00:00"));
  ASSERT_EQ(announced->size(), 2);
  EXPECT_EQ(announced->at(0),
            std::make_pair(local("2026-12-10T00:00:00"), local("2026-12-16T12:00:00")));
  EXPECT_EQ(announced->at(1),
            std::make_pair(local("2026-12-10T00:00:00"), local("2026-12-11T00:00:00")));

  // The same range again changes nothing and announces nothing.
  announced->clear();
  calendar.on_from_to_be_changed(local("2026-12-10T00:00:00"), local("2026-12-11T00:00:00"));
  EXPECT_TRUE(announced->isEmpty());
}

// One button and the range it must produce. The object name both finds the button and becomes the
// test's name, so it may hold only letters, digits and underscores.
struct ButtonCase {
  const char* object_name;
  const char* from;
  const char* to;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in place of the
// raw bytes of the struct.
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.object_name; }

class CalendarButtonTest : public ::testing::TestWithParam<ButtonCase> {};

// From a one-hour range 10:00-11:00, the cursor at 10:10.
TEST_P(CalendarButtonTest, AppliesToTheTimelinesCurrentRange) {
  TimelineStandIn timeline;
  // Away from the middle of the range, 10:30, so that the two kinds of zoom differ: zooming in
  // around the middle would give 10:15-10:45, around the cursor it gives 09:55-10:25.
  timeline.cursor = local("2026-12-16T10:10:00").toSecsSinceEpoch();
  TimeManipulatorWidget calendar(timeline.access());
  // The range changed past the editors (a quick button): the buttons start
  // from the timeline's range, not from what the editors show.
  timeline.range = {local("2026-12-16T10:00:00"), local("2026-12-16T11:00:00")};
  // With its signals blocked, the editor takes the old date without the calendar hearing of it,
  // which leaves the editor and the timeline in disagreement on purpose.
  calendar.from_edit()->blockSignals(true);
  calendar.from_edit()->setDateTime(local("2020-01-01T00:00:00"));
  calendar.from_edit()->blockSignals(false);
  Announced* announced = record(calendar, timeline);

  auto* button = calendar.findChild<QPushButton*>(GetParam().object_name);
  ASSERT_TRUE(button);
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_FALSE(announced->isEmpty());
  // The first announcement may still carry the old To, so only its From is checked; the last one
  // must hold the complete range.
  EXPECT_EQ(announced->first().first, local(GetParam().from)) << "From first";
  EXPECT_EQ(announced->last(), std::make_pair(local(GetParam().from), local(GetParam().to)));
  // The editor started at 2020, so this also proves that the button brought the editors back in
  // line with the timeline.
  EXPECT_EQ(calendar.from_edit()->dateTime(), local(GetParam().from));
  EXPECT_EQ(calendar.to_edit()->dateTime(), local(GetParam().to));
}

// The outer arrows move by the full hour and the inner ones by a quarter, 15 minutes. Zooming in
// halves the hour to 30 minutes, 15 on each side of 10:10; zooming out doubles it to two hours, 60
// minutes on each side.
INSTANTIATE_TEST_SUITE_P(
    PanelButtons, CalendarButtonTest,
    ::testing::Values(ButtonCase{"arrowleft", "2026-12-16T09:00:00", "2026-12-16T10:00:00"},
                      ButtonCase{"arrowback", "2026-12-16T09:45:00", "2026-12-16T10:45:00"},
                      ButtonCase{"arrowforward", "2026-12-16T10:15:00", "2026-12-16T11:15:00"},
                      ButtonCase{"arrowright", "2026-12-16T11:00:00", "2026-12-16T12:00:00"},
                      ButtonCase{"zoomin", "2026-12-16T09:55:00", "2026-12-16T10:25:00"},
                      ButtonCase{"zoomout", "2026-12-16T09:10:00", "2026-12-16T11:10:00"}),
    [](const auto& info) { return std::string(info.param.object_name); });

TEST(PanelCalendarPopup, WheelZoomAroundTheCursorStopsAtTwentySeconds) {
  TimelineStandIn timeline;
  timeline.range = {local("2026-12-16T10:00:00"), local("2026-12-16T10:00:30")};
  // The cursor is in seconds as a double; dividing by 1000.0 rather than 1000 keeps any fraction.
  timeline.cursor = local("2026-12-16T10:00:20").toMSecsSinceEpoch() / 1000.0;
  TimeManipulatorWidget2 bar(timeline.access());
  Announced* announced = record(bar, timeline);

  // A positive delta zooms in: 30 s become 15 s, 7.5 s on each side of the cursor at 10:00:20.
  bar.on_zoom_requested(120);
  EXPECT_EQ(timeline.range,
            std::make_pair(local("2026-12-16T10:00:12.500"), local("2026-12-16T10:00:27.500")));
  announced->clear();
  bar.on_zoom_requested(120);  // 15 s: no further in
  EXPECT_TRUE(announced->isEmpty());
  bar.on_zoom_requested(-120);  // out around the cursor: 2 x 15 s
  EXPECT_EQ(timeline.range,
            std::make_pair(local("2026-12-16T10:00:05"), local("2026-12-16T10:00:35")));
  // The range is 30 s long by now, so doubling gives 60 s, again centred on 10:00:20.
  bar.on_zoom_requested(0);  // a zero delta zooms out too
  EXPECT_EQ(timeline.range,
            std::make_pair(local("2026-12-16T09:59:50"), local("2026-12-16T10:00:50")));
}

TEST(PanelCalendarPopup, NamedPeriodsMenuInOrderWithGroupSeparators) {
  TimelineStandIn timeline;
  TimeManipulatorWidget calendar(timeline.access());
  auto* range_button = calendar.findChild<QPushButton*>("daterange");
  ASSERT_TRUE(range_button);
  EXPECT_EQ(range_button->text(), "Set range");
  EXPECT_EQ(range_button->menu(), calendar.periods_menu());
  QStringList entries;
  // Writes each entry as its id and text, so one comparison covers ids, labels, order and
  // separators. The ids skip 12, 15 and 18, the places that the separators take when entries are
  // counted from one.
  for (const QAction* action : calendar.periods_menu()->actions())
    entries << (action->isSeparator()
                    ? QStringLiteral("--")
                    : QString::number(action->data().toInt()) + " " + action->text());
  EXPECT_EQ(entries, (QStringList{"1 Last 5 minutes",
                                  "2 Last 15 minutes",
                                  "3 Last 30 minutes",
                                  "4 Last 1 hour",
                                  "5 Last 3 hours",
                                  "6 Last 6 hours",
                                  "7 Last 12 hours",
                                  "8 Last 24 hours",
                                  "9 Last 2 days",
                                  "10 Last 7 days",
                                  "11 Last 30 days",
                                  "--",
                                  "13 Yesterday",
                                  "14 Day before yesterday",
                                  "--",
                                  "16 Previous week",
                                  "17 Previous month",
                                  "--",
                                  "19 Today",
                                  "20 This week",
                                  "21 This month"}));
}

TEST(PanelCalendarPopup, PreviousWeekFromTheMenuKeepsTheLastMillisecond) {
  TimelineStandIn timeline;
  TimeManipulatorWidget2 bar(timeline.access());
  // Set on the bar but used through the calendar's menu, so the clock has to reach the calendar as
  // well.
  bar.set_clock([] { return NOW; });  // a Wednesday
  Announced* announced = record(bar, timeline);
  QAction* previous_week = nullptr;
  for (QAction* action : bar.calendar()->periods_menu()->actions())
    if (action->data().toInt() == 16) previous_week = action;
  ASSERT_TRUE(previous_week);
  // Runs the action as a click on the menu entry would, without opening the menu.
  previous_week->trigger();
  ASSERT_FALSE(announced->isEmpty());
  // The week of Wednesday 16 December starts on Monday the 14th, so the previous one runs from the
  // 7th to the last millisecond of Sunday the 13th.
  EXPECT_EQ(announced->last(),
            std::make_pair(local("2026-12-07T00:00:00"), local("2026-12-13T23:59:59.999")));
  EXPECT_EQ(bar.calendar()->to_edit()->dateTime(), local("2026-12-13T23:59:59.999"));
}

TEST(PanelCalendarPopup, OpeningThePopupShowsTheRangeAQuickButtonSet) {
  TimelineStandIn timeline;
  TimeManipulatorWidget2 bar(timeline.access());
  bar.set_clock([] { return NOW; });
  record(bar, timeline);
  QTest::mouseClick(bar.quick_buttons()[1], Qt::LeftButton);  // -30m
  // Emitted by hand so that the refresh on opening runs without a real pop-up window.
  Q_EMIT bar.calendar_button()->menu()->aboutToShow();
  EXPECT_EQ(bar.calendar()->from_edit()->dateTime(), NOW.addSecs(-1800));
  EXPECT_EQ(bar.calendar()->to_edit()->dateTime(), NOW);
}

}  // namespace
