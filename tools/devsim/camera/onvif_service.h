#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

#include "camera_options.h"

namespace corvexa::devsim::camera {

struct SoapRequest;

// The camera's device and media services: answers one SOAP 1.2 request body
// with the HTTP status and the answer's envelope. Holds no state but its
// options, so the HTTP server's threads call it at the same time.
class OnvifService {
public:
  struct Answer {
    int status = 200;
    QByteArray body;
    QString call;  // for the camera's log: operation and profile
  };
  enum class Service { Device, Media };

  // `clock` is the camera's own time (tests move it to check the window in
  // which a token's Created is accepted).
  explicit OnvifService(CameraOptions options,
                        std::function<QDateTime()> clock = &QDateTime::currentDateTimeUtc);

  Answer answer(Service service, const QByteArray& body) const;

  // Base64(SHA-1(nonce + created + password)), as WS-Security's digest is made.
  static QString password_digest(const QByteArray& nonce, const QString& created,
                                 const QString& password);

private:
  bool authorized(const SoapRequest& request) const;
  Answer device_call(const SoapRequest& request) const;
  Answer media_call(const SoapRequest& request) const;
  QByteArray profiles() const;

  CameraOptions options_;
  std::function<QDateTime()> clock_;
};

}  // namespace corvexa::devsim::camera
