#include "camera_routes.h"

#include <httplib.h>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include "device_tree.h"
#include "reply.h"

namespace corvexa::devsim {

namespace {

QByteArray grabbed_picture(const QString& stream) {
  QImage image(640, 360, QImage::Format_RGB32);
  image.fill(QColor("#35506b"));
  QPainter painter(&image);
  const int x = static_cast<int>(qHash(stream) % 480);
  painter.fillRect(QRect(x, 160, 120, 120), QColor("#c8a03c"));
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return bytes;
}

QJsonObject camera_stream(const QString& ip, const QString& profile, const QString& cast,
                          const QString& protocol) {
  const QString uri = QString("rtsp://%1:554/Streaming/Channels/%2?transportmode=%3")
                          .arg(ip, profile == "Profile_1" ? "101" : "102",
                               cast == "RTP-Multicast" ? "multicast" : "unicast");
  return {{"profile", profile},
          {"cast", cast},
          {"protocol", protocol},
          {"URI", uri},
          {"Manufacturer", "HIKVISION"},
          {"Model", "DS-2CD2143G2-I"},
          {"Serial Number", "DS-2CD2143G2-I20230101AAWRJ12345678"}};
}

}  // namespace

CameraRoutes::CameraRoutes(const DeviceTree& tree) : tree_(tree) {}

void CameraRoutes::install_operator(httplib::Server& http) const {
  http.Get(R"(/api/streams/streams/([^/]+)/img/background/grab)",
           [this](const auto& q, auto& r) { grab(q, r); });
  http.Get(R"(/api/cams/([^/]+))", [this](const auto& q, auto& r) { probe(q, r); });
}

void CameraRoutes::install_admin(httplib::Server& http) const {
  http.Get("/api/onvif_discovery/discovery", [](const auto&, auto& res) {
    Reply::ok(res, QJsonArray{"http://192.168.10.64/onvif/device_service",
                              "http://192.168.10.65:8080/onvif/device_service"});
  });
}

void CameraRoutes::grab(const httplib::Request& req, httplib::Response& res) const {
  const QString stream = QString::fromStdString(req.matches[1].str());
  if (!tree_.exists_file("etc/ai/streams/" + stream))
    return Reply::error(res, 404, "No such stream " + stream);
  Reply::bytes(res, grabbed_picture(stream), "image/jpeg");
}

void CameraRoutes::probe(const httplib::Request& req, httplib::Response& res) const {
  const QString ip = QString::fromStdString(req.matches[1].str());
  const QString user = QString::fromStdString(req.get_param_value("user"));
  const QString password = QString::fromStdString(req.get_param_value("passwd"));
  // "wrong" stands for any rejected password, so the console's retry path can be tried.
  if (user.isEmpty() || password.isEmpty() || password == "wrong") {
    return Reply::json(res, 401,
                       QJsonObject{{"_status", "ERR"}, {"message", "Wrong username or password"}});
  }
  QJsonArray streams;
  for (const char* profile : {"Profile_1", "Profile_2"}) {
    for (const char* cast : {"RTP-Unicast", "RTP-Multicast"}) {
      for (const char* protocol : {"TCP", "UDP", "RTSP", "HTTP"})
        streams.append(camera_stream(ip, profile, cast, protocol));
    }
  }
  Reply::ok(res, streams);
}

}  // namespace corvexa::devsim
