// The simulated camera on its own (its ONVIF calls and WS-Discovery answers),
// and devsim's camera endpoints asking it over the real loopback network.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QSet>
#include <QUdpSocket>
#include <QUuid>
#include <QXmlStreamReader>
#include <thread>

#include "camera_process.h"
#include "devsim_fixture.h"

namespace {

// Holds '@', ':' and '/', which have meanings of their own in a URL. The listing tests pass it as
// a query parameter, so it has to survive encoding and decoding.
constexpr auto PASSWORD = "Cam@1:pass/w";
constexpr auto NETWORK_NS = "http://www.onvif.org/ver10/network/wsdl";

// ---------------------------------------------------------------- SOAP calls

enum class Token {
  None,
  Right,
  WrongPassword,
  WrongUser,
  PlainText,
  FourMinutesOld,
  SixMinutesOld
};

// Builds a WS-Security UsernameToken header. The digest is Base64(SHA-1(nonce + created +
// password)), taken over the raw nonce bytes, while the header carries the nonce in Base64. Each
// Token value other than None and Right changes one ingredient, so a refused call points to that
// ingredient.
QByteArray security_header(Token token) {
  // An empty result leaves the envelope without any Header element, which is how a call with no
  // credentials looks.
  if (token == Token::None) return {};
  QByteArray nonce(20, '\0');
  for (char& byte : nonce) byte = static_cast<char>(QRandomGenerator::global()->generate());
  QDateTime created = QDateTime::currentDateTimeUtc();
  // The table expects a token four minutes old to be accepted and one six minutes old to be
  // refused, so the camera's tolerance has to lie between the two.
  if (token == Token::FourMinutesOld) created = created.addSecs(-4 * 60);
  if (token == Token::SixMinutesOld) created = created.addSecs(-6 * 60);
  // The same text goes into the digest and into the Created element. If the two differed, even by
  // a fraction of a second, the camera could not arrive at the same digest.
  const QString created_text = created.toString("yyyy-MM-ddTHH:mm:ssZ");
  // The wrong password differs from the right one only in the case of its first letter, so a
  // comparison that ignored case would be caught.
  const QString password = token == Token::WrongPassword ? "cam@1:pass/w" : PASSWORD;
  const QString user = token == Token::WrongUser ? "operator" : "admin";
  const bool plain = token == Token::PlainText;
  const QByteArray digest =
      plain ? password.toUtf8()
            : QCryptographicHash::hash(nonce + created_text.toUtf8() + password.toUtf8(),
                                       QCryptographicHash::Sha1)
                  .toBase64();
  const char* type = plain ? "PasswordText" : "PasswordDigest";
  return "<S:Header><sec:Security xmlns:sec=\"http://docs.oasis-open.org/wss/2004/01/"
         "oasis-200401-wss-wssecurity-secext-1.0.xsd\" xmlns:u=\"http://docs.oasis-open.org/wss/"
         "2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\"><sec:UsernameToken>"
         "<sec:Username>" +
         user.toUtf8() +
         "</sec:Username><sec:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
         "oasis-200401-wss-username-token-profile-1.0#" +
         type + "\">" + digest + "</sec:Password><sec:Nonce>" + nonce.toBase64() +
         "</sec:Nonce><u:Created>" + created_text.toUtf8() +
         "</u:Created></sec:UsernameToken></sec:Security></S:Header>";
}

// Prefixes unlike the camera's own, so a camera that matched prefixes
// instead of namespaces would fail every row.
QByteArray soap(const QByteArray& operation, Token token) {
  return "<?xml version=\"1.0\"?><S:Envelope xmlns:S=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:dev=\"http://www.onvif.org/ver10/device/wsdl\" "
         "xmlns:med=\"http://www.onvif.org/ver10/media/wsdl\" "
         "xmlns:sch=\"http://www.onvif.org/ver10/schema\">" +
         security_header(token) + "<S:Body>" + operation + "</S:Body></S:Envelope>";
}

// The operation uses the med and sch prefixes that soap() declares, so it only parses inside that
// envelope. The arguments are inserted without escaping and must be plain text.
QByteArray stream_uri(const char* profile, const char* stream, const char* protocol) {
  return QByteArray("<med:GetStreamUri><med:StreamSetup><sch:Stream>") + stream +
         "</sch:Stream><sch:Transport><sch:Protocol>" + protocol +
         "</sch:Protocol></sch:Transport></med:StreamSetup><med:ProfileToken>" + profile +
         "</med:ProfileToken></med:GetStreamUri>";
}

// One request and what its answer must look like. The test posts it to the path built from the
// service name, then checks the status and looks for each expected text in the body.
struct CallCase {
  const char* name;
  const char* service;  // "device" or "media"
  QByteArray operation;
  // Has no effect on a raw row, because no header is built for it.
  Token token;
  int status;
  QStringList contains;  // "{port}" stands for the camera's HTTP port
  bool raw = false;      // the operation is the whole body
};

// Shared by the rows whose credentials are missing, wrong or too old, so the fault has to carry
// the same texts whatever the reason. It must stay above CALL_CASES: objects at namespace scope
// are initialized in the order they are written, and the table copies this list.
const QStringList NOT_AUTHORIZED{"<env:Value>env:Sender</env:Value>",
                                 "<env:Value>ter:NotAuthorized</env:Value>",
                                 "Sender not Authorized"};

// Each refusal here is a SOAP fault with status 400, failed authentication included, so the texts
// tell the reasons apart. In the stream addresses the channel is the profile's number followed by
// 01: Profile_1 gives 101 and Profile_3 gives 301. Profile_5 is one the camera does not have when
// it is started without a profile count.
const CallCase CALL_CASES[] = {
    {"time_needs_no_token",
     "device",
     "<dev:GetSystemDateAndTime/>",
     Token::None,
     200,
     {"<tt:UTCDateTime>", "<tt:Year>"}},
    {"information_with_digest",
     "device",
     "<dev:GetDeviceInformation/>",
     Token::Right,
     200,
     {"<tds:Manufacturer>Corvexa Test Cameras</tds:Manufacturer>", "<tds:SerialNumber>"}},
    {"information_without_token", "device", "<dev:GetDeviceInformation/>", Token::None, 400,
     NOT_AUTHORIZED},
    {"wrong_password", "device", "<dev:GetDeviceInformation/>", Token::WrongPassword, 400,
     NOT_AUTHORIZED},
    {"wrong_user", "device", "<dev:GetDeviceInformation/>", Token::WrongUser, 400, NOT_AUTHORIZED},
    {"plain_text_password", "device", "<dev:GetDeviceInformation/>", Token::PlainText, 400,
     NOT_AUTHORIZED},
    {"created_four_minutes_ago",
     "device",
     "<dev:GetDeviceInformation/>",
     Token::FourMinutesOld,
     200,
     {"Corvexa Test Cameras"}},
    {"created_six_minutes_ago", "device", "<dev:GetDeviceInformation/>", Token::SixMinutesOld, 400,
     NOT_AUTHORIZED},
    {"capabilities_name_the_media_service",
     "device",
     "<dev:GetCapabilities><dev:Category>All</dev:Category></dev:GetCapabilities>",
     Token::Right,
     200,
     {"<tt:XAddr>http://127.0.0.1:{port}/onvif/media_service</tt:XAddr>"}},
    {"profiles",
     "media",
     "<med:GetProfiles/>",
     Token::Right,
     200,
     {"token=\"Profile_1\"", "token=\"Profile_4\"", "<tt:Width>1920</tt:Width>"}},
    {"profiles_need_a_token", "media", "<med:GetProfiles/>", Token::None, 400, NOT_AUTHORIZED},
    {"unicast_uri",
     "media",
     stream_uri("Profile_1", "RTP-Unicast", "RTSP"),
     Token::Right,
     200,
     {"<tt:Uri>rtsp://127.0.0.1:8554/Streaming/Channels/101?transportmode=unicast</tt:Uri>"}},
    {"multicast_uri",
     "media",
     stream_uri("Profile_3", "RTP-Multicast", "UDP"),
     Token::Right,
     200,
     {"<tt:Uri>rtsp://127.0.0.1:8554/Streaming/Channels/301?transportmode=multicast</tt:Uri>"}},
    {"unknown_profile",
     "media",
     stream_uri("Profile_5", "RTP-Unicast", "TCP"),
     Token::Right,
     400,
     {"<env:Value>ter:InvalidArgVal</env:Value>"}},
    {"media_call_at_the_device_service",
     "device",
     "<med:GetProfiles/>",
     Token::Right,
     400,
     {"ter:ActionNotSupported"}},
    {"malformed_xml",
     "device",
     "<S:Envelope xmlns:S=\"http://www.w3.org/2003/05/soap-envelope\">",
     Token::None,
     400,
     {"<env:Fault>", "env:Sender"},
     true},
    {"not_soap",
     "device",
     "<html><body>GetSystemDateAndTime</body></html>",
     Token::None,
     400,
     {"<env:Fault>"},
     true},
};

// All rows share one camera, started before the first and stopped after the last, so a row must
// not rely on another having run or leave the camera changed.
class CameraCallTest : public ::testing::TestWithParam<CallCase> {
public:
  static void SetUpTestSuite() { camera_ = new CameraProcess(PASSWORD); }
  static void TearDownTestSuite() {
    delete camera_;
    camera_ = nullptr;
  }

protected:
  static CameraProcess* camera_;
};

CameraProcess* CameraCallTest::camera_ = nullptr;

TEST_P(CameraCallTest, AnswersWithStatusAndEnvelope) {
  // The constructor cannot report a failed start, so each row checks for it; without this the
  // client would be given port -1. The log shows what the camera printed.
  ASSERT_TRUE(camera_->ok()) << camera_->log().toStdString();
  const CallCase& c = GetParam();
  httplib::Client client("127.0.0.1", camera_->port());
  client.set_read_timeout(5, 0);
  // A raw row is sent as it stands, so that it can be broken XML or no SOAP at all; the others get
  // an envelope and the security header for their token.
  const QByteArray body = c.raw ? c.operation : soap(c.operation, c.token);
  const auto result = client.Post(QString("/onvif/%1_service").arg(c.service).toStdString(),
                                  body.toStdString(), "application/soap+xml; charset=utf-8");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, c.status) << result->body;
  EXPECT_EQ(result->get_header_value("Content-Type"), "application/soap+xml; charset=utf-8");
  // Taken by value because the placeholder is replaced in place and the table is const. With the
  // camera on port 40123, ":{port}/onvif" becomes ":40123/onvif".
  for (QString expected : c.contains) {
    expected.replace("{port}", QString::number(camera_->port()));
    EXPECT_NE(result->body.find(expected.toStdString()), std::string::npos)
        << expected.toStdString() << " in " << result->body;
  }
  // Reads to the end because a parse error only shows once the reader reaches it. atEnd() is also
  // true after an error, so the loop ends on broken XML too.
  QXmlStreamReader reader(QByteArray::fromStdString(result->body));
  while (!reader.atEnd()) reader.readNext();
  EXPECT_FALSE(reader.hasError()) << "the answer is well-formed XML: " << result->body;
}

