/*
 * Builds the editor's header and keeps its labels and buttons in step with the pipeline. Save
 * clicks leave as save_requested(), and the busy state around a save is left to the receiver;
 * "Check status" sets its own, ended by a running status or by a timer. Status requests go through
 * polling_, whose answers come back to on_status(), while the manager's load and change signals
 * refresh the name. The three buttons share one busy state, and stop() ends both timers and the
 * polling.
 */
#include "pipelines/editor/pipeline_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "config/configuration_manager.h"
#include "inputs/editor/busy_push_button.h"
#include "pipelines/pipeline_keys.h"

namespace corvexa::pipelines {

namespace {

// Escaped because the label renders HTML: the "<" in a name such as "A<B" would otherwise be read
// as markup.
QString heading(const QString& text) {
  return QStringLiteral("<h3>%1</h3>").arg(text.toHtmlEscaped());
}

}  // namespace

PipelineHeader::PipelineHeader(const QJsonObject& config, config::ConfigurationManager* manager,
                               const PipelineStatusPollingTimes& times,
                               std::chrono::milliseconds busy_minimum,
                               PipelineStatusPolling::StatusQuery status_query, QWidget* parent)
    : QWidget(parent),
      manager_(manager),
      times_(times),
      busy_minimum_(busy_minimum),
      polling_(times, std::move(status_query)) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(make_title_row(config));
  layout->addWidget(make_buttons_row());
  connect(&polling_, &PipelineStatusPolling::status_received, this, &PipelineHeader::on_status);
  if (manager_) {
    connect(manager_, &config::ConfigurationManager::configuration_file_loaded, this,
            &PipelineHeader::refresh_name);
    connect(manager_, &config::ConfigurationManager::configuration_changed, this,
            [this](const QString& name) { refresh_name(name); });
  }
  check_busy_end_.setSingleShot(true);
  connect(&check_busy_end_, &QTimer::timeout, this, &PipelineHeader::finish_busy);
  first_request_.setSingleShot(true);
  connect(&first_request_, &QTimer::timeout, this, &PipelineHeader::request_status);
  // The first request waits for the event loop, 500 ms by default, so it runs after the
  // constructor has finished.
  first_request_.start(times_.first_request);
}

QWidget* PipelineHeader::make_title_row(const QJsonObject& config) {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  const QString device_name = config.value("name").toString();
  device_ = new QLabel(heading(device_name.isEmpty() ? tr("unknown") : device_name), row);
  name_ = new QLabel(heading({}), row);
  pipeline_id_ = new QLabel(config.value("pipeline").toString(), row);
  auto* note = new QLabel(tr("The changes will have no effect on the device until you press the "
                             "\"Save\" or \"Save and restart\" button"),
                          row);
  QFont smaller = note->font();
  // Two points smaller, 9 becoming 7, but at least 1, as Qt refuses a size of zero or less.
  smaller.setPointSizeF(std::max(1.0, smaller.pointSizeF() - 2));
  note->setFont(smaller);
  layout->addWidget(device_);
  layout->addWidget(name_);
  layout->addWidget(pipeline_id_);
  layout->addStretch(1);
  layout->addWidget(note);
  return row;
}

QWidget* PipelineHeader::make_buttons_row() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  save_ = new inputs::BusyPushButton(tr("Save"), busy_minimum_, row);
  save_and_restart_ = new inputs::BusyPushButton(tr("Save and restart"), busy_minimum_, row);
  status_ = new QLabel(row);
  check_status_ = new inputs::BusyPushButton(tr("Check status"), busy_minimum_, row);
  connect(save_, &QPushButton::clicked, this, [this] { Q_EMIT save_requested(false); });
  connect(save_and_restart_, &QPushButton::clicked, this, [this] { Q_EMIT save_requested(true); });
  connect(check_status_, &QPushButton::clicked, this, [this] {
    set_busy();
    // Started before the request, so an answer that comes at once can already stop it.
    check_busy_end_.start(times_.check_busy);
    request_status();
  });
  layout->addWidget(save_);
  layout->addWidget(save_and_restart_);
  layout->addWidget(status_);
  layout->addStretch(1);
  layout->addWidget(check_status_);
  return row;
}

void PipelineHeader::set_busy() {
  for (inputs::BusyPushButton* button : {save_, save_and_restart_, check_status_})
    button->set_busy();
}

void PipelineHeader::finish_busy() {
  check_busy_end_.stop();
  // A running status can arrive when nothing is busy, so finish() is kept for the buttons that
  // are.
  for (inputs::BusyPushButton* button : {save_, save_and_restart_, check_status_})
    if (button->is_busy()) button->finish();
}

// Reading one button is enough, as the three are set and finished together.
bool PipelineHeader::is_busy() const { return save_->is_busy(); }

void PipelineHeader::request_status() {
  // A check made before the first timed request takes its place, so the polling is not requested
  // again shortly after.
  first_request_.stop();
  polling_.request();
}

void PipelineHeader::stop() {
  first_request_.stop();
  check_busy_end_.stop();
  polling_.stop();
}

void PipelineHeader::refresh_name(const QString& name) {
  if (!manager_ || !name.endsWith(QLatin1String(PIPELINE_FILE))) return;
  // The ending alone would also match another pipeline's file; only this pipeline's full name may
  // set the label.
  if (name != manager_->get_configuration_pipeline_fullname()) return;
  auto* document = manager_->get_configuration(name);
  name_->setText(
      heading(document ? document->get("application", "user-given-name", {}) : QString()));
}

void PipelineHeader::on_status(const QString& status) {
  status_->setText(status);
  // "running" and "Run" both match; any other status leaves the buttons busy until finish_busy()
  // is called or the check timer ends.
  if (status.startsWith(QLatin1String("run"), Qt::CaseInsensitive)) finish_busy();
}

void PipelineHeader::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Q_EMIT config_requested();
  QWidget::mousePressEvent(event);
}

}  // namespace corvexa::pipelines
