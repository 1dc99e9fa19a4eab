#include "faults.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace corvexa::devsim {

Faults::Faults(QString path) : path_(std::move(path)) {}

QByteArray Faults::refresh() {
  QByteArray content;
  if (!path_.isEmpty()) {
    QFile file(path_);
    if (file.open(QIODevice::ReadOnly)) content = file.readAll();
  }
  if (content != last_content_) {
    last_content_ = content;
    uploads_seen_ = 0;
  }
  return content;
}

Faults::ApiFault Faults::for_api(const QString& api) {
  std::lock_guard lock(mutex_);
  const QJsonObject fault = QJsonDocument::fromJson(refresh()).object().value(api).toObject();
  ApiFault result;
  result.status = fault.value("status").toInt(0);
  result.garbage = fault.value("garbage").toBool(false);
  result.delay_ms = fault.value("delay_ms").toInt(0);
  return result;
}

bool Faults::next_upload_fails() {
  std::lock_guard lock(mutex_);
  const int fail_at = QJsonDocument::fromJson(refresh()).object().value("upload_fail_at").toInt();
  ++uploads_seen_;
  return fail_at > 0 && uploads_seen_ == fail_at;
}

}  // namespace corvexa::devsim