// GoogleTest builds the test names from these, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Calls, CameraCallTest, ::testing::ValuesIn(CALL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Needs a camera of its own because the number of profiles is fixed at its start. The limit must
// hold in both calls: with 2 profiles, Profile_3 is neither listed nor given a stream address.
TEST(CameraProfiles, AsManyAsAskedFor) {
  CameraProcess camera(PASSWORD, {"--profiles", "2"});
  ASSERT_TRUE(camera.ok());
  httplib::Client client("127.0.0.1", camera.port());
  const auto listed =
      client.Post("/onvif/media_service", soap("<med:GetProfiles/>", Token::Right).toStdString(),
                  "application/soap+xml");
  ASSERT_TRUE(listed);
  EXPECT_NE(listed->body.find("token=\"Profile_2\""), std::string::npos);
  EXPECT_EQ(listed->body.find("token=\"Profile_3\""), std::string::npos) << listed->body;
  const auto third =
      client.Post("/onvif/media_service",
                  soap(stream_uri("Profile_3", "RTP-Unicast", "TCP"), Token::Right).toStdString(),
                  "application/soap+xml");
  ASSERT_TRUE(third);
  EXPECT_EQ(third->status, 400);
  EXPECT_NE(third->body.find("ter:InvalidArgVal"), std::string::npos);
}

