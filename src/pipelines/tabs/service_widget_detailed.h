#pragma once
// The panel of one device service: start or restart, stop, status, autostart
// and the long status, with the device's answers in a text view. The
// buttons follow the service's active and enable states; answers that come
// after stop() are dropped. Event-loop thread only.

#include <QJsonValue>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>

#include "api/oper_shared.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace corvexa::config {
class ConfigurationManager;
}

namespace corvexa::pipelines {

// The service calls the panel makes; of() forwards them to a manager.
struct ServiceOperations {
  template <class T>
  using Callback = std::function<void(const T&)>;
  std::function<void(const QString& service, Callback<api::ServiceStatus>)> status;
  std::function<void(const QString& service, const QString& action, Callback<QJsonValue>)>
      action_with_output;
  std::function<void(const QString& service, Callback<QString>)> status_long;

  static ServiceOperations of(config::ConfigurationManager* manager);
};

// How long the panel waits before its first status request and before it
// shows an answer (so the busy state is seen); tests shorten them.
struct ServicePanelTimings {
  std::chrono::milliseconds first_status{100};
  std::chrono::milliseconds show_delay{1000};
};

class ServiceWidgetDetailed : public QWidget {
  Q_OBJECT
public:
  ServiceWidgetDetailed(config::ConfigurationManager* manager, const QString& service,
                        QWidget* parent = nullptr);
  ServiceWidgetDetailed(ServiceOperations operations, const QString& service, QWidget* parent,
                        ServicePanelTimings timings);

  const QString& service() const { return service_; }
  void stop();

  QPushButton* start_button() const { return start_; }
  QPushButton* stop_button() const { return stop_; }
  QPushButton* status_button() const { return status_; }
  QPushButton* autostart_button() const { return autostart_; }
  QPushButton* info_button() const { return info_; }
  QLabel* status_label() const { return status_label_; }
  QPlainTextEdit* output_view() const { return output_; }
  bool is_busy() const { return busy_; }

  // The states the device reports, as the panel reads them: anything
  // unexpected is "unknown".
  static QString known_active_state(const QString& active);
  static QString known_enable_state(const QString& enabled);
  // Text unchanged, a list one item per line, a mapping as JSON indented by two.
  static QString answer_text(const QJsonValue& answer);

  void request_status();

private:
  void build();
  void set_busy(bool busy);
  void show_states(const api::ServiceStatus& status);
  void run_action(const QString& action);
  void on_start_clicked();
  void on_autostart_clicked();
  void on_info_clicked();
  void show_answer(const QString& text);
  // Runs the step later unless the panel was stopped meanwhile.
  void later(std::chrono::milliseconds delay, std::function<void()> step);

  ServiceOperations operations_;
  QString service_;
  ServicePanelTimings timings_;
  bool stopped_ = false;
  bool busy_ = false;
  QString active_ = QStringLiteral("unknown");
  QString enabled_ = QStringLiteral("unknown");
  QPushButton* start_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* status_ = nullptr;
  QPushButton* autostart_ = nullptr;
  QPushButton* info_ = nullptr;
  QLabel* status_label_ = nullptr;
  QPlainTextEdit* output_ = nullptr;
};

}  // namespace corvexa::pipelines
