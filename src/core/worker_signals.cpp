#include "core/worker_signals.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace corvexa {

namespace {

QString demangle(const std::type_info* info) {
  if (info == nullptr) return QStringLiteral("unknown");
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(info->name(), nullptr, nullptr, &status), &std::free);
  QString type = QString::fromUtf8(status == 0 && name ? name.get() : info->name());
  // std::throw_with_nested wraps the thrown type in a library-internal class;
  // the reader wants the type the code actually threw.
  const QString wrapper = QStringLiteral("std::_Nested_exception<");
  if (type.startsWith(wrapper) && type.endsWith('>')) {
    type = type.mid(wrapper.size(), type.size() - wrapper.size() - 1);
  }
  return type;
}

QString describe_line(const QString& type, const QString& value) {
  return value.isEmpty() ? type : type + QStringLiteral(": ") + value;
}

struct ExceptionInfo {
  QString type;
  QString value;
};

// The type comes from the runtime rather than from typeid of a caught base,
// so a job that throws an int or a custom class still names what it threw.
ExceptionInfo describe(const std::exception_ptr& thrown) {
  try {
    std::rethrow_exception(thrown);
  } catch (const std::exception& e) {
    return {demangle(&typeid(e)), QString::fromUtf8(e.what())};
  } catch (...) {
    return {demangle(abi::__cxa_current_exception_type()), QString()};
  }
}

// Follows std::throw_with_nested chains, which is how lower layers attach the
// original failure to the one they report.
void append_causes(QString& trace, const std::exception_ptr& thrown) {
  try {
    std::rethrow_exception(thrown);
  } catch (const std::nested_exception& nested) {
    if (!nested.nested_ptr()) return;
    const ExceptionInfo cause = describe(nested.nested_ptr());
    trace += QStringLiteral("\n  caused by ") + describe_line(cause.type, cause.value);
    append_causes(trace, nested.nested_ptr());
  } catch (...) {
  }
}

}  // namespace

JobError JobError::from_current_exception(const QString& job_name) {
  const std::exception_ptr thrown = std::current_exception();
  const ExceptionInfo info = describe(thrown);
  JobError error{job_name, info.type, info.value, QString()};
  error.trace =
      QStringLiteral("Job %1 failed\n  %2").arg(job_name, describe_line(info.type, info.value));
  append_causes(error.trace, thrown);
  return error;
}

WorkerSignals::WorkerSignals(QMetaType result_type, QObject* parent)
    : QObject(parent), result_type_(result_type) {
  // Queued delivery copies the record through the meta-type system.
  qRegisterMetaType<corvexa::JobError>();
}

void WorkerSignals::check_result_type(QMetaType requested) const {
  const QMetaType any = QMetaType::fromType<QVariant>();
  if (requested == any || result_type_ == any || requested == result_type_) return;
  throw std::logic_error(std::string("on_result: the job's result is ") + result_type_.name() +
                         ", not " + requested.name());
}

}  // namespace corvexa