// ---------------------------------------------------------------- WS-Discovery

struct ProbeCase {
  const char* name;
  QByteArray types;  // the Probe's Types element, or empty for none
  // Also sets how long the test listens: up to 2000 ms for an answer, 400 ms for a silence.
  bool answered;
  QByteArray datagram = {};  // sent instead of a probe when set
};

// A probe matches by namespace and local name together, whatever prefix it uses. The Types element
// is a list separated by white space, so one matching entry among others is enough, and an empty
// or absent list asks for every device. A known name under another namespace or an undeclared
// prefix must stay unanswered.
const ProbeCase PROBE_CASES[] = {
    {"usual_prefix",
     "<d:Types xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\">dn:NetworkVideoTransmitter"
     "</d:Types>",
     true},
    {"other_prefix",
     "<d:Types xmlns:tds=\"http://www.onvif.org/ver10/network/wsdl\">tds:NetworkVideoTransmitter"
     "</d:Types>",
     true},
    {"default_namespace",
     "<d:Types xmlns=\"http://www.onvif.org/ver10/network/wsdl\">NetworkVideoTransmitter</d:Types>",
     true},
    {"among_other_types",
     "<d:Types xmlns:p=\"http://example.invalid/printers\" "
     "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\">p:Printer  dn:NetworkVideoTransmitter"
     "</d:Types>",
     true},
    {"empty_types", "<d:Types/>", true},
    {"no_types", "", true},
    {"other_type",
     "<d:Types xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\">dn:NetworkVideoDisplay"
     "</d:Types>",
     false},
    {"right_name_other_namespace",
     "<d:Types xmlns:dn=\"http://www.onvif.org/ver10/device/wsdl\">dn:NetworkVideoTransmitter"
     "</d:Types>",
     false},
    {"undeclared_prefix", "<d:Types>zz:NetworkVideoTransmitter</d:Types>", false},
    {"not_xml", "", false, "NetworkVideoTransmitter?"},
};

