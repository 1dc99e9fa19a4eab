/*
 * Fills in HTTP responses in the device's own format. ok passes through status, and both status
 * and error build an object that json serialises, setting the HTTP status as well. bytes stands
 * apart for file contents and leaves the HTTP status alone.
 */
#include "reply.h"

#include <httplib.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace corvexa::devsim {

void Reply::ok(httplib::Response& res, const QJsonValue& items) { status(res, "OK", items); }

// The status text goes only into the document; the HTTP status is 200 even when the text is not
// "OK".
void Reply::status(httplib::Response& res, const QString& status, const QJsonValue& items) {
  json(res, 200, QJsonObject{{"_status", status}, {"_items", items}});
}

void Reply::error(httplib::Response& res, int http_status, const QString& message) {
  json(res, http_status, QJsonObject{{"_status", status_text(http_status)}, {"_error", message}});
}

void Reply::json(httplib::Response& res, int http_status, const QJsonValue& document) {
  // A value that is neither array nor object is sent as an empty object, because toObject returns
  // one for it.
  QJsonDocument doc =
      document.isArray() ? QJsonDocument(document.toArray()) : QJsonDocument(document.toObject());
  res.status = http_status;
  res.set_content(doc.toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

// The string is built with an explicit length, so zero bytes inside an image or video do not end
// it.
void Reply::bytes(httplib::Response& res, const QByteArray& data, const std::string& type) {
  // The status stays unset so that the server answers 206 to range requests.
  res.set_content(std::string(data.constData(), static_cast<size_t>(data.size())), type);
}

std::string Reply::content_type_for(const QString& file_name) {
  // Lower-casing first makes "A.JPG" an image/jpeg too; unknown endings fall through to plain
  // text.
  const QString lower = file_name.toLower();
  if (lower.endsWith(".png")) return "image/png";
  if (lower.endsWith(".jpg") || lower.endsWith(".jpeg")) return "image/jpeg";
  if (lower.endsWith(".mp4")) return "video/mp4";
  if (lower.endsWith(".json")) return "application/json";
  return "text/plain; charset=utf-8";
}

QString Reply::status_text(int http_status) {
  switch (http_status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    // A code without a text here still gets one, for example "HTTP 418".
    default: return QString("HTTP %1").arg(http_status);
  }
}

}  // namespace corvexa::devsim
