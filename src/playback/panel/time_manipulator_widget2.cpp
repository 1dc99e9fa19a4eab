/*
 * Builds a row of quick buttons and a calendar button whose pop-up does the rest of the range
 * work. Both sources end in the same from_to_changed signal: a quick button computes its range
 * when clicked, while the pop-up's announcements are relayed unchanged. Requests from the timeline
 * go the other way, straight to the pop-up.
 */
#include "playback/panel/time_manipulator_widget2.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "widgets/stylable.h"

namespace corvexa::playback {
namespace {

const char* const CALENDAR_ICON = "date_range_FILL0_wght300_GRAD0_opsz48.svg";

QFrame* separator(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

}  // namespace

TimeManipulatorWidget2::TimeManipulatorWidget2(TimelineAccess timeline, QWidget* parent)
    : QWidget(parent), clock_([] { return QDateTime::currentDateTime(); }) {
  // Copied out first, because timeline is moved into the pop-up below and the calendar button
  // still needs the flag after that.
  const bool read_only = timeline.read_only;
  setObjectName("timeManipulatorBar");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);

  add_quick_button(QStringLiteral("-15m"), 900);
  add_quick_button(QStringLiteral("-30m"), 1800);
  add_quick_button(QStringLiteral("-1h"), 3600);
  add_quick_button(QStringLiteral("-6h"), 21600);
  add_quick_button(QStringLiteral("-24h"), 86400);
  for (QPushButton* button : quick_buttons_) {
    button->setEnabled(!read_only);
    layout->addWidget(button);
  }
  layout->addWidget(separator(this));

  // Has to exist before the tool button that receives it and before the connections further down.
  calendar_ = new TimeManipulatorWidget(std::move(timeline), this);
  calendar_button_ = create_tool_button(this, QStringLiteral("calendar"), calendar_,
                                        QUICK_BUTTON_SIZE, QUICK_BUTTON_SIZE);
  calendar_button_->setToolTip(tr("Time range"));
  calendar_button_->setEnabled(!read_only);
  // Dereferences calendar_button_, so it can only run once the button has been created.
  reload_icon();
  layout->addWidget(calendar_button_);
  // The quick buttons change the range past the pop-up's editors.
  connect(calendar_button_->menu(), &QMenu::aboutToShow, calendar_,
          &TimeManipulatorWidget::show_timeline_range);
  connect(calendar_, &TimeManipulatorWidget::from_to_changed, this,
          &TimeManipulatorWidget2::from_to_changed);
}

void TimeManipulatorWidget2::set_clock(RangeClock clock) {
  // Copied here and moved on the next line, so the quick buttons and the named periods read the
  // same time source. In the reverse order the quick buttons would be left with a moved-from
  // clock.
  clock_ = clock;
  calendar_->set_clock(std::move(clock));
}

void TimeManipulatorWidget2::add_quick_button(const QString& text, qint64 seconds) {
  auto* button = new QPushButton(text, this);
  button->setFlat(true);
  button->setFixedHeight(QUICK_BUTTON_SIZE);
  button->setMinimumWidth(QUICK_BUTTON_SIZE);
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The clock is asked at each click, not when the button is built, so set_clock also reaches the
  // existing buttons. With 900 seconds and a clock at 12:00:00 the range is 11:45:00 to 12:00:00.
  connect(button, &QPushButton::clicked, this, [this, seconds] {
    const auto [from, to] = last_seconds_range(seconds, clock_());
    Q_EMIT from_to_changed(from, to);
  });
  quick_buttons_.append(button);
}

void TimeManipulatorWidget2::on_from_to_be_changed(const QDateTime& from, const QDateTime& to) {
  calendar_->on_from_to_be_changed(from, to);
}

void TimeManipulatorWidget2::on_zoom_requested(int delta) { calendar_->on_zoom_requested(delta); }

void TimeManipulatorWidget2::reload_icon() {
  calendar_button_->setIcon(get_stylable_icon(CALENDAR_ICON));
}

void TimeManipulatorWidget2::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The button keeps the icon it was given, so a new style needs the icon fetched and set again.
  if (event->type() == QEvent::StyleChange) reload_icon();
}

}  // namespace corvexa::playback
