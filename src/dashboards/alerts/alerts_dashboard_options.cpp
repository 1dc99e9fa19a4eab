/*
 * Fills in the default message box and window openers for an alerts dashboard. Callbacks already
 * set stay as they are, and the delays pass through unchanged. Afterwards all three callbacks can
 * be called without a test for empty.
 */
#include "dashboards/alerts/alerts_dashboard_options.h"

#include <QMessageBox>

#include "shell/window_openers.h"

namespace corvexa::dashboards {

AlertsDashboardOptions completed(AlertsDashboardOptions options) {
  if (!options.dialogs.information)
    options.dialogs.information = [](QWidget* parent, const QString& title, const QString& text) {
      QMessageBox::information(parent, title, text);
    };
  if (!options.open_live)
    options.open_live = [](const QJsonObject& item) { shell::open_live_window(item); };
  if (!options.open_archive)
    options.open_archive = [](const QJsonObject& item, const QDateTime& time) {
      shell::open_archive_window_at(item, time);
    };
  return options;
}

}  // namespace corvexa::dashboards
