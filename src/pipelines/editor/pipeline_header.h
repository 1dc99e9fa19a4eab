#pragma once
// The pipeline editor's header: the device, the pipeline's name and id, the
// reminder that nothing reaches the device before a save, "Save" and "Save
// and restart", and the pipeline's running state with "Check status". A
// click on it asks for the pipeline's settings. Event-loop thread only.

#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "config/configuration_manager.h"
#include "pipelines/editor/pipeline_editor_options.h"
#include "pipelines/editor/pipeline_status_polling.h"

class QLabel;

namespace corvexa::config {
class ConfigurationManager;
}
namespace corvexa::inputs {
class BusyPushButton;
}

namespace corvexa::pipelines {

class PipelineHeader : public QWidget {
  Q_OBJECT
public:
  PipelineHeader(const QJsonObject& config, config::ConfigurationManager* manager,
                 const PipelineStatusPollingTimes& times, std::chrono::milliseconds busy_minimum,
                 PipelineStatusPolling::StatusQuery status_query, QWidget* parent = nullptr);

  // Busy covers every header button, so no second save or check starts
  // while one runs.
  void set_busy();
  void finish_busy();
  bool is_busy() const;
  // What the first status request and "Check status" start.
  void request_status();
  void stop();

  QLabel* device_label() const { return device_; }
  QLabel* name_label() const { return name_; }
  QLabel* pipeline_id_label() const { return pipeline_id_; }
  QLabel* status_label() const { return status_; }
  inputs::BusyPushButton* save_button() const { return save_; }
  inputs::BusyPushButton* save_and_restart_button() const { return save_and_restart_; }
  inputs::BusyPushButton* check_status_button() const { return check_status_; }
  PipelineStatusPolling* polling() { return &polling_; }

Q_SIGNALS:
  void save_requested(bool restart_pipeline);
  void config_requested();

protected:
  void mousePressEvent(QMouseEvent* event) override;

private:
  QWidget* make_title_row(const QJsonObject& config);
  QWidget* make_buttons_row();
  void refresh_name(const QString& name);
  void on_status(const QString& status);

  QPointer<config::ConfigurationManager> manager_;
  PipelineStatusPollingTimes times_;
  std::chrono::milliseconds busy_minimum_;
  PipelineStatusPolling polling_;
  QTimer first_request_;
  QTimer check_busy_end_;
  QLabel* device_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* pipeline_id_ = nullptr;
  QLabel* status_ = nullptr;
  inputs::BusyPushButton* save_ = nullptr;
  inputs::BusyPushButton* save_and_restart_ = nullptr;
  inputs::BusyPushButton* check_status_ = nullptr;
};

}  // namespace corvexa::pipelines
