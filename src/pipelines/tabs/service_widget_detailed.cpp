/*
 * Shows the state of one service, with buttons that control or query it through replaceable
 * asynchronous operations. A click marks the panel busy and sends a request; after an action a
 * fresh status is requested, so the labels follow what the service reports and not what was asked
 * of it. The last reported states are kept in active_ and enabled_, and set_busy() derives from
 * them which buttons may be pressed. Answers and delayed steps can arrive after stop() or after
 * the widget is gone, so they check for both before touching it.
 */
#include "pipelines/tabs/service_widget_detailed.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "config/configuration_manager.h"
#include "pipelines/pipelines_logging.h"
#include "widgets/fonts.h"

namespace corvexa::pipelines {

namespace {

constexpr int OUTPUT_FONT_POINTS = 8;

// Qt indents by four; the panel shows two per level.
QString two_space_json(const QJsonDocument& document) {
  const QString four = QString::fromUtf8(document.toJson(QJsonDocument::Indented));
  QStringList lines = four.split(QLatin1Char('\n'));
  for (QString& line : lines) {
    // Only the leading blanks are halved, so spaces inside values survive: a line indented by
    // eight ends up indented by four.
    qsizetype blanks = 0;
    while (blanks < line.size() && line.at(blanks) == QLatin1Char(' ')) ++blanks;
    line = QString(blanks / 2, QLatin1Char(' ')) + line.mid(blanks);
  }
  // toJson() ends with a newline, which would otherwise show as an empty last line.
  return lines.join(QLatin1Char('\n')).trimmed();
}

}  // namespace

ServiceOperations ServiceOperations::of(config::ConfigurationManager* manager) {
  // The operations may outlive the manager, so they hold a QPointer. Once the manager is deleted a
  // call does nothing, and the callback is not run.
  QPointer<config::ConfigurationManager> owner(manager);
  ServiceOperations operations;
  operations.status = [owner](const QString& service, Callback<api::ServiceStatus> done) {
    if (owner) owner->operator_service_status(service, std::move(done));
  };
  operations.action_with_output = [owner](const QString& service, const QString& action,
                                          Callback<QJsonValue> done) {
    if (owner) owner->operator_service_action_with_output(service, action, std::move(done));
  };
  operations.status_long = [owner](const QString& service, Callback<QString> done) {
    if (owner) owner->operator_service_status_long(service, std::move(done));
  };
  return operations;
}

ServiceWidgetDetailed::ServiceWidgetDetailed(config::ConfigurationManager* manager,
                                             const QString& service, QWidget* parent)
    : ServiceWidgetDetailed(ServiceOperations::of(manager), service, parent, {}) {}

ServiceWidgetDetailed::ServiceWidgetDetailed(ServiceOperations operations, const QString& service,
                                             QWidget* parent, ServicePanelTimings timings)
    : QWidget(parent), operations_(std::move(operations)), service_(service), timings_(timings) {
  build();
  // Gives the labels and buttons a defined state before the first answer.
  show_states({});
  // Goes through later(), so a panel stopped or deleted before the delay ends sends no request.
  later(timings_.first_status, [this] { request_status(); });
}

void ServiceWidgetDetailed::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* box = new QGroupBox(this);
  // The group box title cannot carry rich text; a label in the box does.
  auto* layout = new QVBoxLayout(box);
  layout->addWidget(new QLabel(tr("Service <b>%1</b>").arg(service_.toHtmlEscaped()), box));
  auto* first = new QHBoxLayout;
  start_ = new QPushButton(tr("Start"), box);
  stop_ = new QPushButton(tr("Stop"), box);
  status_ = new QPushButton(tr("Status"), box);
  status_label_ = new QLabel(box);
  QFont bold = status_label_->font();
  bold.setBold(true);
  status_label_->setFont(bold);
  first->addWidget(start_);
  first->addWidget(stop_);
  first->addWidget(status_);
  first->addWidget(status_label_, 1);
  layout->addLayout(first);
  auto* second = new QHBoxLayout;
  autostart_ = new QPushButton(tr("Set autostart"), box);
  info_ = new QPushButton(tr("Show info"), box);
  for (QPushButton* small : {autostart_, info_}) {
    QFont font = small->font();
    font.setPointSizeF(font.pointSizeF() - 1);
    small->setFont(font);
  }
  second->addWidget(autostart_);
  second->addStretch(1);
  second->addWidget(info_);
  layout->addLayout(second);
  output_ = new QPlainTextEdit(box);
  output_->setReadOnly(true);
  output_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont mono = default_font_mono();
  mono.setPointSize(OUTPUT_FONT_POINTS);
  output_->setFont(mono);
  // Stays hidden until show_answer() has a text to show.
  output_->hide();
  layout->addWidget(output_);
  outer->addWidget(box);
  connect(start_, &QPushButton::clicked, this, &ServiceWidgetDetailed::on_start_clicked);
  connect(stop_, &QPushButton::clicked, this, [this] { run_action(QStringLiteral("stop")); });
  connect(status_, &QPushButton::clicked, this, &ServiceWidgetDetailed::request_status);
  connect(autostart_, &QPushButton::clicked, this, &ServiceWidgetDetailed::on_autostart_clicked);
  connect(info_, &QPushButton::clicked, this, &ServiceWidgetDetailed::on_info_clicked);
}

// Cancels nothing that is under way. Timers and answers test the flag and drop out, and later
// clicks return before sending a request.
void ServiceWidgetDetailed::stop() { stopped_ = true; }

void ServiceWidgetDetailed::later(std::chrono::milliseconds delay, std::function<void()> step) {
  // Passing this as context makes Qt drop the call if the widget is deleted first; the flag covers
  // a panel that still exists but was stopped.
  QTimer::singleShot(delay, this, [this, step = std::move(step)] {
    if (!stopped_) step();
  });
}

