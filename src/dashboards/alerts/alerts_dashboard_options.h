#pragma once
// What an alerts dashboard takes besides the services: its delays (so tests
// run in milliseconds), the boxes it tells the operator things in, and the
// openers of the live and archive windows (tests record the items instead).
// Event-loop thread only.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <functional>

class QWidget;

namespace corvexa::dashboards {

struct AlertsDashboardDialogs {
  // An information box with an OK button.
  std::function<void(QWidget* parent, const QString& title, const QString& text)> information;
};

struct AlertsDashboardOptions {
  // The dashboard registers its devices with the synchroniser this long
  // after opening, once the window stands.
  std::chrono::milliseconds register_delay{500};
  // A selected alert whose attachments failed or wait is downloaded, and a
  // loaded one starts playing, if it is still selected this long after.
  std::chrono::milliseconds attachment_delay{500};
  // A selected unread alert is marked read if it is still selected then.
  std::chrono::milliseconds read_delay{1500};
  // The overall status after the status table was first built, and after a
  // connection changed state (several changes come in bursts).
  std::chrono::milliseconds status_first_delay{100};
  std::chrono::milliseconds status_connection_delay{200};
  // After a configuration change: the devices are registered again, then
  // both models take the new filter.
  std::chrono::milliseconds reregister_delay{1};
  std::chrono::milliseconds refilter_delay{10};
  // Empty members take Qt's message boxes.
  AlertsDashboardDialogs dialogs;
  // Empty: the shell's openers.
  std::function<void(const QJsonObject& item)> open_live;
  // The archive opens at the alert's time.
  std::function<void(const QJsonObject& item, const QDateTime& time)> open_archive;
};

// The options with every empty member filled in.
AlertsDashboardOptions completed(AlertsDashboardOptions options);

}  // namespace corvexa::dashboards
