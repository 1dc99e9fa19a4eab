#include "core/worker.h"

#include <QLoggingCategory>
#include <optional>

namespace corvexa {

namespace {
Q_LOGGING_CATEGORY(lc_jobs, "app.jobs")
}  // namespace

Worker::Worker(QString name, std::function<QVariant()> fn, QMetaType result_type)
    : name_(std::move(name)), fn_(std::move(fn)), signals_(new WorkerSignals(result_type)) {
  setAutoDelete(true);
}

Worker::~Worker() {
  // The pool deletes the job on its own thread right after run(), while the
  // notifications may still be queued for receivers; deleting the signals
  // object on its own thread, after those, keeps every emission and every
  // connection valid.
  signals_->deleteLater();
}

void Worker::run() {
  std::optional<JobError> failure;
  QVariant value;
  try {
    value = fn_();
  } catch (...) {
    failure = JobError::from_current_exception(name_);
  }
  if (failure) {
    qCDebug(lc_jobs).noquote() << failure->trace;
    Q_EMIT signals_->error(*failure);
  } else {
    Q_EMIT signals_->result(value);
  }
  Q_EMIT signals_->finished(name_);
}

}  // namespace corvexa
