#pragma once
// The device's log files, narrowed to the folders a window cares about, and
// the last lines of the chosen one.
//
// Event-loop thread only; the requests run on the guest communicator's pool
// and their answers come back here (dropped when the widget is gone).

#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class QComboBox;
class QPushButton;

namespace corvexa::api {
class ApiAsyncComunicator;
struct RecordItems;
}  // namespace corvexa::api

namespace corvexa::config {

class ConfigTextEditor;

class LogfileViewerWidget : public QWidget {
  Q_OBJECT
public:
  static constexpr const char* ALL = "All";
  static const QStringList LINE_COUNTS;

  // No prefixes lists every log. The window gives its guest communicator
  // (its services' api); without one nothing is listed.
  LogfileViewerWidget(const QJsonObject& config, const QStringList& log_prefixes,
                      QWidget* parent = nullptr, api::ApiAsyncComunicator* api = nullptr);

  // Asks the device for its log files and lists the matching ones.
  void reload_logpaths();
  // Empties the view and loads the chosen file's last lines.
  void reload_log();

  const QJsonObject& config() const { return config_; }
  const QStringList& log_prefixes() const { return log_prefixes_; }
  QComboBox* logfiles_list() const { return logfiles_list_; }
  QComboBox* lines_list() const { return lines_list_; }
  QPushButton* reload_button() const { return reload_button_; }
  ConfigTextEditor* editor() const { return editor_; }

private:
  void on_logfiles(const std::optional<api::RecordItems>& answer);
  void on_logfile(const std::optional<api::RecordItems>& answer);
  // "<folder>/<file>" for every folder that begins with a prefix.
  QStringList matching_paths(const QJsonObject& folders) const;
  std::optional<int> chosen_line_count() const;

  QJsonObject config_;
  QStringList log_prefixes_;
  QPointer<api::ApiAsyncComunicator> api_;

  QComboBox* logfiles_list_;
  QComboBox* lines_list_;
  QPushButton* reload_button_;
  ConfigTextEditor* editor_;
};

}  // namespace corvexa::config
