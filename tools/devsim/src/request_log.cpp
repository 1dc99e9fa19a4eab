/*
 * Appends a JSON object for each recorded request and its response to a log file. record builds
 * the line from the request without the lock, then writes it under the mutex, so handler threads
 * cannot mix their lines.
 */
#include "request_log.h"

#include <httplib.h>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace corvexa::devsim {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

QJsonObject query_of(const httplib::Request& req) {
  QJsonObject query;
  // Parameters may repeat but object keys cannot: insert replaces, so the last value of a repeated
  // key remains.
  for (const auto& [key, value] : req.params) query.insert(qs(key), qs(value));
  return query;
}

QJsonArray uploads_of(const httplib::Request& req) {
  QJsonArray uploads;
  // Describes each uploaded part by its names, type and size; the content itself is not logged.
  for (const auto& [key, part] : req.files) {
    uploads.append(QJsonObject{{"field", qs(key)},
                               {"filename", qs(part.filename)},
                               {"content_type", qs(part.content_type)},
                               {"size", static_cast<qint64>(part.content.size())}});
  }
  return uploads;
}

}  // namespace

// With an empty path the file stays closed and record returns at once. Append mode keeps the lines
// of earlier runs.
RequestLog::RequestLog(const QString& path) : file_(path) {
  if (!path.isEmpty()) file_.open(QIODevice::WriteOnly | QIODevice::Append);
}

void RequestLog::record(const QString& api, const httplib::Request& req,
                        const httplib::Response& res) {
  if (!file_.isOpen()) return;
  const QJsonObject line{
      {"time", QDateTime::currentDateTime().toString(Qt::ISODateWithMs)},
      {"api", api},
      {"method", qs(req.method)},
      {"path", qs(req.path)},
      {"query", query_of(req)},
      {"content_type", qs(req.get_header_value("Content-Type"))},
      {"body_size", static_cast<qint64>(req.body.size())},
      {"uploads", uploads_of(req)},
      {"status", res.status},
  };
  std::lock_guard lock(mutex_);
  // Compact JSON escapes line breaks inside strings, so one record is one line. The flush lets a
  // reader see it as soon as record returns.
  file_.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
  file_.flush();
}

}  // namespace corvexa::devsim
