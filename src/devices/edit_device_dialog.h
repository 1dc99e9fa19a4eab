#pragma once
// The modal dialog that adds or edits one device connection: the record's
// fields on the left, the connection test and help on the right, and, when
// editing, a chart of the device's latency. The Grafana access key shown here
// lives in the credential store, never in the record. Event-loop thread only.

#include <QDialog>
#include <QJsonObject>
#include <optional>

#include "devices/connection_test.h"
#include "devices/credential_store.h"
#include "shell/app_services.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextBrowser;

namespace corvexa::shell {
class ToggleSwitch;
}
namespace corvexa::playback {
class RealtimeChart;
}

namespace corvexa::devices {

inline constexpr const char* LATENCY_CHART_TITLE = "Connection latency";
inline constexpr const char* LATENCY_TIMEOUT_TITLE = "Ping timeout !";
inline constexpr const char* DEVICE_HELP_PAGE = "system_device";

class EditDeviceDialog : public QDialog {
  Q_OBJECT
public:
  EditDeviceDialog(const shell::AppServices& services, const QJsonObject& record,
                   bool show_ping = false, QWidget* parent = nullptr, CredentialStore store = {});

  // The device record made from the fields (grafana_api_key always "").
  QJsonObject get_configuration() const;
  // The record as loaded, with every missing field added at its default.
  const QJsonObject& record() const { return record_; }

  QString grafana_api_key() const;
  // Stores the dialog's Grafana key under the device's final id (removes it
  // when the field is empty). False after telling the user why it failed.
  bool save_grafana_api_key(const QString& device_id);

  // Latency measurement of this device, in seconds (-1: no answer).
  void on_tcp_ping(const QString& id, double seconds);
  void on_connection_status_changed(const QString& id);

  QLineEdit* id_edit() const { return id_; }
  QLineEdit* name_edit() const { return name_; }
  QLineEdit* ip_edit() const { return ip_; }
  QComboBox* role_combo() const { return role_; }
  QLineEdit* key_edit() const { return key_; }
  QPushButton* browse_button() const { return browse_; }
  QLineEdit* grafana_edit() const { return grafana_; }
  shell::ToggleSwitch* pageant_switch() const { return pageant_; }
  shell::ToggleSwitch* auto_reconnect_switch() const { return auto_reconnect_; }
  shell::ToggleSwitch* trace_switch() const { return trace_; }
  QLineEdit* status_edit() const { return status_; }
  // The last failure and the next attempt of a device that is not connected.
  QLabel* problem_label() const { return problem_; }
  playback::RealtimeChart* latency_chart() const { return chart_; }
  ConnectionTest* connection_test() const { return test_; }
  QTabWidget* tabs() const { return tabs_; }
  QTextBrowser* help() const { return help_; }
  QDialogButtonBox* buttons() const { return buttons_; }
  std::optional<QString> serial_number() const { return serial_; }

  static QString key_file_filter();

private:
  QWidget* build_fields(bool show_ping);
  QWidget* build_tabs();
  void load_record();
  void show_connection();
  void browse_key_file();
  void update_ok();
  void on_test_started();
  void on_test_finished(const OptionalConnection& record);

  const shell::AppServices services_;
  QJsonObject record_;
  CredentialStore store_;
  std::optional<QString> serial_;
  QString loaded_grafana_key_;
  bool key_only_in_record_ = false;  // the key came from the record, not the store
  QLineEdit* id_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* ip_ = nullptr;
  QComboBox* role_ = nullptr;
  QLineEdit* key_ = nullptr;
  QPushButton* browse_ = nullptr;
  QLineEdit* grafana_ = nullptr;
  shell::ToggleSwitch* pageant_ = nullptr;
  shell::ToggleSwitch* auto_reconnect_ = nullptr;
  shell::ToggleSwitch* trace_ = nullptr;
  QLineEdit* status_ = nullptr;
  QLabel* problem_ = nullptr;
  playback::RealtimeChart* chart_ = nullptr;
  ConnectionTest* test_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QTextBrowser* help_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace corvexa::devices
