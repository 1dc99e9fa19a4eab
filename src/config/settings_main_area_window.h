#pragma once
// Base of the device settings windows (inputs, pipeline, event bus, system,
// tampering, alerts dashboards): a header above a styled tab widget, in the
// settings colour, with a blur over the whole window during long operations.
// Event-loop thread only.

#include <QList>
#include <QString>

#include "shell/main_area_window.h"

class QTabWidget;

namespace corvexa::api {
class ApiAsyncComunicator;
}

namespace corvexa::config {

class ConfigurationManager;
class ExpertViewerWidget;
class LogfileViewerWidget;
class StatusMessagesWidget;

class SettingsMainAreaWindow : public shell::MainAreaWindow {
  Q_OBJECT
public:
  struct InitialTab {
    QWidget* widget = nullptr;
    QString text;
    QString icon_base_name;  // empty: no icon
  };

  SettingsMainAreaWindow(const QJsonObject& config, const QString& icon_base_name,
                         bool tabs_closable = true, QWidget* parent = nullptr);

  // Tags the widget with its icon name (property "icon_base_name"), adds the
  // tab with the themed icon when a name is given; returns the tab index.
  int add_tab(QWidget* widget, const QString& text, const QString& icon_base_name = {});
  // Stops the tab's widget when it has a stop() and removes the tab.
  void _close_tab(int index);

  // Blurs the whole window while a long operation runs.
  void start_working_indicator();
  void stop_working_indicator();
  bool working_indicator_shown() const;

  QTabWidget* tabs() const { return tabs_; }

protected:
  // What subclasses supply, in this order.
  virtual QWidget* get_header_widget() = 0;
  void stop() override = 0;
  double create_unique_id() override = 0;
  virtual QList<InitialTab> get_initial_tabs() = 0;
  virtual void close_tab_widget(int index) = 0;

  struct ExpertTabs {
    ExpertViewerWidget* expert = nullptr;
    LogfileViewerWidget* logs = nullptr;
  };
  // In expert mode, appends "Journal", "Expert editor" and "Logs viewer" (the
  // device's logs under the prefixes) to the initial tabs; otherwise the
  // journal stays hidden and goes on recording.
  ExpertTabs append_expert_tabs(QList<InitialTab>& tabs, StatusMessagesWidget* journal,
                                ConfigurationManager* manager, const QStringList& log_prefixes,
                                api::ApiAsyncComunicator* api);

  // Builds the header and the tab widget with the initial tabs.
  QWidget* get_main_area_widget() override;

private:
  bool tabs_closable_;
  QTabWidget* tabs_ = nullptr;
};

}  // namespace corvexa::config