QString ServiceWidgetDetailed::known_active_state(const QString& active) {
  static const QStringList known{QStringLiteral("active"), QStringLiteral("inactive"),
                                 QStringLiteral("activating")};
  // Reduces the reported text to a fixed set, so set_busy() and show_states() need to tell only
  // these words and "unknown" apart.
  return known.contains(active) ? active : QStringLiteral("unknown");
}

QString ServiceWidgetDetailed::known_enable_state(const QString& enabled) {
  static const QStringList known{QStringLiteral("enabled"), QStringLiteral("disabled")};
  return known.contains(enabled) ? enabled : QStringLiteral("unknown");
}

// Turns an answer of any JSON type into plain text. Array items get a line each and are converted
// recursively, so ["done", {"code": 1}] gives "done" followed by the object as indented JSON. Null
// and undefined give an empty text.
QString ServiceWidgetDetailed::answer_text(const QJsonValue& answer) {
  if (answer.isString()) return answer.toString();
  if (answer.isArray()) {
    QStringList lines;
    for (const QJsonValue& item : answer.toArray())
      lines << (item.isString() ? item.toString() : answer_text(item));
    return lines.join(QLatin1Char('\n'));
  }
  if (answer.isObject()) return two_space_json(QJsonDocument(answer.toObject()));
  if (answer.isDouble()) return QString::number(answer.toDouble());
  if (answer.isBool()) return answer.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return {};
}

void ServiceWidgetDetailed::set_busy(bool busy) {
  busy_ = busy;
  for (QPushButton* button : {start_, stop_, status_, autostart_, info_})
    button->setProperty("busy", busy);
  // While busy all five buttons are off, so a click cannot send a second request on top of the one
  // under way.
  if (busy) {
    for (QPushButton* button : {start_, stop_, status_, autostart_, info_})
      button->setEnabled(false);
    return;
  }
  status_->setEnabled(true);
  info_->setEnabled(true);
  // Until the states arrive the buttons keep what the last ones allowed.
  const bool active_known = active_ != QLatin1String("unknown");
  // The prefix matches both "active" and "activating", but not "inactive", which begins
  // differently.
  const bool running = active_.startsWith(QLatin1String("activ"));
  // Allowed for a running service too, since the button then serves as Restart; Stop needs a
  // running one.
  start_->setEnabled(active_known);
  stop_->setEnabled(active_known && running);
  autostart_->setEnabled(enabled_ != QLatin1String("unknown"));
}

void ServiceWidgetDetailed::show_states(const api::ServiceStatus& status) {
  active_ = known_active_state(status.active);
  enabled_ = known_enable_state(status.enabled);
  const bool running = active_.startsWith(QLatin1String("activ"));
  start_->setText(running ? tr("Restart") : tr("Start"));
  autostart_->setText(enabled_ == QLatin1String("enabled") ? tr("Disable autostart")
                                                           : tr("Set autostart"));
  status_label_->setText(active_);
  // Applies the button rules to the new states. If another request is out the buttons stay off,
  // and the set_busy(false) that ends it uses the states stored here.
  if (!busy_) set_busy(false);
}

void ServiceWidgetDetailed::request_status() {
  if (stopped_ || !operations_.status) return;
  set_busy(true);
  QPointer<ServiceWidgetDetailed> self(this);
  operations_.status(service_, [self](const api::ServiceStatus& status) {
    if (!self || self->stopped_) return;
    // Releases the buttons under the previous states; the new ones take effect only after
    // show_delay, when show_states() applies the rules again.
    self->set_busy(false);
    self->later(self->timings_.show_delay, [self, status] {
      if (self) self->show_states(status);
    });
  });
}

void ServiceWidgetDetailed::run_action(const QString& action) {
  if (stopped_ || !operations_.action_with_output) return;
  set_busy(true);
  output_->clear();
  qCInfo(LOG_PIPELINES).noquote() << service_ << action;
  QPointer<ServiceWidgetDetailed> self(this);
  operations_.action_with_output(service_, action, [self](const QJsonValue& answer) {
    if (!self || self->stopped_) return;
    self->show_answer(answer_text(answer));
    // The busy state is not lifted in between: request_status() sets it again and its answer
    // clears it, so the buttons stay off from the click until the status after the action has
    // arrived.
    self->request_status();
  });
}

// The same action is sent whether the button reads Start or Restart.
void ServiceWidgetDetailed::on_start_clicked() { run_action(QStringLiteral("restart")); }

// The direction comes from the last reported state. While that is unknown nothing is sent, since
// neither direction can be chosen.
void ServiceWidgetDetailed::on_autostart_clicked() {
  if (enabled_ == QLatin1String("enabled"))
    run_action(QStringLiteral("disable"));
  else if (enabled_ == QLatin1String("disabled"))
    run_action(QStringLiteral("enable"));
}

void ServiceWidgetDetailed::on_info_clicked() {
  if (stopped_ || !operations_.status_long) return;
  set_busy(true);
  output_->clear();
  QPointer<ServiceWidgetDetailed> self(this);
  operations_.status_long(service_, [self](const QString& answer) {
    if (!self || self->stopped_) return;
    // No status request follows as in run_action(), so the busy state has to end here. The text
    // itself appears after show_delay.
    self->set_busy(false);
    self->later(self->timings_.show_delay, [self, answer] {
      if (self) self->show_answer(answer);
    });
  });
}

void ServiceWidgetDetailed::show_answer(const QString& text) {
  output_->setPlainText(text);
  output_->show();
  // Puts a long answer back at its first line, wherever the view was scrolled before.
  output_->verticalScrollBar()->setValue(0);
}

}  // namespace corvexa::pipelines
