#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <variant>

namespace corvexa::devsim {

// How long the device waits for a camera: to connect, and for each answer.
struct OnvifTimeouts {
  std::chrono::milliseconds connect{1500};
  std::chrono::milliseconds answer{3000};
};

// The device's own ONVIF client: what it does for the console's camera
// listing. Asks the camera's clock first (a token's time is the camera's),
// then its identity, its media address and its profiles, and then one stream
// address per profile, cast and protocol, several calls at a time. Blocking;
// one object per listing, used from one thread (it starts its own workers).
class OnvifClient {
public:
  struct Failure {
    enum class Kind { Unreachable, TimedOut, NotAuthorized, Refused, Garbage };
    Kind kind;
    QString message;
  };
  using Timeouts = OnvifTimeouts;

  // `address` is host or host:port of the camera's device service.
  OnvifClient(const QString& address, QString user, QString password, Timeouts timeouts = {});

  // The streams in the device's listing shape ({profile, cast, protocol, URI,
  // Manufacturer, Model, Serial Number}), or why there are none.
  std::variant<QJsonArray, Failure> streams(int parallel_calls = 8);

  // WS-Security's digest: Base64(SHA-1(nonce + created + password)).
  static QString password_digest(const QByteArray& nonce, const QString& created,
                                 const QString& password);

private:
  QString address_;
  QString host_;
  int port_ = 80;
  QString user_;
  QString password_;
  Timeouts timeouts_;
};

}  // namespace corvexa::devsim
