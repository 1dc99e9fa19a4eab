/*
 * Reads the fault file afresh for each question and turns its JSON into typed answers. The public
 * methods lock the mutex and then go through current() and refresh(), which rely on that lock. A
 * missing file or malformed JSON means no faults.
 */
#include "faults.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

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

QJsonObject Faults::current() { return QJsonDocument::fromJson(refresh()).object(); }

Faults::ApiFault Faults::for_api(const QString& api) {
  std::lock_guard lock(mutex_);
  const QJsonObject fault = current().value(api).toObject();
  ApiFault result;
  result.status = fault.value("status").toInt(0);
  result.garbage = fault.value("garbage").toBool(false);
  result.delay_ms = fault.value("delay_ms").toInt(0);
  return result;
}

Faults::MediaFault Faults::for_media() {
  std::lock_guard lock(mutex_);
  const QJsonObject faults = current();
  MediaFault result;
  result.status = faults.value("media_status").toInt(0);
  // The default of -1 tells an absent key from 0, which cuts before the first byte.
  const double cut = faults.value("media_cut_after_bytes").toDouble(-1);
  if (cut >= 0) result.cut_after_bytes = static_cast<qint64>(cut);
  return result;
}

double Faults::alerts_per_second() {
  std::lock_guard lock(mutex_);
  return std::max(0.0, current().value("alerts_per_second").toDouble(0));
}

bool Faults::next_upload_fails() {
  std::lock_guard lock(mutex_);
  const int fail_at = current().value("upload_fail_at").toInt();
  // Counted after current(), which resets the count when the file's content has changed. With
  // upload_fail_at 3, uploads one and two pass, the third fails and the fourth passes.
  ++uploads_seen_;
  return fail_at > 0 && uploads_seen_ == fail_at;
}

}  // namespace corvexa::devsim
