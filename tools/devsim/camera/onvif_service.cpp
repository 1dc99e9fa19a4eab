/*
 * Answers the SOAP calls of the simulated camera. answer() parses the body, checks that the
 * operation belongs to the addressed service, checks the username token, and then hands over to
 * device_call() or media_call(). Each path ends in an Answer whose body went through envelope(),
 * with refusals built by fault(). The methods are const and work from the options and the clock,
 * so a reply depends on nothing from earlier requests.
 */
#include "onvif_service.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <cstdlib>

#include "soap_request.h"

namespace corvexa::devsim::camera {

namespace {

constexpr auto DEVICE_NS = "http://www.onvif.org/ver10/device/wsdl";
constexpr auto MEDIA_NS = "http://www.onvif.org/ver10/media/wsdl";
// The one password type authorized() accepts; a token with any other type is refused before its
// password is looked at.
constexpr auto DIGEST_TYPE =
    "http://docs.oasis-open.org/wss/2004/01/"
    "oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
// Applies in both directions, so a client clock may run ahead or behind: 300 whole seconds of
// difference pass, 301 do not.
constexpr qint64 CREATED_WINDOW_S = 5 * 60;

// Declares every prefix the answers use, so the fragments built elsewhere need no declarations.
// The body is inserted as it stands, which means callers must escape any text they put into it.
QByteArray envelope(const QByteArray& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
         "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" "
         "xmlns:tt=\"http://www.onvif.org/ver10/schema\" "
         "xmlns:ter=\"http://www.onvif.org/ver10/error\">"
         "<env:Body>" +
         body + "</env:Body></env:Envelope>\n";
}

QByteArray escaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

// The reason is escaped because it can quote the request, such as an unknown operation's name. The
// code and subcode go in raw, so pass only fixed names. The subcode also ends up in the log text.
OnvifService::Answer fault(int status, const char* code, const char* subcode, const QString& reason,
                           const QString& call) {
  const QByteArray body = QByteArray("<env:Fault><env:Code><env:Value>") + code +
                          "</env:Value><env:Subcode><env:Value>" + subcode +
                          "</env:Value></env:Subcode></env:Code><env:Reason>"
                          "<env:Text xml:lang=\"en\">" +
                          escaped(reason) + "</env:Text></env:Reason></env:Fault>";
  return {status, envelope(body), call + " -> fault " + subcode};
}

// A missing token, a wrong user, an old time and a wrong digest all get this same reply, with HTTP
// status 400 like the other faults here.
OnvifService::Answer not_authorized(const QString& call) {
  return fault(400, "env:Sender", "ter:NotAuthorized", "Sender not Authorized", call);
}

// Profiles of a typical camera: main stream, sub stream, then smaller ones.
struct Resolution {
  int width;
  int height;
};
// Indexed by profile number minus one without a further check. The nine entries match the upper
// limit of 9 that the command line sets for --profiles, so raising that limit needs more entries
// here.
const Resolution RESOLUTIONS[] = {{1920, 1080}, {640, 360}, {1280, 720}, {320, 180}, {960, 540},
                                  {800, 450},   {480, 270}, {384, 216},  {256, 144}};

// The two-argument arg() fills both markers in one pass, so a value that itself contains "%1" is
// left as it is. The value is escaped here; the name is not.
QString element(const QString& name, const QString& value) {
  return QString("<%1>%2</%1>").arg(name, value.toHtmlEscaped());
}

}  // namespace

OnvifService::OnvifService(CameraOptions options, std::function<QDateTime()> clock)
    : options_(std::move(options)), clock_(std::move(clock)) {}

// Hashes the raw bytes in exactly this order and encodes the raw 20-byte SHA-1 result, not its hex
// form, which gives 28 Base64 characters.
QString OnvifService::password_digest(const QByteArray& nonce, const QString& created,
                                      const QString& password) {
  return QString::fromLatin1(QCryptographicHash::hash(nonce + created.toUtf8() + password.toUtf8(),
                                                      QCryptographicHash::Sha1)
                                 .toBase64());
}

// The cheap checks come first and the digest last. An empty nonce or Created is refused outright,
// so a digest over the password alone can't pass.
bool OnvifService::authorized(const SoapRequest& request) const {
  if (!request.has_token || request.username != options_.user) return false;
  if (request.password_type != QLatin1String(DIGEST_TYPE)) return false;
  if (request.nonce.isEmpty() || request.created.isEmpty()) return false;
  const QDateTime created = QDateTime::fromString(request.created, Qt::ISODateWithMs);
  if (!created.isValid() || std::abs(created.secsTo(clock_())) > CREATED_WINDOW_S) return false;
  // The digest is made from Created as the client wrote it, not from the parsed time: the same
  // moment written differently, say with or without milliseconds, would hash to another value.
  return request.password == password_digest(request.nonce, request.created, options_.password);
}

// The order of the checks decides the fault: an operation in the wrong namespace gets
// ActionNotSupported even without a token, while an unknown one in the right namespace gets
// NotAuthorized until the token is valid.
OnvifService::Answer OnvifService::answer(Service service, const QByteArray& body) const {
  QString error;
  const auto request = SoapRequest::parse(body, &error);
  if (!request)
    return fault(400, "env:Sender", "ter:WellFormed", "Malformed request: " + error, "(malformed)");
  const QLatin1String expected(service == Service::Device ? DEVICE_NS : MEDIA_NS);
  if (request->operation_namespace != expected)
    return fault(400, "env:Sender", "ter:ActionNotSupported",
                 "No such operation at this address: " + request->operation, request->operation);
  if (service == Service::Device && request->operation == "GetSystemDateAndTime") {
    // Clients ask for the time before they can make a token, so it needs none.
    const QDateTime now = clock_();
    const QString utc =
        QString(
            "<tt:UTCDateTime><tt:Time><tt:Hour>%1</tt:Hour><tt:Minute>%2</tt:Minute>"
            "<tt:Second>%3</tt:Second></tt:Time><tt:Date><tt:Year>%4</tt:Year>"
            "<tt:Month>%5</tt:Month><tt:Day>%6</tt:Day></tt:Date></tt:UTCDateTime>")
            .arg(now.time().hour())
            .arg(now.time().minute())
            .arg(now.time().second())
            .arg(now.date().year())
            .arg(now.date().month())
            .arg(now.date().day());
    return {200,
            envelope("<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime>"
                     "<tt:DateTimeType>NTP</tt:DateTimeType>"
                     "<tt:DaylightSavings>false</tt:DaylightSavings>"
                     "<tt:TimeZone><tt:TZ>UTC0</tt:TZ></tt:TimeZone>" +
                     utc.toUtf8() + "</tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>"),
            request->operation};
  }
  // Everything after this line may rely on a valid token; an operation meant to work without one
  // has to be answered above it.
  if (!authorized(*request)) return not_authorized(request->operation);
  return service == Service::Device ? device_call(*request) : media_call(*request);
}

OnvifService::Answer OnvifService::device_call(const SoapRequest& request) const {
  const QString& call = request.operation;
  if (call == "GetDeviceInformation") {
    // The serial follows from address and name, so cameras that differ in either normally get
    // different ones. The remainder is padded to eight digits: 4711 becomes CVXCAM-00004711.
    const QString serial =
        QString("CVXCAM-%1")
            .arg(qHash(options_.bind + options_.name) % 100000000, 8, 10, QChar('0'));
    const QString fields =
        element("tds:Manufacturer", "Corvexa Test Cameras") + element("tds:Model", "SimCam 4P") +
        element("tds:FirmwareVersion", "1.4.2 build 240501") + element("tds:SerialNumber", serial) +
        element("tds:HardwareId", "SC4P-A");
    return {200,
            envelope("<tds:GetDeviceInformationResponse>" + fields.toUtf8() +
                     "</tds:GetDeviceInformationResponse>"),
            call};
  }
  if (call == "GetCapabilities") {
    // The client sends its next calls to these addresses, so they must carry the port the server
    // really bound.
    const QString device = element("tt:XAddr", options_.service_address("/onvif/device_service"));
    const QString media = element("tt:XAddr", options_.service_address("/onvif/media_service"));
    return {200,
            envelope("<tds:GetCapabilitiesResponse><tds:Capabilities><tt:Device>" +
                     device.toUtf8() + "</tt:Device><tt:Media>" + media.toUtf8() +
                     "<tt:StreamingCapabilities><tt:RTPMulticast>true</tt:RTPMulticast>"
                     "<tt:RTP_TCP>true</tt:RTP_TCP><tt:RTP_RTSP_TCP>true</tt:RTP_RTSP_TCP>"
                     "</tt:StreamingCapabilities></tt:Media></tds:Capabilities>"
                     "</tds:GetCapabilitiesResponse>"),
            call};
  }
  return fault(400, "env:Receiver", "ter:ActionNotSupported", "Operation not supported: " + call,
               call);
}

// Builds one entry per configured profile. The tokens Profile_1, Profile_2 and so on are what
// media_call() later accepts in GetStreamUri, so both must keep the same form.
QByteArray OnvifService::profiles() const {
  QByteArray all;
  for (int i = 1; i <= options_.profiles; ++i) {
    const Resolution size = RESOLUTIONS[i - 1];
    // Each arg() call replaces the lowest marker left, wherever it occurs, so the order of the
    // calls matters. The bitrate follows the picture size: 1920 x 1080 / 512 gives 4050, and 640 x
    // 360 / 512 gives 450.
    all += QString(
               "<trt:Profiles token=\"Profile_%1\" fixed=\"true\">"
               "<tt:Name>%2</tt:Name>"
               "<tt:VideoEncoderConfiguration token=\"VideoEncoder_%1\">"
               "<tt:Name>VideoEncoder_%1</tt:Name><tt:UseCount>1</tt:UseCount>"
               "<tt:Encoding>H264</tt:Encoding>"
               "<tt:Resolution><tt:Width>%3</tt:Width><tt:Height>%4</tt:Height></tt:Resolution>"
               "<tt:Quality>5</tt:Quality>"
               "<tt:RateControl><tt:FrameRateLimit>25</tt:FrameRateLimit>"
               "<tt:EncodingInterval>1</tt:EncodingInterval>"
               "<tt:BitrateLimit>%5</tt:BitrateLimit></tt:RateControl>"
               "</tt:VideoEncoderConfiguration></trt:Profiles>")
               .arg(i)
               .arg(i == 1 ? "mainStream" : QString("subStream%1").arg(i - 1))
               .arg(size.width)
               .arg(size.height)
               .arg(size.width * size.height / 512)
               .toUtf8();
  }
  return all;
}

OnvifService::Answer OnvifService::media_call(const SoapRequest& request) const {
  const QString& call = request.operation;
  if (call == "GetProfiles")
    return {200, envelope("<trt:GetProfilesResponse>" + profiles() + "</trt:GetProfilesResponse>"),
            call};
  if (call == "GetStreamUri") {
    const QString token = request.values.value("ProfileToken");
    const QString described = call + " " + token;
    // The pattern allows a single digit from 1 to 9 and the comparison then applies the configured
    // count. With four profiles, Profile_5 passes the pattern but fails the comparison, and
    // Profile_10 fails the pattern.
    const auto match = QRegularExpression("^Profile_([1-9])$").match(token);
    if (!match.hasMatch() || match.captured(1).toInt() > options_.profiles)
      return fault(400, "env:Sender", "ter:InvalidArgVal", "No such profile: " + token, described);
    const QString stream = request.values.value("StreamSetup/Stream");
    const QString protocol = request.values.value("StreamSetup/Transport/Protocol");
    // Both values are compared exactly, including case, and a missing one is refused too. The
    // protocol is only checked and logged; it doesn't change the address.
    if ((stream != "RTP-Unicast" && stream != "RTP-Multicast") ||
        !QStringList{"UDP", "TCP", "RTSP", "HTTP"}.contains(protocol))
      return fault(400, "env:Sender", "ter:InvalidArgVal",
                   "Unsupported stream setup: " + stream + " over " + protocol, described);
    // The channel is the profile's digit followed by 01, so Profile_2 leads to
    // /Streaming/Channels/201. The RTSP server has to offer its streams under these paths.
    const QString uri = QString("rtsp://%1:%2/Streaming/Channels/%3?transportmode=%4")
                            .arg(options_.rtsp_host)
                            .arg(options_.rtsp_port)
                            .arg(match.captured(1) + "01")
                            .arg(stream == "RTP-Multicast" ? "multicast" : "unicast");
    return {200,
            envelope("<trt:GetStreamUriResponse><trt:MediaUri>" + element("tt:Uri", uri).toUtf8() +
                     "<tt:InvalidAfterConnect>false</tt:InvalidAfterConnect>"
                     "<tt:InvalidAfterReboot>false</tt:InvalidAfterReboot>"
                     "<tt:Timeout>PT0S</tt:Timeout></trt:MediaUri></trt:GetStreamUriResponse>"),
            described + " " + stream + " " + protocol};
  }
  return fault(400, "env:Receiver", "ter:ActionNotSupported", "Operation not supported: " + call,
               call);
}

}  // namespace corvexa::devsim::camera
