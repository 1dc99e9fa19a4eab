#pragma once
// One tab of the dashboard: the alert table over a model of the store with,
// beside it, the selected alert's details and the help page; the search tab
// adds the search row above. Selecting an alert binds the details, retries a
// failed attachment download, marks the alert read when it stays selected,
// and offers its stream's and pipeline's video.
// Event-loop thread only; each delayed action checks that its alert is
// still the selected one.

#include <QWidget>

#include "dashboards/alerts/alert_record_view.h"
#include "dashboards/alerts/alerts_dashboard_options.h"
#include "shell/app_services.h"

class QLineEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;

namespace corvexa::dashboards {

class AlertDetailsWidget;
class AlertsModel;

class AlertArea : public QWidget {
  Q_OBJECT
public:
  enum class Kind { ALL_ALERTS, SEARCH };

  AlertArea(Kind kind, AlertsModel* model, const shell::AppServices& services,
            const AlertsDashboardOptions& options, QWidget* parent = nullptr);

  // The search text split at spaces; the model filters and reloads.
  void search();
  // Flips the favourite of a loaded row.
  void toggle_favourite(int row);
  // Disconnects the details and the model, stops the player at once.
  void stop();

  AlertKey current_key() const { return current_; }
  QTableView* table() const { return table_; }
  AlertDetailsWidget* details() const { return details_; }
  QTabWidget* side_tabs() const { return side_tabs_; }
  QSplitter* splitter() const { return splitter_; }
  QLineEdit* search_text() const { return search_text_; }
  QPushButton* search_button() const { return search_button_; }

private:
  QWidget* build_search_row();
  void build_table();
  void on_current_row(const QModelIndex& current);
  void on_rows_changed(const QModelIndex& top_left, const QModelIndex& bottom_right);
  void on_rows_inserted();
  void schedule_row_actions(const QSqlRecord& record);
  void retry_attachments_if_current(const AlertKey& key);
  void mark_read_if_current(const AlertKey& key);
  int row_of(const AlertKey& key) const;
  // The opener's item for the selected alert's best connected connection;
  // none without one.
  std::optional<QJsonObject> current_video_item(const QString& type, const QString& tag) const;
  void open_current(const QString& type, const QString& tag, bool live);

  Kind kind_;
  AlertsModel* model_;
  shell::AppServices services_;
  AlertsDashboardOptions options_;
  QTableView* table_ = nullptr;
  AlertDetailsWidget* details_ = nullptr;
  QTabWidget* side_tabs_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QLineEdit* search_text_ = nullptr;
  QPushButton* search_button_ = nullptr;
  AlertKey current_;
  bool stopped_ = false;
};

}  // namespace corvexa::dashboards
