/*
 * Asks a camera for its stream addresses over SOAP, in a fixed chain of calls. The address text
 * becomes a device-service URL, the camera's clock is read first so that login tokens can be dated
 * by it, and device information, capabilities and profiles follow. Each combination of profile,
 * cast and protocol is then asked for its URI, possibly in parallel. One Session carries the name,
 * login, clock and connections through the calls. A failure before the URI calls ends the run,
 * except for an unusable clock answer; a failed URI call costs just its own stream.
 */
#include "inputs/onvif/onvif_camera.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QThreadPool>
#include <QUrl>
#include <algorithm>

#include "http/http_connection_pool.h"
#include "http/parallel_runner.h"
#include "inputs/inputs_logging.h"
#include "inputs/onvif/onvif_messages.h"
#include "inputs/onvif/onvif_namespaces.h"
#include "inputs/onvif/soap_call.h"

namespace corvexa::inputs::onvif {
namespace {

using SteadyClock = std::chrono::steady_clock;

const QStringList CASTS{QStringLiteral("RTP-Unicast"), QStringLiteral("RTP-Multicast")};
const QStringList PROTOCOLS{QStringLiteral("TCP"), QStringLiteral("UDP"), QStringLiteral("RTSP"),
                            QStringLiteral("HTTP")};

// A URL can be valid without a host or with another scheme, so isValid() alone is not enough.
bool is_http_url(const QUrl& url) {
  return url.isValid() && !url.host().isEmpty() &&
         (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// Empty when the address names no reachable HTTP service.
QUrl device_service_url(const QString& address) {
  // Text without a scheme is taken as host or host:port: "cam:8080" gets the http scheme and the
  // default path, and ends as port 8080 with /onvif/device_service. Parsed as it stands, QUrl
  // would read "cam" as the scheme.
  QString text = address.trimmed();
  if (!text.contains(QLatin1String("://"))) {
    QHostAddress literal;
    // A bare IPv6 literal needs brackets, or its colons would be mistaken for the start of a port.
    if (literal.setAddress(text) && literal.protocol() == QAbstractSocket::IPv6Protocol) {
      text = u'[' + text + u']';
    }
    text.prepend(QLatin1String("http://"));
  }
  QUrl url(text, QUrl::StrictMode);
  if (!is_http_url(url)) return {};
  // Credentials belong in the token, and a URL is logged.
  url.setUserInfo(QString());
  if (url.port() < 0 && url.scheme() == QLatin1String("http")) url.setPort(80);
  if (url.path().isEmpty() || url.path() == QLatin1String("/")) {
    url.setPath(QStringLiteral("/onvif/device_service"));
  }
  return url;
}

// What one get_streams() shares between its calls and, for GetStreamUri,
// between threads: everything but the pool is read-only once the clock is
// known, and the pool is thread-safe.
struct Session {
  QString name;
  http::Timeouts timeouts;
  QString user;
  QString password;
  std::optional<QDateTime> camera_utc;  // the camera's clock when read_at was taken
  SteadyClock::time_point read_at;
  http::ConnectionPool connections;

  // The camera's notion of now, so a token is fresh by its clock, not ours.
  QDateTime now() const {
    // A camera clock of 12:00:00 read 2500 ms ago gives 12:00:02.500. The steady clock measures
    // the gap, so setting this computer's time during the run does not shift it.
    if (!camera_utc) return QDateTime::currentDateTimeUtc();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - read_at);
    return camera_utc->addMSecs(elapsed.count());
  }

  SoapCallResult call(const QString& url, const QString& service_ns, const QString& operation,
                      const BodyWriter& body, bool authenticated, const QString& what = {}) {
    qCDebug(LOG_ONVIF).noquote() << QStringLiteral("Asking %1 for %2%3 at %4")
                                        .arg(name, operation,
                                             what.isEmpty() ? QString() : u' ' + what, url);
    // A new token is made for each authenticated call, dated just before sending. An empty user
    // yields no token even then, and the request is written with a null pointer.
    std::optional<UsernameToken> token;
    if (authenticated && !user.isEmpty()) token = make_username_token(user, password, now());
    return perform_soap_call(connections, url, write_soap_request(body, token ? &*token : nullptr),
                             timeouts, service_ns, operation);
  }
};

QString failure_sentence(const QString& name, const QString& operation,
                         const SoapCallResult& result) {
  switch (result.failure) {
    case CameraFailure::not_authorized:
      return QStringLiteral("%1: wrong user name or password").arg(name);
    case CameraFailure::fault:
      return QStringLiteral("%1 refused %2: %3").arg(name, operation, result.detail);
    case CameraFailure::malformed:
      return QStringLiteral("%1 gave no valid answer to %2: %3")
          .arg(name, operation, result.detail);
    case CameraFailure::timeout:
      return QStringLiteral("%1 did not answer %2 in time: %3").arg(name, operation, result.detail);
    case CameraFailure::transport:
      return QStringLiteral("%1 could not be reached for %2: %3")
          .arg(name, operation, result.detail);
    case CameraFailure::none: break;
  }
  return {};
}

QString camera_name(const QUrl& url) {
  QString host = url.host();
  // QUrl::host() gives an IPv6 host without brackets; they are needed again before a port is
  // appended.
  if (host.contains(u':')) host = u'[' + host + u']';
  const int default_port = url.scheme() == QLatin1String("https") ? 443 : 80;
  // Only a port that differs from the scheme's default is shown: http on 80 gives "Camera cam", on
  // 8080 "Camera cam:8080".
  if (url.port(default_port) != default_port) host += u':' + QString::number(url.port());
  return QStringLiteral("Camera %1").arg(host);
}

}  // namespace

QJsonArray CameraStreams::to_json() const {
  QJsonArray records;
  // The device's data is repeated in every record; with no streams the array is empty and that
  // data does not appear.
  for (const CameraStream& stream : streams) {
    records.append(QJsonObject{{QStringLiteral("profile"), stream.profile},
                               {QStringLiteral("cast"), stream.cast},
                               {QStringLiteral("protocol"), stream.protocol},
                               {QStringLiteral("URI"), stream.uri},
                               {QStringLiteral("Manufacturer"), manufacturer},
                               {QStringLiteral("Model"), model},
                               {QStringLiteral("Serial Number"), serial_number}});
  }
  return records;
}

Camera::Camera(QString address, CameraOptions options)
    : address_(std::move(address)), options_(options) {}

std::optional<CameraStreams> Camera::fail(CameraFailure failure, const QString& error) {
  failure_ = failure;
  error_ = error;
  qCWarning(LOG_ONVIF).noquote() << error;
  return std::nullopt;
}

std::optional<CameraStreams> Camera::get_streams(const QString& user, const QString& password) {
  // Earlier results are cleared first, so a successful run leaves failure() at none even after a
  // failed one.
  failure_ = CameraFailure::none;
  error_.clear();
  const QUrl device_url = device_service_url(address_);
  if (device_url.isEmpty()) {
    return fail(CameraFailure::transport,
                QStringLiteral("\"%1\" is not a camera address (host, host:port or an "
                               "http:// URL)")
                    .arg(address_.trimmed()));
  }
  Session session;
  session.name = camera_name(device_url);
  session.timeouts = options_.timeouts;
  session.user = user;
  session.password = password;
  const QString device = device_url.toString();
  qCInfo(LOG_ONVIF).noquote() << "Listing the streams of" << session.name << "at" << device
                              << "as user" << (user.isEmpty() ? QStringLiteral("(none)") : user);

  const QString date_call = QStringLiteral("GetSystemDateAndTime");
  // Sent without a token, since a token needs the time this call is meant to fetch.
  const SoapCallResult date =
      session.call(device, ns::DEVICE, date_call, get_system_date_and_time_body(), false);
  if (date.failure == CameraFailure::timeout || date.failure == CameraFailure::transport) {
    // Nothing else would get through either; saves the user a second wait.
    return fail(date.failure, failure_sentence(session.name, date_call, date));
  }
  // A refusal or a malformed answer is not fatal here: camera_utc stays empty and now() falls back
  // to this computer's clock.
  if (date.failure == CameraFailure::none) {
    session.camera_utc = read_system_date_and_time(date.answer);
    // Taken right after the answer is read, as now() adds the time elapsed since this point to
    // camera_utc.
    session.read_at = SteadyClock::now();
  }
  if (session.camera_utc) {
    qCDebug(LOG_ONVIF).noquote() << QStringLiteral("%1: its clock is %2 s off this computer's")
                                        .arg(session.name)
                                        .arg(QDateTime::currentDateTimeUtc().secsTo(
                                            *session.camera_utc));
  } else {
    const QString why =
        date.failure == CameraFailure::none ? QStringLiteral("none in its answer") : date.detail;
    qCInfo(LOG_ONVIF).noquote()
        << QStringLiteral("%1 gave no UTC time (%2); its tokens use this computer's clock")
               .arg(session.name, why);
  }

  const QString info_call = QStringLiteral("GetDeviceInformation");
  // The first call that carries the user's token, so this is the earliest point at which a wrong
  // password can be reported.
  const SoapCallResult info =
      session.call(device, ns::DEVICE, info_call, get_device_information_body(), true);
  if (info.failure != CameraFailure::none) {
    return fail(info.failure, failure_sentence(session.name, info_call, info));
  }
  const DeviceInformation device_information = read_device_information(info.answer);

  const QString capabilities_call = QStringLiteral("GetCapabilities");
  const SoapCallResult capabilities =
      session.call(device, ns::DEVICE, capabilities_call, get_capabilities_body(), true);
  if (capabilities.failure != CameraFailure::none) {
    return fail(capabilities.failure,
                failure_sentence(session.name, capabilities_call, capabilities));
  }
  QString media = read_media_address(capabilities.answer);
  if (!is_http_url(QUrl(media, QUrl::StrictMode))) {
    if (!media.isEmpty()) {
      qCWarning(LOG_ONVIF).noquote()
          << QStringLiteral(
                 "%1 named the unusable media address \"%2\"; asking its device "
                 "service instead")
                 .arg(session.name, media);
    }
    media = device;
  }

  const QString profiles_call = QStringLiteral("GetProfiles");
  const SoapCallResult profiles =
      session.call(media, ns::MEDIA, profiles_call, get_profiles_body(), true);
  if (profiles.failure != CameraFailure::none) {
    return fail(profiles.failure, failure_sentence(session.name, profiles_call, profiles));
  }
  const QStringList tokens = read_profile_tokens(profiles.answer);

  QList<CameraStream> wanted;
  // Two casts times four protocols make 8 entries per profile, so 3 profiles mean 24 calls.
  // Without profile tokens the list stays empty and the run still succeeds.
  for (const QString& token : tokens) {
    for (const QString& cast : CASTS) {
      for (const QString& protocol : PROTOCOLS) wanted.append({token, cast, protocol, QString()});
    }
  }
  // Zero or a negative concurrency becomes 1, for which the runner gets no pool; 4 gives a pool of
  // 3 threads.
  const int width = std::max(1, options_.concurrency);
  // Declared after session and wanted, so its destructor, which waits for running tasks, comes
  // before the data they use is gone.
  QThreadPool helpers;
  helpers.setMaxThreadCount(std::max(1, width - 1));
  const http::ParallelRunner runner(width > 1 ? &helpers : nullptr, width);
  const QString uri_call = QStringLiteral("GetStreamUri");
  // The calls share wanted and session by reference, so wanted must not be changed while the
  // runner works; each call reads its own entry by index.
  const auto outcomes = runner.run(wanted.size(), [&](qsizetype index) {
    const CameraStream& stream = wanted[index];
    return session.call(
        media, ns::MEDIA, uri_call,
        get_stream_uri_body(stream.profile, stream.cast, stream.protocol), true,
        QStringLiteral("%1 %2 %3").arg(stream.profile, stream.cast, stream.protocol));
  });

  CameraStreams found{device_information.manufacturer,
                      device_information.model,
                      device_information.serial_number,
                      {}};
  // Outcome and request share an index, so the streams keep the order of wanted whichever call
  // ended first.
  for (qsizetype index = 0; index < wanted.size(); ++index) {
    CameraStream stream = wanted[index];
    const auto& outcome = outcomes[size_t(index)];
    const QString what =
        QStringLiteral("%1 %2 %3").arg(stream.profile, stream.cast, stream.protocol);
    if (!outcome.done()) {
      // The calls never throw; an item that did is a fault of ours.
      qCWarning(LOG_ONVIF).noquote()
          << QStringLiteral("%1: %2 %3 did not run").arg(session.name, uri_call, what);
      continue;
    }
    const SoapCallResult& result = *outcome.value;
    // A successful call whose answer has no URI counts as a missing stream too and falls through
    // to the log line.
    if (result.failure == CameraFailure::none) {
      stream.uri = read_stream_uri(result.answer);
      if (!stream.uri.isEmpty()) {
        found.streams.append(stream);
        continue;
      }
    }
    const QString cause = result.failure == CameraFailure::none
                              ? QStringLiteral("the answer holds no URI")
                              : result.detail;
    qCInfo(LOG_ONVIF).noquote()
        << QStringLiteral("%1 gave no %2 stream (%3); left out").arg(session.name, what, cause);
  }
  qCInfo(LOG_ONVIF).noquote() << QStringLiteral("%1 lists %2 streams of %3 profiles")
                                     .arg(session.name)
                                     .arg(found.streams.size())
                                     .arg(tokens.size());
  // An empty stream list is still a result, not nullopt, so a caller has to look at streams as
  // well.
  return found;
}

}  // namespace corvexa::inputs::onvif
