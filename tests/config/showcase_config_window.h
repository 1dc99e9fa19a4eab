#pragma once
// A small configuration window for one device of the test bed: the device's
// stream and limits files in bound editors, the journal, the expert editor and
// the log viewer, on the same base and manager as the real settings windows.
// Used by the integration test and by the screenshot program.
//
// Event-loop thread only. The communicators belong to the caller and outlive
// the window.

#include <QStringList>

#include "config/settings_main_area_window.h"
#include "config/status_messages_view.h"

class QTimer;

namespace corvexa::api {
class ApiAsyncComunicator;
class ApiOperAsyncComunicator;
}  // namespace corvexa::api

namespace corvexa::config {

class CheckboxActive;
class ComboboxActive;
class ConfigTextEditor;
class ConfigurationManager;
class ExpertViewerWidget;
class LineEditActive;
class LogfileViewerWidget;
class SliderActive;

namespace test {

class ShowcaseConfigWindow : public SettingsMainAreaWindow, public StatusMessagesView {
  Q_OBJECT
public:
  static constexpr const char* TOOL = "inputsconfig_v1";
  static constexpr const char* STREAM = "etc/ai/streams/stream1";

  ShowcaseConfigWindow(const QJsonObject& device, api::ApiOperAsyncComunicator* oper,
                       api::ApiAsyncComunicator* guest, QWidget* parent = nullptr);
  ~ShowcaseConfigWindow() override;

  // Downloads the streams folder and the limits file; content_ready() follows
  // once the editors, the expert editor and the log view show device content.
  void start_download();
  bool content_shown() const;

  void add_status_message(const QString& text) override;
  const QStringList& journal_lines() const { return journal_lines_; }

  ConfigurationManager* manager() const { return manager_; }
  LineEditActive* stream_name() const { return stream_name_; }
  CheckboxActive* stream_enable() const { return stream_enable_; }
  ComboboxActive* stream_type() const { return stream_type_; }
  SliderActive* max_streams() const { return max_streams_; }
  ConfigTextEditor* journal() const { return journal_; }
  ExpertViewerWidget* expert() const { return expert_; }
  LogfileViewerWidget* logs() const { return logs_; }

  void stop() override;

Q_SIGNALS:
  void content_ready();

protected:
  QWidget* get_header_widget() override;
  double create_unique_id() override;
  QList<InitialTab> get_initial_tabs() override;
  void close_tab_widget(int index) override;

private:
  QWidget* make_editors_tab();
  void on_cache_reloaded();
  // Opens the first listed log once the list has arrived, then reports
  // readiness once everything shows device content.
  void poll_progress();

  ConfigurationManager* manager_;
  api::ApiAsyncComunicator* guest_;
  QStringList journal_lines_;
  bool log_requested_ = false;
  bool ready_sent_ = false;
  bool stopped_ = false;

  LineEditActive* stream_name_ = nullptr;
  CheckboxActive* stream_enable_ = nullptr;
  ComboboxActive* stream_type_ = nullptr;
  SliderActive* max_streams_ = nullptr;
  ConfigTextEditor* journal_ = nullptr;
  ExpertViewerWidget* expert_ = nullptr;
  LogfileViewerWidget* logs_ = nullptr;
  QTimer* progress_ = nullptr;
};

}  // namespace test
}  // namespace corvexa::config
