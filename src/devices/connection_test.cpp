/*
 * Runs one connection attempt on a pool thread and writes its course into a read-only log.
 * start_test() takes a copy of the device record and starts the job; the job's result or error is
 * kept until its finished signal, where on_job_finished() frees the button and decides about a
 * second run. running_ bars overlapping runs. The second run differs only in accepting a new host
 * key, and is started after the user agreed to it.
 */
#include "devices/connection_test.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSyntaxHighlighter>
#include <QThreadPool>
#include <QVBoxLayout>
#include <utility>

#include "conn/secured_connection_manager.h"
#include "conn/ssh_tunnel.h"
#include "core/worker.h"
#include "devices/dialog_hooks.h"

namespace corvexa::devices {

namespace {

const char* const BUTTON_IDLE = "Test connection";
const char* const BUTTON_WORKING = "Working";

// Colours the lines that matter when reading a test: the test's own steps,
// the outcome and the messages of the attempt.
class LogHighlighter : public QSyntaxHighlighter {
public:
  using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
  // The first match wins, so the order matters: a "msg: " line containing "failed" turns red, not
  // orange, and a step line stays blue whatever it says. The status lines must match as a whole.
  // Without a match the colour stays invalid and the text keeps its format.
  void highlightBlock(const QString& text) override {
    QColor colour;
    if (text.startsWith("Ssh test - "))
      colour = QColor("#579ABE");
    else if (text == "connection_status: CONNECTED")
      colour = QColor("#03C03C");
    else if (text == "connection_status: ERROR" || text.contains("failed", Qt::CaseInsensitive))
      colour = QColor("#E0503C");
    else if (text.startsWith("msg: "))
      colour = QColor("#F7B868");
    if (colour.isValid()) setFormat(0, int(text.size()), colour);
  }
};

}  // namespace

ConnectionTest::ConnectionTest(QWidget* parent)
    : QWidget(parent),
      button_(new QPushButton(tr(BUTTON_IDLE), this)),
      log_(new QPlainTextEdit(this)) {
  button_->setObjectName("test_connection");
  log_->setObjectName("connection_log");
  log_->setReadOnly(true);
  log_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The document is the highlighter's parent and deletes it.
  new LogHighlighter(log_->document());

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(button_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(log_, 1);

  connect(button_, &QPushButton::clicked, this, [this] { start_test(false); });
}

// Neither pointer is owned. They are read when a test starts, so a change during a run takes
// effect with the next one. A null pool means the global one; a null manager ends the test at
// once.
void ConnectionTest::set_manager(conn::SecuredConnectionManager* cman, QThreadPool* pool) {
  cman_ = cman;
  pool_ = pool;
}

void ConnectionTest::append_log(const QString& text) {
  // insertPlainText() writes at the cursor, which the user may have moved by clicking in the log.
  log_->moveCursor(QTextCursor::End);
  log_->insertPlainText(text);
  log_->moveCursor(QTextCursor::End);
}

void ConnectionTest::set_log(const QString& text) { log_->setPlainText(text); }

void ConnectionTest::start_test(bool accept_new_host_key) {
  if (running_) return;
  conn::SecuredConnectionManager* cman = cman_;
  QThreadPool* pool = pool_ ? pool_ : QThreadPool::globalInstance();

  running_ = true;
  Q_EMIT test_started();
  button_->setText(tr(BUTTON_WORKING));
  button_->setEnabled(false);
  log_->clear();

  tested_ = record_source_ ? record_source_() : QJsonObject();
  append_log("Ssh test - starting\n");
  if (!cman) {
    append_log("Ssh test - no connection manager is available\n");
    // No job will send signals here, so its two closing steps are called by hand to release the
    // button. The empty result also keeps the trust question from being asked.
    on_result(std::nullopt, accept_new_host_key);
    on_job_finished();
    return;
  }

  Worker* job = make_worker("connection test",
                            [cman, record = tested_, accept_new_host_key]() -> OptionalConnection {
                              return cman->test_connect(record, accept_new_host_key);
                            });
  job->signals()->on_result<OptionalConnection>(
      this, [this, accept_new_host_key](const OptionalConnection& record) {
        on_result(record, accept_new_host_key);
      });
  connect(job->signals(), &WorkerSignals::error, this, &ConnectionTest::on_error);
  connect(job->signals(), &WorkerSignals::finished, this, &ConnectionTest::on_job_finished);
  pool->start(job);
}

void ConnectionTest::on_result(const OptionalConnection& record, bool accepted_key) {
  last_result_ = record;
  last_accepted_key_ = accepted_key;
  Q_EMIT test_finished(record);
  if (record) append_log(record->dump_str());
}

void ConnectionTest::on_error(const JobError& error) {
  // With no result left, on_job_finished() asks nothing after an error, whatever the accepted-key
  // flag still holds from an earlier run.
  last_result_.reset();
  append_log(QStringLiteral("Ssh test - %1\n").arg(error.trace));
}

// The trust question waits for the job's end, so the second run never
// overlaps the first. It is asked once per button press: a failure after
// trusting the key has another cause and is shown as it is.
void ConnectionTest::on_job_finished() {
  append_log("Ssh test - finished\n");
  // Has to be cleared before the start_test(true) below, which returns at once while a test is
  // running.
  running_ = false;
  button_->setText(tr(BUTTON_IDLE));
  button_->setEnabled(true);
  // Taken out before a second run can store its own result, so one result is judged only once.
  const OptionalConnection result = std::exchange(last_result_, std::nullopt);
  if (!last_accepted_key_ && offer_to_trust(result, tested_)) start_test(true);
}

bool ConnectionTest::offer_to_trust(const OptionalConnection& record, const QJsonObject& device) {
  if (!record || record->connection_status != conn::ConnectionStatus::ERROR) return false;
  // Both readers get the same joined messages, and UNKNOWN from either one is enough to ask; false
  // is returned when neither reports it.
  if (conn::openssh_host_key_problem(record->err_msg.join('\n')) != conn::HostKeyProblem::UNKNOWN &&
      conn::plink_host_key_problem(record->err_msg.join('\n')) != conn::HostKeyProblem::UNKNOWN)
    return false;
  const QString address = device.value("ip").toString();
  const QString text = tr("The SSH host key of the device at %1 is not known yet.\n\n"
                          "Trust this device's host key and store it?")
                           .arg(address);
  // No is the default button, so the key is accepted only on an explicit Yes.
  return dialog_hooks().question(this, tr("Unknown host key"), text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace corvexa::devices
