/*
 * Runs an HTTP server on the loopback interface that answers a few ONVIF device and media calls,
 * correctly or in a chosen wrong way. Each POST goes through handle(), which checks the content
 * type, the envelope, the service path and the password digest, then passes the call to
 * normal_answer() or answer_with(). Requests run on the server's worker threads while the test
 * changes settings and reads counters, so that shared state is guarded by mutex_. The constructor
 * returns once the server is running, and the destructor wakes held requests before it stops the
 * server.
 */
#include "inputs/onvif/fake_camera.h"

#include <QCryptographicHash>
#include <QDomNodeList>
#include <chrono>

namespace corvexa::test {
namespace {

using namespace std::chrono_literals;

const QString SOAP = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
const QString DEVICE = QStringLiteral("http://www.onvif.org/ver10/device/wsdl");
const QString MEDIA = QStringLiteral("http://www.onvif.org/ver10/media/wsdl");
const QString SCHEMA = QStringLiteral("http://www.onvif.org/ver10/schema");
const QString WSSE = QStringLiteral(
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd");
const QString WSU = QStringLiteral(
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd");
const QString DIGEST_TYPE = QStringLiteral(
    "http://docs.oasis-open.org/wss/2004/01/"
    "oasis-200401-wss-username-token-profile-1.0#PasswordDigest");
const QString BASE64_TYPE = QStringLiteral(
    "http://docs.oasis-open.org/wss/2004/01/"
    "oasis-200401-wss-soap-message-security-1.0#Base64Binary");
// How far a token's Created may be from the camera's clock.
constexpr qint64 CLOCK_TOLERANCE_S = 60;

// Deliberately not the prefixes the client writes: it must read by namespace.
std::string envelope(const QString& body) {
  // The five-argument arg() fills all places in one pass, so a "%1" inside body is left alone. The
  // body goes in unescaped and must already be well-formed XML.
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
             "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"%1\" xmlns:dev=\"%2\" xmlns:med=\"%3\" "
             "xmlns:sch=\"%4\" xmlns:err=\"http://www.onvif.org/ver10/error\">"
             "<SOAP-ENV:Body>%5</SOAP-ENV:Body></SOAP-ENV:Envelope>")
      .arg(SOAP, DEVICE, MEDIA, SCHEMA, body)
      .toStdString();
}

// Only the reason is escaped, as it may carry parser text. Code and subcode must use prefixes that
// envelope() declares, such as "SOAP-ENV:" or "err:".
std::string fault(const QString& code, const QString& subcode, const QString& reason) {
  return envelope(
      QStringLiteral("<SOAP-ENV:Fault><SOAP-ENV:Code><SOAP-ENV:Value>%1</SOAP-ENV:Value>"
                     "<SOAP-ENV:Subcode><SOAP-ENV:Value>%2</SOAP-ENV:Value>"
                     "</SOAP-ENV:Subcode></SOAP-ENV:Code><SOAP-ENV:Reason>"
                     "<SOAP-ENV:Text xml:lang=\"en\">%3</SOAP-ENV:Text>"
                     "</SOAP-ENV:Reason></SOAP-ENV:Fault>")
          .arg(code, subcode, reason.toHtmlEscaped()));
}

// Looks at direct children only and returns a null element when none matches. A null parent has no
// children, so lookups can be chained without checks in between.
QDomElement first_element(const QDomNode& parent, const QString& ns, const QString& name) {
  for (QDomElement child = parent.firstChildElement(); !child.isNull();
       child = child.nextSiblingElement()) {
    if (child.namespaceURI() == ns && child.localName() == name) return child;
  }
  return {};
}

// Follows the path one child at a time. A missing step makes all later ones null, so the result is
// an empty string: StreamSetup then Stream gives "RTP-Unicast" when the call holds it, and "" when
// either element is absent.
QString path_text(QDomNode node, const QList<QPair<QString, QString>>& path) {
  for (const auto& [ns, name] : path) node = first_element(node, ns, name);
  return node.toElement().text().trimmed();
}

}  // namespace

FakeCamera::FakeCamera(QString user, QString password)
    : user_(std::move(user)), password_(std::move(password)) {
  profiles_ = {QStringLiteral("main"), QStringLiteral("sub"), QStringLiteral("third"),
               QStringLiteral("fourth")};
  // The server owns the returned pool. A connection keeps its worker while it is open, and a
  // SILENT answer keeps one waiting, so there must be enough threads for parallel calls to
  // overlap.
  server_.new_task_queue = [] { return new httplib::ThreadPool(24); };
  server_.set_keep_alive_max_count(1000);
  server_.set_tcp_nodelay(true);
  // Both services share one handler. Capturing path by value copies only the pointer, which stays
  // valid because it points to a string literal.
  for (const char* path : {"/onvif/device_service", "/onvif/media_service"}) {
    server_.Post(path, [this, path](const httplib::Request& request, httplib::Response& response) {
      const Reply reply = handle(path, request);
      response.status = reply.status;
      response.set_content(reply.body, reply.content_type);
    });
  }
  // The system picks a free port, so cameras can run side by side. Binding before the thread
  // starts means port_ is set before any request reads it.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() before the thread listens would be lost and join() would wait
  // for ever, so the server is running before this returns.
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeCamera::~FakeCamera() {
  {
    // Setting the flag under the lock keeps a SILENT handler from missing the wake-up between
    // testing stopping_ and going to sleep. Without that wake-up, join() could wait for the rest
    // of its 60 s.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopping_changed_.notify_all();
  server_.stop();
  thread_.join();
}

QString FakeCamera::address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

void FakeCamera::set_profiles(const QStringList& tokens) {
  std::lock_guard lock(mutex_);
  profiles_ = tokens;
}

// The answer holds for every later call of the operation until it is replaced; setting NORMAL
// restores the usual reply.
void FakeCamera::set_answer(const QString& operation, Answer answer) {
  std::lock_guard lock(mutex_);
  answers_.insert(operation, answer);
}

void FakeCamera::set_stream_answer(const QString& profile, const QString& cast,
                                   const QString& protocol, Answer answer) {
  std::lock_guard lock(mutex_);
  // The key must have the form handle() builds from the request, for example
  // "main/RTP-Unicast/RTSP".
  stream_answers_.insert(profile + u'/' + cast + u'/' + protocol, answer);
}

// A positive offset puts the camera ahead of real time. It moves both the time the camera reports
// and the time tokens are checked against.
void FakeCamera::set_clock_offset(qint64 seconds) {
  std::lock_guard lock(mutex_);
  clock_offset_ = seconds;
}

void FakeCamera::set_media_service_named(bool named) {
  std::lock_guard lock(mutex_);
  media_named_ = named;
}

int FakeCamera::max_streams_in_flight() const {
  std::lock_guard lock(mutex_);
  return max_streams_in_flight_;
}

// Entries look like "GetProfiles: wrong digest". The client gets the same fault for every refused
// token, so the reason can be read only here.
QStringList FakeCamera::refusals() const {
  std::lock_guard lock(mutex_);
  return refusals_;
}

// Takes mutex_ itself, so it must be called without the lock held.
QDateTime FakeCamera::clock() const {
  std::lock_guard lock(mutex_);
  return QDateTime::currentDateTimeUtc().addSecs(clock_offset_);
}

FakeCamera::Reply FakeCamera::handle(const std::string& path, const httplib::Request& request) {
  // The header is compared as a whole, so another charset or different spacing is refused too.
  if (request.get_header_value("Content-Type") != "application/soap+xml; charset=utf-8") {
    return {415, "SOAP 1.2 expected", "text/plain"};
  }
  QDomDocument document;
  QString parse_error;
  // The true argument turns on namespace processing; without it namespaceURI() and localName()
  // would be empty and no element would be found.
  if (!document.setContent(QByteArray::fromStdString(request.body), true, &parse_error)) {
    return {400, fault("SOAP-ENV:Sender", "err:WellFormed", parse_error)};
  }
  const QDomElement root = document.documentElement();
  if (root.namespaceURI() != SOAP || root.localName() != QLatin1String("Envelope")) {
    return {400, fault("SOAP-ENV:Sender", "err:VersionMismatch", "SOAP 1.2 envelope expected")};
  }
  const QDomElement call = first_element(root, SOAP, "Body").firstChildElement();
  const QString operation = call.localName();
  const bool media_call = call.namespaceURI() == MEDIA;
  bool media_named = false;
  {
    std::lock_guard lock(mutex_);
    media_named = media_named_;
  }
  const bool at_media = path == "/onvif/media_service";
  // A device call at the media path is always refused. A media call at the device path is refused
  // only while the media service is named; otherwise the device path serves both kinds.
  if (media_call != at_media && (media_named || at_media)) {
    return {400, fault("SOAP-ENV:Sender", "err:InvalidArgVal",
                       QStringLiteral("%1 is not served here").arg(operation))};
  }
  // The time is given without a token because a client needs the camera's clock before it can
  // write a Created value that the camera accepts.
  if (operation != QLatin1String("GetSystemDateAndTime")) {
    const QString refusal = check_token(document);
    if (!refusal.isEmpty()) {
      std::lock_guard lock(mutex_);
      refusals_.append(operation + QStringLiteral(": ") + refusal);
      return {400, fault("SOAP-ENV:Sender", "err:NotAuthorized", "Sender not Authorized")};
    }
  }
  Answer answer = Answer::NORMAL;
  {
    std::lock_guard lock(mutex_);
    answer = answers_.value(operation, Answer::NORMAL);
    if (operation == QLatin1String("GetStreamUri")) {
      const QString key =
          path_text(call, {{MEDIA, "ProfileToken"}}) + u'/' +
          path_text(call, {{MEDIA, "StreamSetup"}, {SCHEMA, "Stream"}}) + u'/' +
          path_text(call, {{MEDIA, "StreamSetup"}, {SCHEMA, "Transport"}, {SCHEMA, "Protocol"}});
      // The operation-wide answer is the fallback. With FAULT set for GetStreamUri and NORMAL for
      // "main/RTP-Unicast/RTSP", that one stream is answered and the others fail.
      answer = stream_answers_.value(key, answer);
    }
  }
  // Runs after the lock is released, since both functions take mutex_ themselves.
  return answer == Answer::NORMAL ? normal_answer(operation, call) : answer_with(answer, operation);
}

// Returns an empty string for an accepted token, otherwise the reason for the refusal. The nonce
// is stored last, so a token refused by an earlier check does not use it up.
QString FakeCamera::check_token(const QDomDocument& document) {
  const QDomElement token =
      QDomDocument(document).elementsByTagNameNS(WSSE, "UsernameToken").item(0).toElement();
  if (token.isNull()) return QStringLiteral("no UsernameToken");
  const QDomElement password = first_element(token, WSSE, "Password");
  const QDomElement nonce = first_element(token, WSSE, "Nonce");
  // Created belongs to the utility namespace, unlike its siblings. The text is kept exactly as
  // sent because the digest is computed over it.
  const QString created = first_element(token, WSU, "Created").text();
  if (first_element(token, WSSE, "Username").text() != user_) {
    return QStringLiteral("unknown user");
  }
  if (password.attribute("Type") != DIGEST_TYPE) return QStringLiteral("not a password digest");
  if (nonce.attribute("EncodingType") != BASE64_TYPE) return QStringLiteral("nonce not base64");
  const QByteArray nonce_bytes = QByteArray::fromBase64(nonce.text().toLatin1());
  if (nonce_bytes.size() != 16) return QStringLiteral("nonce of %1 bytes").arg(nonce_bytes.size());
  // The digest is SHA-1 over the decoded nonce, the Created text and the password, in that order,
  // then base64. Hashing the nonce's base64 text instead would give a different result.
  QCryptographicHash sha1(QCryptographicHash::Sha1);
  sha1.addData(nonce_bytes);
  sha1.addData(created.toUtf8());
  sha1.addData(password_.toUtf8());
  if (sha1.result().toBase64() != password.text().toLatin1()) return QStringLiteral("wrong digest");
  const QDateTime created_at = QDateTime::fromString(created, Qt::ISODate);
  // Without the closing "Z" the text would be read as local time, and the comparison with the
  // clock would be off by the zone's offset.
  if (!created.endsWith(u'Z') || !created_at.isValid()) {
    return QStringLiteral("Created %1 is not UTC").arg(created);
  }
  // secsTo() is signed, so abs() treats early and late tokens alike: 60 s off still passes, 61 s
  // does not.
  const qint64 off = std::abs(clock().secsTo(created_at));
  if (off > CLOCK_TOLERANCE_S) return QStringLiteral("Created %1 s off the clock").arg(off);
  std::lock_guard lock(mutex_);
  // Lookup and insert share one lock, so two requests carrying the same nonce at once cannot both
  // pass.
  if (nonces_.contains(nonce_bytes)) return QStringLiteral("nonce used before");
  nonces_.insert(nonce_bytes);
  return {};
}

FakeCamera::Reply FakeCamera::answer_with(Answer answer, const QString& operation) {
  switch (answer) {
    // The status is 200 and the markup is cut short, so a client can notice the failure only by
    // parsing the body.
    case Answer::NOT_XML: return {200, "<html><body><h1>Server error", "text/html"};
    case Answer::WRONG_ELEMENT:
      // Well-formed SOAP with status 200, but the response belongs to a different operation.
      return {200, envelope("<dev:GetHostnameResponse><dev:HostnameInformation>"
                            "<sch:Name>camera</sch:Name></dev:HostnameInformation>"
                            "</dev:GetHostnameResponse>")};
    case Answer::FAULT: return {500, fault("SOAP-ENV:Receiver", "err:Action", BUSY_REASON)};
    // The client sees the same reply as for a refused token, but nothing is added to refusals_.
    case Answer::NOT_AUTHORIZED:
      return {400, fault("SOAP-ENV:Sender", "err:NotAuthorized", "Sender not Authorized")};
    case Answer::SILENT: {
      std::unique_lock lock(mutex_);
      // Holds the request until the destructor sets stopping_ or 60 s pass. The wait releases
      // mutex_, so other requests are still served meanwhile.
      stopping_changed_.wait_for(lock, 60s, [this] { return stopping_; });
      return {500, fault("SOAP-ENV:Receiver", "err:Action", operation + " gave up")};
    }
    case Answer::NORMAL: break;
  }
  return {500, "unreachable", "text/plain"};
}

FakeCamera::Reply FakeCamera::normal_answer(const QString& operation, const QDomElement& call) {
  if (operation == QLatin1String("GetSystemDateAndTime")) {
    // The clock is read once so that all six fields describe the same moment, even across a minute
    // or midnight.
    const QDateTime now = clock();
    return {200, envelope(QStringLiteral(
                              "<dev:GetSystemDateAndTimeResponse><dev:SystemDateAndTime>"
                              "<sch:DateTimeType>Manual</sch:DateTimeType>"
                              "<sch:DaylightSavings>false</sch:DaylightSavings>"
                              "<sch:UTCDateTime><sch:Time><sch:Hour>%1</sch:Hour>"
                              "<sch:Minute>%2</sch:Minute><sch:Second>%3</sch:Second></sch:Time>"
                              "<sch:Date><sch:Year>%4</sch:Year><sch:Month>%5</sch:Month>"
                              "<sch:Day>%6</sch:Day></sch:Date></sch:UTCDateTime>"
                              "</dev:SystemDateAndTime></dev:GetSystemDateAndTimeResponse>")
                              .arg(now.time().hour())
                              .arg(now.time().minute())
                              .arg(now.time().second())
                              .arg(now.date().year())
                              .arg(now.date().month())
                              .arg(now.date().day()))};
  }
  if (operation == QLatin1String("GetDeviceInformation")) {
    // The escaped characters test the client's decoding: it should end up with "Fabrikam & Sons"
    // and "FC-<4>".
    return {200, envelope("<dev:GetDeviceInformationResponse>"
                          "<dev:Manufacturer>Fabrikam &amp; Sons</dev:Manufacturer>"
                          "<dev:Model>FC-&lt;4&gt;</dev:Model>"
                          "<dev:FirmwareVersion>1.2.3</dev:FirmwareVersion>"
                          "<dev:SerialNumber>SN-0042</dev:SerialNumber>"
                          "<dev:HardwareId>7</dev:HardwareId>"
                          "</dev:GetDeviceInformationResponse>")};
  }
  if (operation == QLatin1String("GetCapabilities")) {
    bool named = true;
    {
      std::lock_guard lock(mutex_);
      named = media_named_;
    }
    // While the service is not named, this is empty and the reply has no Media element at all.
    const QString media = named
                              ? QStringLiteral(
                                    "<sch:Media><sch:XAddr>http://127.0.0.1:%1/onvif/media_service"
                                    "</sch:XAddr></sch:Media>")
                                    .arg(port_)
                              : QString();
    return {200, envelope(QStringLiteral("<dev:GetCapabilitiesResponse><dev:Capabilities>"
                                         "<sch:Device><sch:XAddr>http://127.0.0.1:%1/onvif/"
                                         "device_service</sch:XAddr></sch:Device>%2"
                                         "</dev:Capabilities></dev:GetCapabilitiesResponse>")
                              .arg(port_)
                              .arg(media))};
  }
  if (operation == QLatin1String("GetProfiles")) {
    QString profiles;
    {
      std::lock_guard lock(mutex_);
      for (const QString& token : profiles_) {
        // One arg() fills both places: the token "main" is named "main profile".
        profiles += QStringLiteral(
                        "<med:Profiles fixed=\"true\" token=\"%1\">"
                        "<sch:Name>%1 profile</sch:Name></med:Profiles>")
                        .arg(token);
      }
    }
    return {200, envelope("<med:GetProfilesResponse>" + profiles + "</med:GetProfilesResponse>")};
  }
  if (operation == QLatin1String("GetStreamUri")) {
    {
      std::lock_guard lock(mutex_);
      // Counts this call in and keeps the peak: with two calls inside, a third makes the peak 3.
      // The lock ends before the pause below, otherwise calls would queue and the peak would stay
      // at 1.
      max_streams_in_flight_ = std::max(max_streams_in_flight_, ++streams_in_flight_);
    }
    // Long enough for calls made at once to meet inside the camera.
    std::this_thread::sleep_for(20ms);
    const QString profile = path_text(call, {{MEDIA, "ProfileToken"}});
    const QString cast = path_text(call, {{MEDIA, "StreamSetup"}, {SCHEMA, "Stream"}});
    const QString protocol =
        path_text(call, {{MEDIA, "StreamSetup"}, {SCHEMA, "Transport"}, {SCHEMA, "Protocol"}});
    bool known = false;
    {
      std::lock_guard lock(mutex_);
      // Counted out before either return below, so a call for an unknown profile does not stay in
      // the count.
      --streams_in_flight_;
      known = profiles_.contains(profile);
    }
    if (!known) return {400, fault("SOAP-ENV:Sender", "err:NoProfile", "No such profile")};
    // The address repeats what was asked for, ending in "/main/RTP-Unicast/RTSP" for example, so a
    // test can tell which request a result came from.
    return {200, envelope(QStringLiteral("<med:GetStreamUriResponse><med:MediaUri>"
                                         "<sch:Uri>rtsp://127.0.0.1:554/%1/%2/%3</sch:Uri>"
                                         "<sch:InvalidAfterConnect>false</sch:InvalidAfterConnect>"
                                         "<sch:Timeout>PT0S</sch:Timeout>"
                                         "</med:MediaUri></med:GetStreamUriResponse>")
                              .arg(profile, cast, protocol))};
  }
  return {400, fault("SOAP-ENV:Receiver", "err:ActionNotSupported",
                     QStringLiteral("%1 is not supported").arg(operation))};
}

}  // namespace corvexa::test
