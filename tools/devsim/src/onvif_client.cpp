/*
 * Asks an ONVIF camera over SOAP for its stream addresses. OnvifClient::streams() first reads the
 * camera's clock without credentials, because the later calls are signed with a time shifted to
 * match it. It then fetches the identity, the media service's address and the profiles, and lets
 * several threads ask for the address of each profile, cast and protocol. Session sends a call and
 * sorts the outcome into a SoapAnswer or a Failure; the first failure seen ends the listing, so
 * the caller gets either the full list or an error.
 */
#include "onvif_client.h"

#include <httplib.h>
#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>
#include <QXmlStreamReader>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace corvexa::devsim {

namespace {

constexpr auto SOAP_ENV = "http://www.w3.org/2003/05/soap-envelope";

using Failure = OnvifClient::Failure;

// What the client reads of an answer: element texts by local name in document
// order, the profile tokens, and the fault's innermost subcode and reason.
struct SoapAnswer {
  QMultiHash<QString, QString> texts;
  QStringList profile_tokens;
  bool fault = false;
  QString subcode;
  QString reason;

  // If a name occurs more than once, QMultiHash gives the text inserted last; a missing name gives
  // an empty string.
  QString text(const QString& name) const { return texts.value(name); }

  // Walks the document once, keeping the names of the open elements in path. Malformed XML, or a
  // root other than a SOAP 1.2 Envelope, gives nullopt.
  static std::optional<SoapAnswer> parse(const std::string& body) {
    SoapAnswer answer;
    QXmlStreamReader reader(QByteArray::fromStdString(body));
    bool envelope = false;
    QStringList path;
    QString text;
    while (!reader.atEnd()) {
      reader.readNext();
      if (reader.isStartElement()) {
        const QString name = reader.name().toString();
        // An empty path means that this is the root element, the one place where the envelope is
        // checked.
        if (path.isEmpty())
          envelope = name == "Envelope" && reader.namespaceUri() == QLatin1String(SOAP_ENV);
        if (name == "Fault" && reader.namespaceUri() == QLatin1String(SOAP_ENV))
          answer.fault = true;
        if (name == "Profiles")
          answer.profile_tokens << reader.attributes().value("token").toString();
        path << name;
        // Drops what the parent has collected so far, so a leaf keeps its own text and a container
        // usually ends up with an empty one.
        text.clear();
      } else if (reader.isCharacters()) {
        // The reader may deliver one text in several pieces, so they are joined until the element
        // ends.
        text += reader.text();
      } else if (reader.isEndElement()) {
        const QString name = path.takeLast();
        // After takeLast() the end of path is the parent. Nested subcodes close their Value from
        // the outside in, so the innermost overwrites the rest, and section() cuts the prefix:
        // ter:NotAuthorized becomes NotAuthorized. The Value directly under Code has another
        // parent and goes to texts.
        if (answer.fault && name == "Value" && !path.isEmpty() && path.last() == "Subcode")
          answer.subcode = text.trimmed().section(':', -1);
        else if (answer.fault && name == "Text" && !path.isEmpty() && path.last() == "Reason")
          answer.reason = text.trimmed();
        else
          answer.texts.insert(name, text.trimmed());
        text.clear();
      }
    }
    if (reader.hasError() || !envelope) return std::nullopt;
    return answer;
  }
};

// The closing Z is literal text and converts nothing, hence toUTC() first.
QString utc_text(const QDateTime& time) {
  return time.toUTC().toString("yyyy-MM-ddTHH:mm:ss.zzzZ");
}

// Builds a WS-Security username token with a new nonce and time on each call. The camera
// recomputes the digest from the nonce and time it receives, so both must be exactly those hashed
// here: the nonce raw in the hash and as Base64 in the header, the time as the same string in both
// places. The user name is escaped because it goes into the XML as text.
QByteArray security_header(const QString& user, const QString& password, qint64 clock_offset_ms) {
  QByteArray nonce(16, '\0');
  for (char& byte : nonce) byte = static_cast<char>(QRandomGenerator::global()->generate());
  const QString created = utc_text(QDateTime::currentDateTimeUtc().addMSecs(clock_offset_ms));
  const QString digest = OnvifClient::password_digest(nonce, created, password);
  return "<s:Header><wsse:Security s:mustUnderstand=\"1\" "
         "xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/"
         "oasis-200401-wss-wssecurity-secext-1.0.xsd\" "
         "xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/"
         "oasis-200401-wss-wssecurity-utility-1.0.xsd\">"
         "<wsse:UsernameToken><wsse:Username>" +
         user.toHtmlEscaped().toUtf8() +
         "</wsse:Username><wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
         "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">" +
         digest.toUtf8() +
         "</wsse:Password><wsse:Nonce EncodingType=\"http://docs.oasis-open.org/wss/2004/01/"
         "oasis-200401-soap-message-security-1.0#Base64Binary\">" +
         nonce.toBase64() + "</wsse:Nonce><wsu:Created>" + created.toUtf8() +
         "</wsu:Created></wsse:UsernameToken></wsse:Security></s:Header>";
}

// Declares the prefixes s, tds, trt and tt, which the bodies and the header rely on. An empty
// header makes an unsigned request.
std::string envelope(const QByteArray& header, const QByteArray& body) {
  return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
          "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
          "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
          "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" "
          "xmlns:tt=\"http://www.onvif.org/ver10/schema\">" +
          header + "<s:Body>" + body + "</s:Body></s:Envelope>")
      .toStdString();
}

