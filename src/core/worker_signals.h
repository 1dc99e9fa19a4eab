#pragma once
// The notifications of one background job (Worker or StillWorker): its result,
// its failure, its end and its progress, delivered on each receiver's thread.
//
// Threads: created on the thread that creates the job and owned by the job; it
// lives on that thread. The job emits from its pool thread, so receivers living
// on the event-loop thread get every notification queued, in emission order
// (a Worker's result or error always arrives before its finished). Connect
// before the job is started. Once the job has ended, the object is
// deleteLater'd on its own thread; receivers may be destroyed at any time
// (Qt drops the connections and any notification still queued for them).
//
// Typed results: the job factories (make_worker, make_still_worker) record the
// C++ type of the result; on_result<T>() connects a callback taking T and
// refuses (std::logic_error) a T that differs from it, so a mismatch shows up
// where the connection is made instead of as a silently default value.

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace corvexa {

// What went wrong in a job: name of the job, demangled C++ type of what was
// thrown, its message (what()) and a readable trace (job, type, message and
// the chain of nested exceptions).
struct JobError {
  QString name;
  QString type;
  QString value;
  QString trace;

  // Builds the record from the exception being handled; only valid inside a
  // catch block.
  static JobError from_current_exception(const QString& job_name);
};

class WorkerSignals : public QObject {
  Q_OBJECT

public:
  // result_type is the C++ type the job's result holds; QVariant means the job
  // is untyped and any T may be asked for.
  explicit WorkerSignals(QMetaType result_type = QMetaType::fromType<QVariant>(),
                         QObject* parent = nullptr);

  QMetaType result_type() const { return result_type_; }

  // Calls callback(T) (or callback() for a void job) on receiver's thread for
  // every result; dropped with the receiver. Throws std::logic_error when T is
  // not the job's result type.
  template <class T, class F>
  QMetaObject::Connection on_result(const QObject* receiver, F&& callback) {
    check_result_type(QMetaType::fromType<T>());
    return connect(this, &WorkerSignals::result, receiver,
                   [callback = std::forward<F>(callback)](const QVariant& value) mutable {
                     if constexpr (std::is_void_v<T>) {
                       callback();
                     } else {
                       callback(value.value<T>());
                     }
                   });
  }

Q_SIGNALS:
  void finished(QString job_name);
  void error(corvexa::JobError error);
  void result(QVariant value);
  void progress(int percent);

private:
  void check_result_type(QMetaType requested) const;

  QMetaType result_type_;
};

}  // namespace corvexa

Q_DECLARE_METATYPE(corvexa::JobError)
