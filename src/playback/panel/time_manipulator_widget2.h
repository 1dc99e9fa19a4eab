#pragma once
// The range tool row under the archive window's side panel: quick buttons for
// the last 15 minutes to 24 hours and the calendar button whose pop-up holds a
// TimeManipulatorWidget. Its from_to_changed carries both the quick ranges and
// everything the pop-up announces. Event-loop thread only.

#include <QDateTime>
#include <QWidget>

#include "playback/panel/time_manipulator_widget.h"
#include "playback/panel/timeline_access.h"

class QPushButton;
class QToolButton;

namespace corvexa::playback {

inline constexpr int QUICK_BUTTON_SIZE = 37;

class TimeManipulatorWidget2 : public QWidget {
  Q_OBJECT
public:
  explicit TimeManipulatorWidget2(TimelineAccess timeline, QWidget* parent = nullptr);

  // The clock of the quick buttons and the named periods.
  void set_clock(RangeClock clock);

  TimeManipulatorWidget* calendar() const { return calendar_; }
  QToolButton* calendar_button() const { return calendar_button_; }
  QList<QPushButton*> quick_buttons() const { return quick_buttons_; }

  // The timeline's requests, applied by the pop-up.
  void on_from_to_be_changed(const QDateTime& from, const QDateTime& to);
  void on_zoom_requested(int delta);

Q_SIGNALS:
  void from_to_changed(QDateTime from, QDateTime to);

protected:
  void changeEvent(QEvent* event) override;

private:
  void add_quick_button(const QString& text, qint64 seconds);
  void reload_icon();

  RangeClock clock_;
  TimeManipulatorWidget* calendar_ = nullptr;
  QToolButton* calendar_button_ = nullptr;
  QList<QPushButton*> quick_buttons_;
};

}  // namespace corvexa::playback