// One connection to one service of the camera, with the credentials and
// clock offset every call signs with.
class Session {
public:
  Session(const QString& host, int port, const QString& path, const OnvifClient::Timeouts& t,
          const QString& camera)
      : client_(host.toStdString(), port), path_(path.toStdString()), camera_(camera) {
    client_.set_connection_timeout(t.connect);
    client_.set_read_timeout(t.answer);
    client_.set_write_timeout(t.answer);
    // Successive calls reuse the connection and save a new handshake each time.
    client_.set_keep_alive(true);
  }

  // Checks run from the outside in: transport, envelope, fault, HTTP status. The body is parsed
  // before the status is looked at, because SOAP faults arrive with HTTP error codes and carry the
  // better explanation.
  std::variant<SoapAnswer, Failure> call(const QString& operation, const QByteArray& body,
                                         const QByteArray& header = {}) {
    const auto result =
        client_.Post(path_.c_str(), envelope(header, body), "application/soap+xml; charset=utf-8");
    if (!result) {
      const httplib::Error error = result.error();
      if (error == httplib::Error::Read || error == httplib::Error::ConnectionTimeout)
        return Failure{Failure::Kind::TimedOut,
                       QString("Camera %1 did not answer %2 in time").arg(camera_, operation)};
      return Failure{Failure::Kind::Unreachable,
                     QString("Camera %1 cannot be reached: %2")
                         .arg(camera_, QString::fromStdString(httplib::to_string(error)))};
    }
    auto answer = SoapAnswer::parse(result->body);
    if (!answer)
      return Failure{Failure::Kind::Garbage,
                     QString("Camera %1 answered %2 with HTTP %3 and no SOAP envelope")
                         .arg(camera_, operation)
                         .arg(result->status)};
    // Singled out from the other faults so that the caller can tell bad credentials from a refused
    // operation.
    if (answer->fault && answer->subcode == "NotAuthorized")
      return Failure{Failure::Kind::NotAuthorized, "Wrong username or password"};
    // A well-formed envelope with a status other than 200 counts as a refusal even without a
    // fault; the message then falls back to the subcode, which may be empty.
    if (answer->fault || result->status != 200)
      return Failure{Failure::Kind::Refused,
                     QString("Camera %1 refused %2: %3")
                         .arg(camera_, operation,
                              answer->reason.isEmpty() ? answer->subcode : answer->reason)};
    return *answer;
  }

private:
  httplib::Client client_;
  std::string path_;
  QString camera_;
};

