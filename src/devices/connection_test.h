#pragma once
// The "Connection test" tab of the device dialog: runs a full connection
// attempt with the dialog's current settings on the application's shared pool
// and shows how it went. When the device's SSH host key is not known yet it
// offers to trust it and runs the attempt again, storing the key.
//
// Threads: the widget lives on the event-loop thread; the attempt runs as a
// job on the pool and its result comes back queued. The manager it calls is
// the one of the main window unless another is handed in (tests).

#include <QJsonObject>
#include <QMetaType>
#include <QWidget>
#include <functional>
#include <optional>

#include "conn/secured_connection.h"

class QPlainTextEdit;
class QPushButton;
class QThreadPool;

namespace corvexa {
struct JobError;
namespace conn {
class SecuredConnectionManager;
}
}  // namespace corvexa

namespace corvexa::devices {

using OptionalConnection = std::optional<conn::SecuredConnection>;

class ConnectionTest : public QWidget {
  Q_OBJECT
public:
  explicit ConnectionTest(QWidget* parent = nullptr);

  // Gives the device record to test with; asked at every start.
  void set_record_source(std::function<QJsonObject()> source) {
    record_source_ = std::move(source);
  }
  // Overrides the main window's manager and pool.
  void set_manager(conn::SecuredConnectionManager* cman, QThreadPool* pool);

  QPushButton* test_button() const { return button_; }
  QPlainTextEdit* log() const { return log_; }
  bool is_running() const { return running_; }

  void append_log(const QString& text);
  void set_log(const QString& text);

  // What the button does; accept_new_host_key stores an unknown host key.
  void start_test(bool accept_new_host_key = false);

Q_SIGNALS:
  void test_started();
  void test_finished(corvexa::devices::OptionalConnection record);

private:
  void on_result(const OptionalConnection& record, bool accepted_key);
  void on_error(const JobError& error);
  void on_job_finished();
  bool offer_to_trust(const OptionalConnection& record, const QJsonObject& device);

  QPushButton* button_;
  QPlainTextEdit* log_;
  std::function<QJsonObject()> record_source_;
  conn::SecuredConnectionManager* cman_ = nullptr;
  QThreadPool* pool_ = nullptr;
  QJsonObject tested_;
  OptionalConnection last_result_;
  bool last_accepted_key_ = false;
  bool running_ = false;
};

}  // namespace corvexa::devices

Q_DECLARE_METATYPE(corvexa::devices::OptionalConnection)
