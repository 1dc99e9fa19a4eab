#pragma once
// The calendar pop-up of the range controls: From and To editors, steps by a
// quarter or the whole of the range, zoom, and the named periods. Every change
// is announced with from_to_changed for the timeline to show; the timeline's
// own requests (from_to_be_changed, zoom_requested) come in through the slots.
// Event-loop thread only.

#include <QDateTime>
#include <QWidget>
#include <functional>

#include "playback/panel/time_ranges.h"
#include "playback/panel/timeline_access.h"

class QDateTimeEdit;
class QMenu;
class QPushButton;

namespace corvexa::playback {

// The wall clock of the named periods; tests pass a fixed time.
using RangeClock = std::function<QDateTime()>;

class TimeManipulatorWidget : public QWidget {
  Q_OBJECT
public:
  explicit TimeManipulatorWidget(TimelineAccess timeline, QWidget* parent = nullptr);

  void set_clock(RangeClock clock);

  QDateTimeEdit* from_edit() const { return from_edit_; }
  QDateTimeEdit* to_edit() const { return to_edit_; }
  // The "Set range" button's menu of named periods (action data: the id).
  QMenu* periods_menu() const { return periods_menu_; }

  // Sets From and then To to the named period at the clock's time.
  void apply_named_period(int id);
  // Shows the timeline's range in the editors without announcing it (the
  // quick buttons change the range past the editors).
  void show_timeline_range();

  // Sets From and then To; each change is announced.
  void on_from_to_be_changed(const QDateTime& from, const QDateTime& to);
  // A positive wheel delta zooms in, anything else out.
  void on_zoom_requested(int delta);

Q_SIGNALS:
  void from_to_changed(QDateTime from, QDateTime to);

private:
  void build_layout();
  QPushButton* add_button(const char* object_name, const QString& text, const QString& tip);
  QMenu* build_periods_menu();
  DateRange current_range() const;
  void apply(const std::optional<DateRange>& range);
  void announce();

  TimelineAccess timeline_;
  RangeClock clock_;
  QDateTimeEdit* from_edit_ = nullptr;
  QDateTimeEdit* to_edit_ = nullptr;
  QMenu* periods_menu_ = nullptr;
};

}  // namespace corvexa::playback
