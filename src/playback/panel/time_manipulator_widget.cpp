/*
 * Lets the user edit a date range by typing, stepping, zooming or choosing a named period. The
 * buttons, the menu and the timeline's requests compute a range and hand it to apply(), which
 * writes it into the two editors. The editors' change signals lead to announce(), the single place
 * where from_to_changed is emitted. The timeline's own range, when it can be read, is the starting
 * point for steps and zooms, not the editors' contents.
 */
#include "playback/panel/time_manipulator_widget.h"

#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "widgets/stylable.h"

namespace corvexa::playback {
namespace {

constexpr int BUTTON_SIZE = 32;
const QString EDIT_FORMAT = QStringLiteral("dd.MM.yyyy HH:mm:ss");

QDateTimeEdit* make_editor(const QDateTime& value, QWidget* parent) {
  auto* editor = new QDateTimeEdit(value, parent);
  editor->setCalendarPopup(true);
  editor->setDisplayFormat(EDIT_FORMAT);
  return editor;
}

}  // namespace

TimeManipulatorWidget::TimeManipulatorWidget(TimelineAccess timeline, QWidget* parent)
    : QWidget(parent),
      timeline_(std::move(timeline)),
      clock_([] { return QDateTime::currentDateTime(); }) {
  setObjectName("timeManipulator");
  build_layout();
  // The editors are filled before their signals are connected, so construction announces no range.
  show_timeline_range();
  connect(from_edit_, &QDateTimeEdit::dateTimeChanged, this, &TimeManipulatorWidget::announce);
  connect(to_edit_, &QDateTimeEdit::dateTimeChanged, this, &TimeManipulatorWidget::announce);
  // The search covers nested children, so editors, buttons and the menu are switched together. It
  // runs once; a control added after this point would not follow read_only.
  const QList<QWidget*> controls = findChildren<QWidget*>();
  for (QWidget* control : controls) control->setEnabled(!timeline_.read_only);
}

void TimeManipulatorWidget::set_clock(RangeClock clock) { clock_ = std::move(clock); }

QPushButton* TimeManipulatorWidget::add_button(const char* object_name, const QString& text,
                                               const QString& tip) {
  QPushButton* button = create_stylable_button(object_name, BUTTON_SIZE, BUTTON_SIZE);
  button->setParent(this);
  // The themes draw these by object name; the text keeps a theme without
  // such a rule usable.
  button->setText(text);
  button->setToolTip(tip);
  return button;
}

void TimeManipulatorWidget::build_layout() {
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  layout->addLayout(left);
  layout->addLayout(right);

  // The editors do not exist yet, so without a timeline function this yields the last day up to
  // now.
  const auto [from, to] = current_range();
  from_edit_ = make_editor(from, this);
  to_edit_ = make_editor(to, this);
  auto* editors = new QFormLayout;
  editors->addRow(tr("From"), from_edit_);
  editors->addRow(tr("To"), to_edit_);
  left->addLayout(editors);

  auto* steps = new QHBoxLayout;
  // The sign of the divisor gives the direction and its size the fraction of the range: -1 moves
  // back by the whole range, SMALL_MOVE_COEFICIENT forward by one part of it.
  const struct {
    const char* name;
    const char* text;
    const char* tip;
    int divisor;
  } step_buttons[] = {
      {"arrowleft", "<<", "Move back by the whole range", -1},
      {"arrowback", "<", "Move back by a quarter of the range", -SMALL_MOVE_COEFICIENT},
      {"arrowforward", ">", "Move forward by a quarter of the range", SMALL_MOVE_COEFICIENT},
      {"arrowright", ">>", "Move forward by the whole range", 1},
  };
  for (const auto& step : step_buttons) {
    QPushButton* button = add_button(step.name, step.text, tr(step.tip));
    // Copied because the lambda outlives this local table. The range, in contrast, is read at each
    // click, so repeated clicks continue from where the last one ended.
    const int divisor = step.divisor;
    connect(button, &QPushButton::clicked, this,
            [this, divisor] { apply(step_range(current_range(), divisor)); });
    steps->addWidget(button);
  }
  steps->addStretch(1);
  left->addLayout(steps);

  auto* range_button = new QPushButton(tr("Set range"), this);
  range_button->setObjectName("daterange");
  periods_menu_ = build_periods_menu();
  range_button->setMenu(periods_menu_);
  right->addWidget(range_button);
  auto* zoom = new QHBoxLayout;
  QPushButton* zoom_out = add_button("zoomout", "-", tr("Zoom out"));
  QPushButton* zoom_in = add_button("zoomin", "+", tr("Zoom in"));
  connect(zoom_out, &QPushButton::clicked, this, [this] { on_zoom_requested(0); });
  connect(zoom_in, &QPushButton::clicked, this, [this] { on_zoom_requested(1); });
  zoom->addWidget(zoom_out);
  zoom->addWidget(zoom_in);
  right->addLayout(zoom);
  right->addStretch(1);
}

QMenu* TimeManipulatorWidget::build_periods_menu() {
  auto* menu = new QMenu(this);
  int previous_id = 0;
  for (const NamedPeriod& period : INTERVALS()) {
    // A gap in the ids starts a new group: ids 1, 2, 5 put a separator before 5. The initial 0
    // means no entry yet, so the menu never begins with a separator.
    if (previous_id && period.id != previous_id + 1) menu->addSeparator();
    previous_id = period.id;
    QAction* action = menu->addAction(tr(period.text));
    action->setData(period.id);
    const int id = period.id;
    connect(action, &QAction::triggered, this, [this, id] { apply_named_period(id); });
  }
  return menu;
}

// Prefers the timeline's range, then the editors' contents, then the last day. The null check on
// the editors matters because build_layout() calls this before creating them.
DateRange TimeManipulatorWidget::current_range() const {
  if (timeline_.date_from_to) return timeline_.date_from_to();
  if (from_edit_ && to_edit_) return {from_edit_->dateTime(), to_edit_->dateTime()};
  const QDateTime now = QDateTime::currentDateTime();
  return {now.addDays(-1), now};
}

void TimeManipulatorWidget::show_timeline_range() {
  const auto [from, to] = current_range();
  // Blocks the editors' signals while they are brought in line with the timeline; otherwise its
  // own range would be announced back to it as a change.
  const QSignalBlocker block_from(from_edit_);
  const QSignalBlocker block_to(to_edit_);
  from_edit_->setDateTime(from);
  to_edit_->setDateTime(to);
}

// The clock is read when the entry is chosen, so a period relative to now is not fixed at the time
// the menu was built.
void TimeManipulatorWidget::apply_named_period(int id) { apply(named_period_range(id, clock_())); }

void TimeManipulatorWidget::on_from_to_be_changed(const QDateTime& from, const QDateTime& to) {
  apply(DateRange{from, to});
}

void TimeManipulatorWidget::on_zoom_requested(int delta) {
  // Without a cursor function, or when it has no value, the zoom helpers receive an empty cursor.
  const std::optional<double> cursor =
      timeline_.cursor_time ? timeline_.cursor_time() : std::nullopt;
  // Only the sign counts: the zoom-in button sends 1 and the zoom-out button 0, and negative
  // values zoom out as well.
  if (delta > 0)
    apply(zoom_in_range(current_range(), cursor));
  else
    apply(zoom_out_range(current_range(), cursor));
}

void TimeManipulatorWidget::apply(const std::optional<DateRange>& range) {
  // No range means the request could not be met; editors and timeline stay as they are.
  if (!range) return;
  // The editors may lag behind a range the quick buttons set; starting from
  // the timeline's range keeps the intermediate announcement (new From, old
  // To) a range the timeline really had at one end.
  show_timeline_range();
  // Each call that changes its editor triggers announce(), so listeners may hear two ranges.
  // Moving 10:00-11:00 back by an hour announces 09:00-11:00 first and then 09:00-10:00. An end
  // that does not change announces nothing.
  from_edit_->setDateTime(range->first);
  to_edit_->setDateTime(range->second);
}

void TimeManipulatorWidget::announce() {
  // Reads both editors, whichever one changed, so listeners receive a complete pair each time.
  Q_EMIT from_to_changed(from_edit_->dateTime(), to_edit_->dateTime());
}

}  // namespace corvexa::playback
