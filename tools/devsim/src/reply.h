#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace httplib {
struct Response;
}

namespace corvexa::devsim {

// Writes the device's response documents: {"_status": "OK", "_items": ...} on
// success and {"_status": ..., "_error": ...} on failure, always as JSON.
class Reply {
public:
  static void ok(httplib::Response& res, const QJsonValue& items);
  static void status(httplib::Response& res, const QString& status, const QJsonValue& items);
  static void error(httplib::Response& res, int http_status, const QString& message);
  static void json(httplib::Response& res, int http_status, const QJsonValue& document);
  static void bytes(httplib::Response& res, const QByteArray& data, const std::string& type);
  static std::string content_type_for(const QString& file_name);
  static QString status_text(int http_status);
};

}  // namespace corvexa::devsim
