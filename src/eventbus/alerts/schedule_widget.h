#pragma once
// The schedule dialog of a rule: a date range, a daily time window, week days
// and months, each placing no restriction when left as it opens. Also the
// one-line-per-item summary the settings tab shows on its schedule button.

#include <QDialog>
#include <QJsonObject>
#include <QList>

class QCheckBox;
class QDateTimeEdit;
class QGroupBox;
class QLineEdit;

namespace corvexa::eventbus {

class ScheduleWidget : public QDialog {
  Q_OBJECT
public:
  explicit ScheduleWidget(QWidget* parent = nullptr);

  void set_schedule(const QJsonObject& schedule);
  QJsonObject schedule() const;

  static QString summary(const QJsonObject& schedule);

private:
  QGroupBox* make_dates_box();
  QGroupBox* make_daytime_box();
  QGroupBox* make_choice_box(const QString& title, const QStringList& names, QGroupBox** group,
                             QList<QCheckBox*>* boxes);
  static void set_choices(QGroupBox* group, const QList<QCheckBox*>& boxes, const QJsonValue& list);
  static QJsonArray chosen(const QGroupBox* group, const QList<QCheckBox*>& boxes);

  QCheckBox* date_range_ = nullptr;
  QDateTimeEdit* from_date_ = nullptr;
  QDateTimeEdit* to_date_ = nullptr;
  QLineEdit* start_time_ = nullptr;
  QLineEdit* end_time_ = nullptr;
  QGroupBox* weekdays_group_ = nullptr;
  QGroupBox* months_group_ = nullptr;
  QList<QCheckBox*> weekdays_;
  QList<QCheckBox*> months_;
};

}  // namespace corvexa::eventbus
