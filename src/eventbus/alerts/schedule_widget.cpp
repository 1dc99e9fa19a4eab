/*
 * Edits an alert's check schedule, a JSON object, in a dialog with boxes for the date range,
 * daytime, weekdays and months. set_schedule() fills the boxes from an object and schedule() reads
 * them back. A part that restricts nothing leaves its keys out, so an untouched dialog yields {}.
 * summary() works without a dialog: it turns such an object into text, and {} into "Always".
 */
#include "eventbus/alerts/schedule_widget.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace corvexa::eventbus {
namespace {

// Used for reading and for writing, so set_schedule() can parse what schedule() wrote.
const QString ISO_FORMAT = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
const QString SHOWN_FORMAT = QStringLiteral("dd.MM.yyyy HH:mm");
const char* ALWAYS_NOTE = "If nothing is selected, the check will always be performed";

// The position of a name is its stored index, 0 for Monday and, in the list below, 0 for January,
// so the order must not change.
QStringList day_names() {
  return {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
}
QStringList month_names() {
  return {"January", "February", "March",     "April",   "May",      "June",
          "July",    "August",   "September", "October", "November", "December"};
}

// [0, 4] with the day names gives "Monday,Friday". An entry that is not an integer becomes -1 and
// is skipped, as is an index past the end; a value that is no array gives an empty string.
QString names_of(const QJsonValue& list, const QStringList& names) {
  QStringList out;
  for (const QJsonValue& index : list.toArray()) {
    const int i = index.toInt(-1);
    if (i >= 0 && i < names.size()) out << names.at(i);
  }
  return out.join(QLatin1Char(','));
}

QString shown_date(const QJsonValue& value) {
  return QDateTime::fromString(value.toString(), ISO_FORMAT).toString(SHOWN_FORMAT);
}

}  // namespace

ScheduleWidget::ScheduleWidget(QWidget* parent) : QDialog(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(make_dates_box());
  layout->addWidget(make_daytime_box());
  layout->addWidget(
      make_choice_box("Check at specified days", day_names(), &weekdays_group_, &weekdays_));
  layout->addWidget(
      make_choice_box("Check at specified months", month_names(), &months_group_, &months_));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

QGroupBox* ScheduleWidget::make_dates_box() {
  auto* box =
      new QGroupBox(QStringLiteral("Select calendar dates when alert will be checked"), this);
  auto* form = new QFormLayout(box);
  date_range_ = new QCheckBox(QStringLiteral("Check at specified date range"), box);
  form->addRow(date_range_);
  from_date_ = new QDateTimeEdit(QDateTime::currentDateTime(), box);
  to_date_ = new QDateTimeEdit(QDateTime::currentDateTime(), box);
  for (QDateTimeEdit* edit : {from_date_, to_date_}) {
    edit->setCalendarPopup(true);
    // The check box starts unticked and toggled() fires only on a change, so the starting state
    // has to be set by hand.
    edit->setEnabled(false);
    connect(date_range_, &QCheckBox::toggled, edit, &QWidget::setEnabled);
  }
  form->addRow(QStringLiteral("From date"), from_date_);
  form->addRow(QStringLiteral("To date"), to_date_);
  form->addRow(new QLabel(QString::fromLatin1(ALWAYS_NOTE), box));
  return box;
}

QGroupBox* ScheduleWidget::make_daytime_box() {
  auto* box = new QGroupBox(QStringLiteral("Check every day at"), this);
  auto* form = new QFormLayout(box);
  start_time_ = new QLineEdit(box);
  end_time_ = new QLineEdit(box);
  form->addRow(QStringLiteral("Start time"), start_time_);
  form->addRow(QStringLiteral("End time"), end_time_);
  form->addRow(new QLabel(QString::fromLatin1(ALWAYS_NOTE), box));
  return box;
}

// Hands the group and its check boxes back through the two pointers. The lambdas keep the pointer
// `boxes`, so the list must live as long as the dialog, as the members passed by the constructor
// do.
QGroupBox* ScheduleWidget::make_choice_box(const QString& title, const QStringList& names,
                                           QGroupBox** group, QList<QCheckBox*>* boxes) {
  auto* box = new QGroupBox(title, this);
  auto* layout = new QVBoxLayout(box);
  *group = new QGroupBox(QStringLiteral("Select all"), box);
  (*group)->setCheckable(true);
  (*group)->setChecked(true);
  auto* inner = new QHBoxLayout(*group);
  for (const QString& name : names) {
    auto* check = new QCheckBox(name, *group);
    check->setChecked(true);
    inner->addWidget(check);
    boxes->append(check);
  }
  // A checkable group would disable its boxes; here it ticks them instead.
  connect(*group, &QGroupBox::clicked, this, [boxes](bool on) {
    // clicked() comes from the user, not from setChecked(), so set_choices() can change the group
    // without this overwriting single ticks.
    for (QCheckBox* check : *boxes) check->setChecked(on);
  });
  connect(*group, &QGroupBox::toggled, this, [boxes] {
    // toggled() also follows setChecked(). By then an unticked group has disabled its children, so
    // they are enabled again to let the user pick single days or months.
    for (QCheckBox* check : *boxes) check->setEnabled(true);
  });
  layout->addWidget(*group);
  return box;
}

// An empty or absent list means no restriction: the group and all its boxes are ticked. With [5,
// 6] for the weekdays the group is unticked and just Saturday and Sunday are ticked.
void ScheduleWidget::set_choices(QGroupBox* group, const QList<QCheckBox*>& boxes,
                                 const QJsonValue& list) {
  const QJsonArray indexes = list.toArray();
  const bool restricted = !indexes.isEmpty();
  group->setChecked(!restricted);
  for (int i = 0; i < boxes.size(); ++i) {
    boxes.at(i)->setEnabled(true);
    boxes.at(i)->setChecked(!restricted || indexes.contains(QJsonValue(i)));
  }
}

// The reverse of set_choices(): a ticked group gives an empty array, which schedule() leaves out.
// An unticked group with Monday and Friday ticked gives [0, 4].
QJsonArray ScheduleWidget::chosen(const QGroupBox* group, const QList<QCheckBox*>& boxes) {
  QJsonArray indexes;
  if (group->isChecked()) return indexes;
  for (int i = 0; i < boxes.size(); ++i)
    if (boxes.at(i)->isChecked()) indexes.append(i);
  return indexes;
}

void ScheduleWidget::set_schedule(const QJsonObject& schedule) {
  const bool has_dates = schedule.contains(QLatin1String("start_date_time")) ||
                         schedule.contains(QLatin1String("end_date_time"));
  // When this changes the tick, toggled() also enables or disables the two date fields.
  date_range_->setChecked(has_dates);
  auto shown = [](const QJsonValue& value) {
    const QDateTime when = QDateTime::fromString(value.toString(), ISO_FORMAT);
    // A missing key reads as an empty string, which does not parse, so the field shows the current
    // time.
    return when.isValid() ? when : QDateTime::currentDateTime();
  };
  from_date_->setDateTime(shown(schedule.value(QLatin1String("start_date_time"))));
  to_date_->setDateTime(shown(schedule.value(QLatin1String("end_date_time"))));
  start_time_->setText(schedule.value(QLatin1String("daytime_from")).toString());
  end_time_->setText(schedule.value(QLatin1String("daytime_to")).toString());
  set_choices(weekdays_group_, weekdays_, schedule.value(QLatin1String("weekdays")));
  set_choices(months_group_, months_, schedule.value(QLatin1String("months")));
}

QJsonObject ScheduleWidget::schedule() const {
  QJsonObject schedule;
  if (date_range_->isChecked()) {
    schedule.insert(QStringLiteral("start_date_time"), from_date_->dateTime().toString(ISO_FORMAT));
    schedule.insert(QStringLiteral("end_date_time"), to_date_->dateTime().toString(ISO_FORMAT));
  }
  if (!start_time_->text().isEmpty())
    schedule.insert(QStringLiteral("daytime_from"), start_time_->text());
  if (!end_time_->text().isEmpty())
    schedule.insert(QStringLiteral("daytime_to"), end_time_->text());
  const QJsonArray days = chosen(weekdays_group_, weekdays_);
  if (!days.isEmpty()) schedule.insert(QStringLiteral("weekdays"), days);
  const QJsonArray months = chosen(months_group_, months_);
  if (!months.isEmpty()) schedule.insert(QStringLiteral("months"), months);
  return schedule;
}

// Joins its lines in the order dates, daytime, months, days. For example daytime_from 08:00,
// daytime_to 17:00 and weekdays [0, 1] give "Daily from: 08:00 to: 17:00" and below it "Days:
// Monday,Tuesday".
QString ScheduleWidget::summary(const QJsonObject& schedule) {
  QStringList lines;
  auto has = [&schedule](const char* key) { return schedule.contains(QLatin1String(key)); };
  if (has("start_date_time") || has("end_date_time")) {
    QString line;
    if (has("start_date_time"))
      line =
          QStringLiteral("From: ") + shown_date(schedule.value(QLatin1String("start_date_time")));
    if (has("end_date_time"))
      line += QStringLiteral(" to: ") + shown_date(schedule.value(QLatin1String("end_date_time")));
    lines << line;
  }
  if (has("daytime_from") || has("daytime_to")) {
    QString line;
    if (has("daytime_from"))
      line =
          QStringLiteral("Daily from: ") + schedule.value(QLatin1String("daytime_from")).toString();
    if (has("daytime_to"))
      line += QStringLiteral(" to: ") + schedule.value(QLatin1String("daytime_to")).toString();
    lines << line;
  }
  const QString months = names_of(schedule.value(QLatin1String("months")), month_names());
  // Tests the joined names, not the key, so a list with no valid index adds no line.
  if (!months.isEmpty()) lines << QStringLiteral("Months: ") + months;
  const QString days = names_of(schedule.value(QLatin1String("weekdays")), day_names());
  if (!days.isEmpty()) lines << QStringLiteral("Days: ") + days;
  return lines.isEmpty() ? QStringLiteral("Always") : lines.join(QLatin1Char('\n'));
}

}  // namespace corvexa::eventbus