// The types argument is pasted in as markup, a whole element and not just names, and relies on the
// d prefix declared here. The message ID comes back in the answer's RelatesTo.
QByteArray probe_datagram(const QString& message_id, const QByteArray& types) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:w=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
         "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\">"
         "<e:Header><w:MessageID>" +
         message_id.toUtf8() +
         "</w:MessageID><w:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery</w:To>"
         "<w:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</w:Action></e:Header>"
         "<e:Body><d:Probe>" +
         types + "</d:Probe></e:Body></e:Envelope>";
}

// The parts of a ProbeMatches a client reads, found by namespace.
struct ProbeMatch {
  // The message ID of the probe being answered, which ties an answer to its question.
  QString relates_to;
  // The endpoint reference: a urn:uuid naming the device, not a place on the network.
  QString address;
  QString types;
  // A list of URIs separated by spaces.
  QString scopes;
  // Where the device service is reached; the test expects exactly one URL here.
  QString xaddrs;
};

// Walks the datagram once and stores an element's text when the element closes. For a RelatesTo
// element the start tag clears the buffer, the characters fill it and the end tag copies it to the
// field. A field whose element is absent stays empty, and if one occurs twice the last wins.
ProbeMatch read_match(const QByteArray& datagram) {
  ProbeMatch match;
  QXmlStreamReader reader(datagram);
  QString text;
  while (!reader.atEnd()) {
    reader.readNext();
    // Drops white space and text gathered before this element, which would otherwise end up in
    // front of its value.
    if (reader.isStartElement()) text.clear();
    // The reader may deliver one text in several pieces, so they are joined.
    if (reader.isCharacters()) text += reader.text();
    if (!reader.isEndElement()) continue;
    const QStringView ns = reader.namespaceUri();
    const QStringView name = reader.name();
    if (ns == QLatin1String("http://schemas.xmlsoap.org/ws/2004/08/addressing")) {
      if (name == QLatin1String("RelatesTo")) match.relates_to = text;
      if (name == QLatin1String("Address")) match.address = text;
    } else if (ns == QLatin1String("http://schemas.xmlsoap.org/ws/2005/04/discovery")) {
      if (name == QLatin1String("Types")) match.types = text;
      if (name == QLatin1String("Scopes")) match.scopes = text;
      if (name == QLatin1String("XAddrs")) match.xaddrs = text;
    }
  }
  // Does not end the function, so the caller still gets the fields read before the error.
  EXPECT_FALSE(reader.hasError()) << datagram.constData();
  return match;
}