// Positive when the camera is ahead: a camera at 13:00:05 against our 13:00:00 gives 5000.
qint64 camera_clock_offset_ms(const SoapAnswer& answer) {
  // A missing or unreadable number becomes 0, and a date with year, month and day 0 is invalid,
  // which leads to the fallback below.
  const auto number = [&](const char* name) { return answer.text(name).toInt(); };
  const QDateTime camera(QDate(number("Year"), number("Month"), number("Day")),
                         QTime(number("Hour"), number("Minute"), number("Second")), Qt::UTC);
  // A camera that gives no usable time is signed for with ours.
  return camera.isValid() ? QDateTime::currentDateTimeUtc().msecsTo(camera) : 0;
}

}  // namespace

OnvifClient::OnvifClient(const QString& address, QString user, QString password, Timeouts timeouts)
    : address_(address),
      user_(std::move(user)),
      password_(std::move(password)),
      timeouts_(timeouts) {
  // The scheme is added so that QUrl can split the address: camera:8080 gives host camera and port
  // 8080, while camera alone gets port 80. If no host can be parsed, the address is used as it
  // stands.
  const QUrl url("http://" + address);
  host_ = url.host().isEmpty() ? address : url.host();
  port_ = url.port(80);
}

// Base64 of SHA-1 over nonce, time and password, joined in that order without separators, as the
// username token profile defines it. The nonce goes in as raw bytes, not as Base64.
QString OnvifClient::password_digest(const QByteArray& nonce, const QString& created,
                                     const QString& password) {
  return QString::fromLatin1(QCryptographicHash::hash(nonce + created.toUtf8() + password.toUtf8(),
                                                      QCryptographicHash::Sha1)
                                 .toBase64());
}

