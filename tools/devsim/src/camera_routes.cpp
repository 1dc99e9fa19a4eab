/*
 * Serves camera requests for the operator and administrator APIs. The install methods bind URL
 * patterns to the private handlers through this object, so it must outlive the servers' request
 * handling. grab() draws a picture itself after checking the stream's file, while probe() and
 * discover() ask an ONVIF helper built for the one request and turn its result into a JSON answer
 * or an HTTP error.
 */
#include "camera_routes.h"

#include <httplib.h>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include "device_tree.h"
#include "onvif_client.h"
#include "onvif_discovery.h"
#include "reply.h"

namespace corvexa::devsim {

namespace {

QByteArray grabbed_picture(const QString& stream) {
  QImage image(640, 360, QImage::Format_RGB32);
  image.fill(QColor("#35506b"));
  QPainter painter(&image);
  // The offset runs from 0 to 479, so the 120 pixel square ends at 599 at the latest and stays
  // inside the 640 pixel width; its place depends on the stream name.
  const int x = static_cast<int>(qHash(stream) % 480);
  painter.fillRect(QRect(x, 160, 120, 120), QColor("#c8a03c"));
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return bytes;
}

constexpr std::chrono::milliseconds DISCOVERY_WAIT{1500};

void camera_error(httplib::Response& res, int status, const QString& message) {
  // The shape of the refusal the console already reads: it shows `message`.
  Reply::json(res, status, QJsonObject{{"_status", "ERR"}, {"message", message}});
}

}  // namespace

CameraRoutes::CameraRoutes(const DeviceTree& tree, QString discovery_iface)
    : tree_(tree), discovery_iface_(std::move(discovery_iface)) {}

void CameraRoutes::install_operator(httplib::Server& http) const {
  http.Get(R"(/api/streams/streams/([^/]+)/img/background/grab)",
           [this](const auto& q, auto& r) { grab(q, r); });
  http.Get(R"(/api/cams/([^/]+))", [this](const auto& q, auto& r) { probe(q, r); });
}

void CameraRoutes::install_admin(httplib::Server& http) const {
  http.Get("/api/onvif_discovery/discovery", [this](const auto&, auto& res) { discover(res); });
}

void CameraRoutes::grab(const httplib::Request& req, httplib::Response& res) const {
  const QString stream = QString::fromStdString(req.matches[1].str());
  if (!tree_.exists_file("etc/ai/streams/" + stream))
    return Reply::error(res, 404, "No such stream " + stream);
  Reply::bytes(res, grabbed_picture(stream), "image/jpeg");
}

void CameraRoutes::probe(const httplib::Request& req, httplib::Response& res) const {
  const QString address = QString::fromStdString(req.matches[1].str());
  const QString user = QString::fromStdString(req.get_param_value("user"));
  const QString password = QString::fromStdString(req.get_param_value("passwd"));
  OnvifClient camera(address, user, password);
  auto streams = camera.streams();
  if (auto* listed = std::get_if<QJsonArray>(&streams)) return Reply::ok(res, *listed);
  const OnvifClient::Failure& failure = std::get<OnvifClient::Failure>(streams);
  using Kind = OnvifClient::Failure::Kind;
  // The device stands between console and camera, so camera trouble becomes a gateway error: 504
  // when the camera took too long, 502 for the rest. Wrong credentials get 401 and a fixed text in
  // place of the client's message.
  switch (failure.kind) {
    case Kind::NotAuthorized: return camera_error(res, 401, "Wrong username or password");
    case Kind::TimedOut: return camera_error(res, 504, failure.message);
    case Kind::Unreachable:
    case Kind::Refused:
    case Kind::Garbage: return camera_error(res, 502, failure.message);
  }
}

void CameraRoutes::discover(httplib::Response& res) const {
  const OnvifDiscovery::Result found = OnvifDiscovery(discovery_iface_).run(DISCOVERY_WAIT);
  // Finding no camera is no error: an empty address list goes out as an ordinary answer.
  if (!found.error.isEmpty())
    return Reply::error(res, 500, "ONVIF discovery failed: " + found.error);
  Reply::ok(res, QJsonArray::fromStringList(found.xaddrs));
}

}  // namespace corvexa::devsim