// Probes the group on loopback at `port`; the matches that came back (from
// this camera only: the port is its own).
QList<QByteArray> probe_group(int port, const QByteArray& datagram, int wait_ms) {
  QUdpSocket socket;
  // Binding comes first: the multicast interface can only be set on a bound socket, and the
  // answers come back to the port chosen here.
  EXPECT_TRUE(socket.bind(QHostAddress::LocalHost, 0));
  // Without this the system would pick the interface for multicast itself, and the probe might
  // leave by a real network card. The name is the loopback interface's on Linux.
  socket.setMulticastInterface(QNetworkInterface::interfaceFromName("lo"));
  EXPECT_EQ(socket.writeDatagram(datagram, QHostAddress("239.255.255.250"), quint16(port)),
            datagram.size())
      << socket.errorString().toStdString();
  QList<QByteArray> answers;
  // Silence is waited out in full, while an answer cuts the time left to 300 ms. With wait_ms at
  // 2000 and an answer after 20 ms, the call returns after about 320 ms. The cut happens once,
  // since the time left cannot be above 300 ms afterwards.
  QDeadlineTimer deadline(wait_ms);
  while (!deadline.hasExpired()) {
    if (!socket.waitForReadyRead(int(deadline.remainingTime()))) break;
    while (socket.hasPendingDatagrams()) {
      // A datagram is read whole or its rest is lost, so the buffer is sized for the one that is
      // next in line.
      QByteArray answer(int(socket.pendingDatagramSize()), '\0');
      socket.readDatagram(answer.data(), answer.size());
      answers << answer;
    }
    // A second answer to one probe would come right after the first.
    if (deadline.remainingTime() > 300) deadline.setRemainingTime(300);
  }
  return answers;
}

// Lets the kernel choose a free port. The socket closes on return, which releases the number for
// the camera to bind.
int free_udp_port() {
  QUdpSocket socket;
  socket.bind(QHostAddress::Any, 0);
  return socket.localPort();
}

// The camera listens on a discovery port of its own, so the answers counted in these tests cannot
// come from cameras that other tests are running on the usual one.
class CameraProbeTest : public ::testing::TestWithParam<ProbeCase> {
public:
  static void SetUpTestSuite() {
    // Must come before the camera is started, since the port is one of its options.
    port_ = free_udp_port();
    camera_ = new CameraProcess(
        PASSWORD, {"--discovery-port", QString::number(port_), "--name", "Gate camera"});
  }
  static void TearDownTestSuite() {
    delete camera_;
    camera_ = nullptr;
  }

protected:
  static CameraProcess* camera_;
  static int port_;
};

CameraProcess* CameraProbeTest::camera_ = nullptr;
int CameraProbeTest::port_ = 0;