std::variant<QJsonArray, Failure> OnvifClient::streams(int parallel_calls) {
  Session device(host_, port_, "/onvif/device_service", timeouts_, address_);
  auto clock = device.call("GetSystemDateAndTime", "<tds:GetSystemDateAndTime/>");
  if (auto* failure = std::get_if<Failure>(&clock)) return *failure;
  const qint64 offset = camera_clock_offset_ms(std::get<SoapAnswer>(clock));
  // Makes a new security header for each call. The workers below share this lambda, which is
  // possible because it only reads the credentials and the offset and each worker passes a Session
  // of its own.
  const auto signed_call = [&](Session& session, const QString& operation, const QByteArray& body) {
    return session.call(operation, body, security_header(user_, password_, offset));
  };

  auto info = signed_call(device, "GetDeviceInformation", "<tds:GetDeviceInformation/>");
  if (auto* failure = std::get_if<Failure>(&info)) return *failure;
  // Refers into info, which must stay unchanged until the list is built at the end.
  const SoapAnswer& identity = std::get<SoapAnswer>(info);

  auto capabilities =
      signed_call(device, "GetCapabilities",
                  "<tds:GetCapabilities><tds:Category>Media</tds:Category></tds:GetCapabilities>");
  if (auto* failure = std::get_if<Failure>(&capabilities)) return *failure;
  // The media service's own address; the first XAddr is the device's.
  const QStringList xaddrs = std::get<SoapAnswer>(capabilities).texts.values("XAddr");
  // Stays empty unless an address contains "media" in upper or lower case; the check below turns
  // that into a failure.
  QUrl media;
  for (const QString& xaddr : xaddrs)
    if (xaddr.contains("media", Qt::CaseInsensitive)) media = QUrl(xaddr);
  if (!media.isValid() || media.host().isEmpty())
    return Failure{Failure::Kind::Garbage,
                   QString("Camera %1 names no media service").arg(address_)};

  Session media_session(media.host(), media.port(80), media.path(), timeouts_, address_);
  auto listed = signed_call(media_session, "GetProfiles", "<trt:GetProfiles/>");
  if (auto* failure = std::get_if<Failure>(&listed)) return *failure;
  const QStringList tokens = std::get<SoapAnswer>(listed).profile_tokens;

  struct Wanted {
    QString profile;
    QString cast;
    QString protocol;
  };
  // Eight combinations per profile, so four profiles give 32 calls. The position in this list is
  // also the slot in uris and the place in the result: the second profile with RTP-Multicast and
  // RTSP is 8 + 4 + 2 = 14.
  std::vector<Wanted> wanted;
  for (const QString& profile : tokens)
    for (const char* cast : {"RTP-Unicast", "RTP-Multicast"})
      for (const char* protocol : {"TCP", "UDP", "RTSP", "HTTP"})
        wanted.push_back({profile, cast, protocol});

  // A camera answers each call in tens of milliseconds; one after the other,
  // a listing of 32 streams would take seconds.
  std::vector<QString> uris(wanted.size());
  // Each fetch-and-increment gives an index to exactly one worker, so a slow answer holds up its
  // own worker and not the others.
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::optional<Failure> first_failure;  // guarded by mutex
  const auto work = [&] {
    // A connection per worker, since calls over a shared one would have to wait for each other.
    Session session(media.host(), media.port(80), media.path(), timeouts_, address_);
    for (size_t i = next++; i < wanted.size(); i = next++) {
      {
        std::lock_guard lock(mutex);
        // After a failure the other workers finish the call they are in and take no new one.
        if (first_failure) return;
      }
      const Wanted& w = wanted[i];
      const QByteArray body = ("<trt:GetStreamUri><trt:StreamSetup><tt:Stream>" + w.cast +
                               "</tt:Stream><tt:Transport><tt:Protocol>" + w.protocol +
                               "</tt:Protocol></tt:Transport></trt:StreamSetup>"
                               "<trt:ProfileToken>" +
                               w.profile.toHtmlEscaped() + "</trt:ProfileToken></trt:GetStreamUri>")
                                  .toUtf8();
      auto answer = signed_call(session, "GetStreamUri", body);
      // Locked after the call has returned; holding the mutex during it would make the calls run
      // one by one.
      std::lock_guard lock(mutex);
      if (auto* failure = std::get_if<Failure>(&answer)) {
        if (!first_failure) first_failure = *failure;
        return;
      }
      // An answer without a Uri leaves an empty string, and the stream is still listed.
      uris[i] = std::get<SoapAnswer>(answer).text("Uri");
    }
  };
  std::vector<std::thread> workers;
  // At least one worker and no more than there are calls: 0 becomes 1, and 100 for 32 calls
  // becomes 32. Without profiles no worker starts and the result is an empty array.
  const size_t count = std::min<size_t>(std::max(parallel_calls, 1), wanted.size());
  for (size_t i = 0; i < count; ++i) workers.emplace_back(work);
  // The workers use local variables by reference, so they must end before this function returns.
  // After the joins first_failure and uris can be read without the mutex.
  for (auto& worker : workers) worker.join();
  if (first_failure) return *first_failure;

  QJsonArray streams;
  // Follows the order of wanted, not the order in which answers arrived, so the same profiles are
  // listed the same way each time.
  for (size_t i = 0; i < wanted.size(); ++i) {
    streams.append(QJsonObject{{"profile", wanted[i].profile},
                               {"cast", wanted[i].cast},
                               {"protocol", wanted[i].protocol},
                               {"URI", uris[i]},
                               {"Manufacturer", identity.text("Manufacturer")},
                               {"Model", identity.text("Model")},
                               {"Serial Number", identity.text("SerialNumber")}});
  }
  return streams;
}

}  // namespace corvexa::devsim