TEST_P(CameraProbeTest, AnswersProbesForVideoTransmittersOnly) {
  ASSERT_TRUE(camera_->ok()) << camera_->log().toStdString();
  const ProbeCase& c = GetParam();
  // A new ID for each probe, so a RelatesTo equal to it can only belong to this probe.
  const QString id = "urn:uuid:" + QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QByteArray datagram = c.datagram.isEmpty() ? probe_datagram(id, c.types) : c.datagram;
  // An answer comes at once; a silence is given a little longer than that.
  const QList<QByteArray> answers = probe_group(port_, datagram, c.answered ? 2000 : 400);
  if (!c.answered) {
    EXPECT_TRUE(answers.isEmpty()) << answers.value(0).constData();
    return;
  }
  // Exactly one: none means the probe was missed, two that it was answered twice. It has to be an
  // ASSERT because the next line reads the first element.
  ASSERT_EQ(answers.size(), 1);
  const ProbeMatch match = read_match(answers[0]);
  EXPECT_EQ(match.relates_to, id);
  EXPECT_EQ(match.xaddrs, camera_->device_service());
  EXPECT_TRUE(match.address.startsWith("urn:uuid:")) << match.address.toStdString();
  EXPECT_EQ(match.types, "dn:NetworkVideoTransmitter");
  // The prefix in Types is plain text to an XML parser, so read_match() cannot tell what it stands
  // for. The raw datagram is searched for the declaration that gives it its meaning.
  EXPECT_TRUE(answers[0].contains(QByteArray("xmlns:dn=\"") + NETWORK_NS + "\""));
  // The space in the camera's name has to arrive as %20, because spaces separate the scopes. Left
  // as it is, the split would give one entry ending in "Gate" and another that is just "camera".
  EXPECT_TRUE(match.scopes.split(' ').contains("onvif://www.onvif.org/name/Gate%20camera"))
      << match.scopes.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Probes, CameraProbeTest, ::testing::ValuesIn(PROBE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// As a TEST_F this runs in a suite apart from the parameterized probes, with a camera started for
// it, and it must not call GetParam(). Both probes go to the same process under different message
// IDs, so a reference derived from the probe would differ between them.
TEST_F(CameraProbeTest, KeepsItsEndpointReferenceAcrossProbes) {
  ASSERT_TRUE(camera_->ok());
  QStringList addresses;
  for (int i = 0; i < 2; ++i) {
    const auto answers = probe_group(
        port_, probe_datagram("urn:uuid:" + QUuid::createUuid().toString(QUuid::WithoutBraces), ""),
        2000);
    ASSERT_EQ(answers.size(), 1);
    addresses << read_match(answers[0]).address;
  }
  EXPECT_EQ(addresses[0], addresses[1]);
}

// ---------------------------------------------------------------- devsim asking cameras

// A port bound but not listening: connecting to it is refused at once, and
// while it is held no other program can take it.
class ClosedPort {
public:
  // Port 0 lets the kernel choose, and getsockname() then tells which number it took. The socket
  // is left without a listen() call, which makes the kernel refuse connections to it.
  ClosedPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Passed in as the room available and overwritten with the length of the address returned.
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~ClosedPort() { ::close(fd_); }
  // A copy would close the same descriptor a second time.
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  int port() const { return port_; }

protected:
  int fd() const { return fd_; }

private:
  int fd_ = -1;
  int port_ = 0;
};

// A listening socket that never reads or answers: a camera that hangs.
class SilentServer : public ClosedPort {
public:
  // The base constructor has already bound the socket. From here on the kernel completes
  // connections into the backlog without any accept(), so a client connects, sends its request and
  // then waits for an answer that never comes.
  SilentServer() { ::listen(fd(), 16); }
};

// A web server where a camera was expected.
class GarbageServer {
public:
  GarbageServer() {
    server_.Post(".*", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><body>Router login</body></html>", "text/html");
    });
    // Binding happens here and only the serving in the thread, so the port is known before the
    // constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the thread listens would be lost and join() would wait
    // for ever, so the server is running before this returns.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~GarbageServer() {
    // Ends listen_after_bind() in the thread; without it the join() below would never return.
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }

private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

class CameraListingTest : public DevsimTest {
public:
  // Hides the base class's function of the same name, so the device has to be started by an
  // explicit call. The tear-down goes in reverse order: first the camera, then the device.
  static void SetUpTestSuite() {
    DevsimTest::SetUpTestSuite();
    // A camera's answers take tens of milliseconds; the listing must not
    // wait for 36 of them one after the other.
    camera_ = new CameraProcess(PASSWORD, {"--answer-delay-ms", "30", "--name", "Listing camera"});
  }
  static void TearDownTestSuite() {
    delete camera_;
    camera_ = nullptr;
    DevsimTest::TearDownTestSuite();
  }

protected:
  // Asks the device for a camera's streams through the oper API. The camera's address is part of
  // the path, and the credentials travel as query parameters that httplib encodes.
  static httplib::Result list(const QString& address, const QString& user,
                              const QString& password) {
    const httplib::Params params{{"user", user.toStdString()}, {"passwd", password.toStdString()}};
    return client("oper").Get(("/api/cams/" + address).toStdString(), params, {});
  }

  static CameraProcess* camera_;
};

CameraProcess* CameraListingTest::camera_ = nullptr;

TEST_F(CameraListingTest, ListsEveryProfileCastAndProtocolOfTheCamera) {
  ASSERT_TRUE(camera_->ok()) << camera_->log().toStdString();
  const auto result = list(camera_->address(), "admin", PASSWORD);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 200) << result->body;
  const QJsonObject document = json(result).object();
  EXPECT_EQ(document["_status"].toString(), "OK");
  const QJsonArray streams = document["_items"].toArray();
  // ONVIF knows two casts and four transport protocols, so 4 profiles give 4 x 2 x 4 = 32 entries.
  ASSERT_EQ(streams.size(), 32);
  QSet<QString> seen;
  for (const QJsonValue& value : streams) {
    const QJsonObject stream = value.toObject();
    const QString profile = stream["profile"].toString();
    const QString cast = stream["cast"].toString();
    seen << profile + " " + cast + " " + stream["protocol"].toString();
    // For Profile_3 over multicast, section() yields "3", the channel becomes "301" and the
    // address ends in "301?transportmode=multicast".
    const QString expected = QString("rtsp://127.0.0.1:8554/Streaming/Channels/%1?transportmode=%2")
                                 .arg(profile.section('_', 1) + "01")
                                 .arg(cast == "RTP-Multicast" ? "multicast" : "unicast");
    EXPECT_EQ(stream["URI"].toString(), expected) << profile.toStdString();
    EXPECT_EQ(stream["Manufacturer"].toString(), "Corvexa Test Cameras");
    EXPECT_FALSE(stream["Model"].toString().isEmpty());
    EXPECT_TRUE(stream["Serial Number"].toString().startsWith("CVXCAM-"));
  }
  // A set drops duplicates, so together with the array's size of 32 this shows that no combination
  // is repeated.
  EXPECT_EQ(seen.size(), 32) << "each profile, cast and protocol once";
  // One call for each stream, none repeated or left out. The log goes back to the camera's start,
  // so the count only holds while no earlier test in this suite makes this camera answer
  // GetStreamUri.
  EXPECT_EQ(camera_->log().count("GetStreamUri Profile_"), 32);
}

struct RefusalCase {
  const char* name;
  // Selects the peer whose address is asked for; the test starts the other kinds as well.
  const char* camera;  // "camera", "closed", "garbage" or "silent"
  const char* user;
  const char* password;
  int status;
  const char* message;
};

// The status tells who failed: 401 when the camera turns the credentials down, 502 when nothing or
// something other than a camera is at the address, and 504 when the peer accepts the connection
// but stays silent. The wrong password is the right one cut off before its slash.
const RefusalCase REFUSAL_CASES[] = {
    {"wrong_password", "camera", "admin", "Cam@1:pass", 401, "Wrong username or password"},
    {"wrong_user", "camera", "root", PASSWORD, 401, "Wrong username or password"},
    {"no_credentials", "camera", "", "", 401, "Wrong username or password"},
    {"nothing_listening", "closed", "admin", PASSWORD, 502, "cannot be reached"},
    {"not_a_camera", "garbage", "admin", PASSWORD, 502, "no SOAP envelope"},
    {"camera_that_hangs", "silent", "admin", PASSWORD, 504, "did not answer"},
};

// Adds the parameter to a fixture that has none. The inherited set-up runs again for this suite,
// with a device and a camera of its own.
class CameraRefusalTest : public CameraListingTest,
                          public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CameraRefusalTest, AnswersTheRefusalTheConsoleShows) {
  const RefusalCase& c = GetParam();
  GarbageServer garbage;
  SilentServer silent;
  const QString camera = QString(c.camera);
  // Held for the whole test, so no other program can start listening on it.
  const ClosedPort closed;
  const int closed_port = closed.port();
  // Any name other than the three tested here falls through to the closed port.
  const QString address = camera == "camera"    ? camera_->address()
                          : camera == "garbage" ? QString("127.0.0.1:%1").arg(garbage.port())
                          : camera == "silent"  ? QString("127.0.0.1:%1").arg(silent.port())
                                                : QString("127.0.0.1:%1").arg(closed_port);
  // The client stops reading after 10 seconds, so the device has to give up on the silent camera
  // sooner than that for its 504 to arrive.
  const auto result = list(address, c.user, c.password);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, c.status) << result->body;
  const QJsonObject document = json(result).object();
  EXPECT_EQ(document["_status"].toString(), "ERR") << result->body;
  EXPECT_TRUE(document["message"].toString().contains(c.message)) << result->body;
  // When the failure lies in reaching the peer, the message must say which address was tried. For
  // refused credentials the table's text is enough.
  if (camera != "camera") {
    EXPECT_TRUE(document["message"].toString().contains(address)) << "names the camera";
  }
}

INSTANTIATE_TEST_SUITE_P(Refusals, CameraRefusalTest, ::testing::ValuesIn(REFUSAL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The suite's camera is started without a discovery port option, so the device has to find it on
// the default one.
TEST_F(CameraListingTest, DiscoveryListsTheCameraOnTheDevicesNetwork) {
  ASSERT_TRUE(camera_->ok());
  const auto result = client("admin").Get("/api/onvif_discovery/discovery");
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 200) << result->body;
  const QJsonObject document = json(result).object();
  EXPECT_EQ(document["_status"].toString(), "OK");
  const QJsonArray found = document["_items"].toArray();
  // Other tests' cameras on this loopback may answer too.
  EXPECT_TRUE(found.contains(camera_->device_service())) << result->body;
  // Converted to a variant list because that one can count the elements equal to a value.
  EXPECT_EQ(found.toVariantList().count(camera_->device_service()), 1) << "each camera once";
}

}  // namespace
