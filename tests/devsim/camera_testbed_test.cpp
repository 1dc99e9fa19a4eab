// A simulated IP camera on the test bed, found and read the two ways the
// console's camera assistant does it: from the console's own side (a
// WS-Discovery probe, ONVIF calls, the RTSP stream) and through a device's
// API, which asks the camera over the device's own network.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QUdpSocket>
#include <QUrl>
#include <QUuid>
#include <QXmlStreamReader>
#include <memory>

#include "support/device_testbed.h"
#include "support/program_run.h"

namespace {

using corvexa::test::DeviceTestbed;
using corvexa::test::ProgramRun;
using corvexa::test::run_program;
using corvexa::test::SimulatedCamera;
using corvexa::test::TestbedOptions;

// Checks one simulated camera from both sides and compares the answers with the SimulatedCamera
// record the test bed gives out. The direct path sends a multicast probe, posts signed SOAP
// requests and plays the RTSP stream; the device path runs curl inside the device and reads the
// JSON it returns. The fixture keeps one static test bed for the whole suite, so a test that
// changes the camera's state has to put it back before it ends.
constexpr int HTTP_TIMEOUT_MS = 10000;

// One test bed for the suite (one device, one camera): bringing it up is
// the slow part.
class CameraTestbedTest : public ::testing::Test {
public:
  // The result of bringing the bed up is not looked at here; SetUp asks ok() before each test, so
  // a bed that failed to start is reported with its own error text.
  static void SetUpTestSuite() {
    TestbedOptions options;
    options.cameras = 1;
    bed_ = new DeviceTestbed(1, options);
  }
  static void TearDownTestSuite() {
    delete bed_;
    bed_ = nullptr;
  }

protected:
  // A fatal failure here makes GoogleTest skip the test body. The tests can therefore use bed_ and
  // camera() without checking again that the one camera exists.
  void SetUp() override {
    ASSERT_TRUE(bed_->ok()) << bed_->error().toStdString();
    ASSERT_EQ(bed_->cameras().size(), 1);
  }
  static const SimulatedCamera& camera() { return bed_->camera(1); }

  // Static because GoogleTest creates a new fixture object for each test, while the bed has to
  // outlive them.
  static DeviceTestbed* bed_;
};

DeviceTestbed* CameraTestbedTest::bed_ = nullptr;

// ---------------------------------------------------------------- helpers

struct HttpAnswer {
  // Stays 0 when no HTTP answer arrived, for example after a timeout.
  int status = 0;
  QByteArray body;
};

// Blocks by running a local event loop until the reply is finished. That signal also comes after
// an error or a timeout, so the loop ends in those cases too. An HTTP error status is no obstacle
// to reading the body, which is how the tests get at the SOAP fault behind a 400.
HttpAnswer soap_post(const QString& url, const QByteArray& body) {
  QNetworkAccessManager manager;
  manager.setProxy(QNetworkProxy::NoProxy);
  QNetworkRequest request{QUrl(url)};
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/soap+xml; charset=utf-8");
  // Without this, a server that accepts the connection and stays silent would hold loop.exec()
  // forever.
  request.setTransferTimeout(HTTP_TIMEOUT_MS);
  QNetworkReply* reply = manager.post(request, body);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  HttpAnswer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                    reply->readAll()};
  reply->deleteLater();
  return answer;
}

// The texts of the elements of one namespace and local name, in order.
QStringList texts(const QByteArray& xml, const char* ns, const char* name) {
  // Elements are matched by namespace URI, not by prefix, so the sender may choose its own
  // prefixes. Malformed XML ends the loop and records a test failure, but the texts found up to
  // that point are still returned.
  QStringList found;
  QXmlStreamReader reader(xml);
  while (!reader.atEnd()) {
    reader.readNext();
    // Reading the text moves the reader to the element's end tag. A matching element nested inside
    // another match is therefore merged into the outer text instead of being listed separately.
    if (reader.isStartElement() && reader.namespaceUri() == QLatin1String(ns) &&
        reader.name() == QLatin1String(name))
      found << reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
  }
  EXPECT_FALSE(reader.hasError()) << xml.left(300).constData();
  return found;
}

constexpr auto SCHEMA_NS = "http://www.onvif.org/ver10/schema";
constexpr auto SOAP_NS = "http://www.w3.org/2003/05/soap-envelope";

QByteArray signed_envelope(const QString& user, const QString& password,
                           const QByteArray& operation) {
  // The nonce is hashed as 16 raw bytes but sent in Base64, and the receiver has to decode it
  // before it can compute the same digest.
  QByteArray nonce(16, '\0');
  for (char& byte : nonce) byte = static_cast<char>(QRandomGenerator::global()->generate());
  // The Z is literal text, so it is correct only because the time is taken in UTC. The same bytes
  // go into the hash and into the Created element; formatting the time twice could give two
  // different values.
  const QByteArray created =
      QDateTime::currentDateTimeUtc().toString("yyyy-MM-ddTHH:mm:ss.zzzZ").toUtf8();
  // The order nonce, created, password is fixed by the WS-Security username token profile. The
  // password enters the envelope only through this hash, so its special characters need no XML
  // escaping.
  const QByteArray digest =
      QCryptographicHash::hash(nonce + created + password.toUtf8(), QCryptographicHash::Sha1)
          .toBase64();
  // The operation is inserted as it stands and may use the prefixes trt and tt, which are declared
  // here on the envelope. The user name is not escaped either, so it must already be valid XML
  // text.
  return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/"
         "oasis-200401-wss-wssecurity-secext-1.0.xsd\" "
         "xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/"
         "oasis-200401-wss-wssecurity-utility-1.0.xsd\" "
         "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" "
         "xmlns:tt=\"http://www.onvif.org/ver10/schema\"><s:Header><wsse:Security>"
         "<wsse:UsernameToken><wsse:Username>" +
         user.toUtf8() +
         "</wsse:Username><wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
         "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">" +
         digest + "</wsse:Password><wsse:Nonce>" + nonce.toBase64() + "</wsse:Nonce><wsu:Created>" +
         created + "</wsu:Created></wsse:UsernameToken></wsse:Security></s:Header><s:Body>" +
         operation + "</s:Body></s:Envelope>";
}

QString media_service(const SimulatedCamera& camera) {
  return QString(camera.device_service).replace("device_service", "media_service");
}

// ---------------------------------------------------------------- from the console's side

TEST_F(CameraTestbedTest, ProbeFromTheConsoleSideFindsTheCamera) {
  // Binding to the bridge address makes that the source of the probe, so the camera's unicast
  // answer comes back to this socket. Port 0 lets the system choose a free port. The multicast
  // interface below can be set only once the socket is bound.
  QUdpSocket socket;
  ASSERT_TRUE(socket.bind(QHostAddress(bed_->bridge_address()), 0));
  socket.setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
  socket.setMulticastInterface(QNetworkInterface::interfaceFromName(bed_->bridge()));
  // The camera has to repeat this ID in RelatesTo. It stays the same for every resend, so a late
  // answer to an earlier probe still matches.
  const QString id = "urn:uuid:" + QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QByteArray probe =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
      "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
      "xmlns:wsd=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
      "xmlns:nvt=\"http://www.onvif.org/ver10/network/wsdl\">"
      "<soap:Header><wsa:MessageID>" +
      id.toUtf8() +
      "</wsa:MessageID><wsa:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery</wsa:To>"
      "<wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</wsa:Action>"
      "</soap:Header><soap:Body><wsd:Probe><wsd:Types>nvt:NetworkVideoTransmitter</wsd:Types>"
      "</wsd:Probe></soap:Body></soap:Envelope>";

  QStringList xaddrs;
  QDeadlineTimer deadline(10000);
  // Multicast is not reliable even on a bridge: ask again until answered.
  while (xaddrs.isEmpty() && !deadline.hasExpired()) {
    ASSERT_EQ(socket.writeDatagram(probe, QHostAddress("239.255.255.250"), 3702), probe.size())
        << socket.errorString().toStdString();
    // With a wait of up to one second per round, the ten-second deadline allows about ten probes.
    if (!socket.waitForReadyRead(1000)) continue;
    while (socket.hasPendingDatagrams()) {
      QByteArray datagram(int(socket.pendingDatagramSize()), '\0');
      QHostAddress sender;
      socket.readDatagram(datagram.data(), datagram.size(), &sender);
      EXPECT_EQ(sender.toString(), camera().ip) << "answered by the camera itself";
      EXPECT_EQ(texts(datagram, "http://schemas.xmlsoap.org/ws/2004/08/addressing", "RelatesTo"),
                QStringList{id});
      xaddrs += texts(datagram, "http://schemas.xmlsoap.org/ws/2005/04/discovery", "XAddrs");
    }
  }
  // If the deadline passed without an answer, the list is still empty and the test fails here.
  EXPECT_EQ(xaddrs, QStringList{camera().device_service});
  EXPECT_EQ(camera().device_service, "http://" + camera().ip + "/onvif/device_service");
}

TEST_F(CameraTestbedTest, OnvifCallsNeedTheRightDigest) {
  struct Row {
    const char* name;
    QString password;
    int status;
  };
  // A wrong password gives 400 rather than 401, because the refusal comes as a SOAP fault blaming
  // the sender.
  const Row rows[] = {{"right", camera().password, 200}, {"wrong", "Cam@1:pass", 400}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const HttpAnswer profiles =
        soap_post(media_service(camera()),
                  signed_envelope(camera().user, row.password, "<trt:GetProfiles/>"));
    EXPECT_EQ(profiles.status, row.status) << profiles.body.left(400).constData();
    // A fault carries two Value elements, the code and then its subcode, and texts() returns them
    // in document order. The prefixes env and ter are part of the compared text.
    if (row.status != 200) {
      EXPECT_EQ(texts(profiles.body, SOAP_NS, "Value"),
                (QStringList{"env:Sender", "ter:NotAuthorized"}));
      EXPECT_EQ(texts(profiles.body, SOAP_NS, "Text"), QStringList{"Sender not Authorized"});
      continue;
    }
    // Names without "Stream" are left out, so other Name elements in the reply do not disturb the
    // count. It comes out right only if each profile contributes exactly one such name.
    const QStringList names = texts(profiles.body, SCHEMA_NS, "Name");
    EXPECT_EQ(names.filter("Stream").size(), camera().profiles) << names.join(",").toStdString();

    // Each call gets a new envelope with its own nonce and time. Profile_2 leads to channel 201,
    // the profile number followed by 01, so the camera needs at least two profiles.
    const HttpAnswer uri = soap_post(
        media_service(camera()),
        signed_envelope(camera().user, row.password,
                        "<trt:GetStreamUri><trt:StreamSetup><tt:Stream>RTP-Unicast</tt:Stream>"
                        "<tt:Transport><tt:Protocol>RTSP</tt:Protocol></tt:Transport>"
                        "</trt:StreamSetup><trt:ProfileToken>Profile_2</trt:ProfileToken>"
                        "</trt:GetStreamUri>"));
    ASSERT_EQ(uri.status, 200) << uri.body.left(400).constData();
    EXPECT_EQ(texts(uri.body, SCHEMA_NS, "Uri"),
              QStringList{QString("rtsp://%1:554/Streaming/Channels/201?transportmode=unicast")
                              .arg(camera().ip)});
  }
}

TEST_F(CameraTestbedTest, StreamPlaysOnlyWithThePercentEncodedCredentials) {
  // Characters that have a meaning in a URL are replaced, for example "@" by "%40" and ":" by
  // "%3A". If the password had none, the first two rows below would hold the same URL with
  // opposite expectations, which the assertion rules out.
  const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(camera().password));
  ASSERT_NE(encoded, camera().password) << "the test bed's password needs encoding";
  const QString path =
      QString("%1:554/Streaming/Channels/101?transportmode=unicast").arg(camera().ip);
  struct Row {
    const char* name;
    QString url;
    bool plays;
  };
  // The three values are passed to one arg() call, which fills all markers in a single pass. With
  // chained calls, a "%3A" in the encoded password would be taken for the marker %3.
  const Row rows[] = {
      {"encoded", QString("rtsp://%1:%2@%3").arg(camera().user, encoded, path), true},
      {"as_typed", QString("rtsp://%1:%2@%3").arg(camera().user, camera().password, path), false},
      {"none", "rtsp://" + path, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // ffprobe counts its timeout in microseconds, so 5000000 is five seconds, well inside the
    // 30000 milliseconds allowed for the whole run. With these output options a playable stream
    // prints just its codec name.
    const ProgramRun probe =
        run_program("ffprobe",
                    {"-v", "error", "-rtsp_transport", "tcp", "-timeout", "5000000",
                     "-show_entries", "stream=codec_name", "-of", "csv=p=0", row.url},
                    30000);
    if (row.plays) {
      EXPECT_EQ(probe.exit_code, 0) << probe.err.toStdString();
      EXPECT_EQ(probe.out.trimmed(), "h264") << probe.err.toStdString();
    } else {
      EXPECT_NE(probe.exit_code, 0) << probe.out.toStdString();
      EXPECT_FALSE(probe.out.contains("h264"));
    }
  }
}

// ---------------------------------------------------------------- through the device

// The device's API on its own loopback, asked from inside its namespace.
HttpAnswer device_get(const DeviceTestbed& bed, int port, const QString& path,
                      const QStringList& fields = {}) {
  // curl writes the body to its output and then the status on a line of its own. -G turns the
  // fields into a query string, and -m gives up after 15 seconds.
  QStringList command{"curl", "-s", "-m", "15", "-o", "-", "-w", "\n%{http_code}", "-G"};
  // For a field of the form name=value, curl encodes the part after the first "=", so a password
  // with special characters arrives intact.
  for (const QString& field : fields) command << "--data-urlencode" << field;
  command << QString("http://127.0.0.1:%1%2").arg(port).arg(path);
  QString output;
  // curl is run without -f, so it exits with 0 for a 401 or 502 as well. A failure here means
  // there was no complete HTTP exchange.
  EXPECT_EQ(bed.exec(1, command, &output), 0) << output.toStdString();
  // Splitting at the last newline keeps newlines inside the body. For "{}\n200", last is 2, the
  // status is 200 and the body is "{}".
  const qsizetype last = output.lastIndexOf('\n');
  return {output.mid(last + 1).toInt(), output.left(last).toUtf8()};
}

TEST_F(CameraTestbedTest, DeviceFindsAndListsTheCamera) {
  const HttpAnswer found = device_get(*bed_, 3400, "/api/onvif_discovery/discovery");
  ASSERT_EQ(found.status, 200) << found.body.constData();
  const QJsonObject discovery = QJsonDocument::fromJson(found.body).object();
  EXPECT_EQ(discovery["_status"].toString(), "OK");
  // Comparing whole arrays also catches a camera listed twice or a stranger in the list.
  EXPECT_EQ(discovery["_items"].toArray(), QJsonArray{camera().device_service});

  const QString path = "/api/cams/" + camera().ip;
  const HttpAnswer listed =
      device_get(*bed_, 3300, path, {"user=" + camera().user, "passwd=" + camera().password});
  ASSERT_EQ(listed.status, 200) << listed.body.constData();
  const QJsonArray streams = QJsonDocument::fromJson(listed.body).object()["_items"].toArray();
  // With three profiles, for example, this expects 3 * 2 * 4 = 24 entries. The set below is used
  // only to look up addresses, so entries that share one do no harm.
  EXPECT_EQ(streams.size(), camera().profiles * 2 * 4) << "every profile, cast and protocol";
  QSet<QString> uris;
  for (const QJsonValue& stream : streams) uris << stream["URI"].toString();
  for (int profile = 1; profile <= camera().profiles; ++profile) {
    for (const char* mode : {"unicast", "multicast"}) {
      const QString uri = QString("rtsp://%1:554/Streaming/Channels/%2?transportmode=%3")
                              .arg(camera().ip, QString::number(profile) + "01", mode);
      EXPECT_TRUE(uris.contains(uri)) << uri.toStdString();
    }
  }

  // The camera itself answers 400 to a wrong password; the device's API reports it as 401 with a
  // plain message.
  const HttpAnswer refused =
      device_get(*bed_, 3300, path, {"user=" + camera().user, "passwd=Cam@1:pass"});
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(QJsonDocument::fromJson(refused.body).object()["message"].toString(),
            "Wrong username or password");
}

TEST_F(CameraTestbedTest, StoppedCameraIsMissingFromBothAnswers) {
  // Until camera-start below, the checks are EXPECT, not ASSERT: a fatal failure in between would
  // return early and leave the shared camera stopped for later tests.
  ASSERT_TRUE(bed_->fault(1, {"camera-stop"}));
  const HttpAnswer found = device_get(*bed_, 3400, "/api/onvif_discovery/discovery");
  EXPECT_EQ(found.status, 200);
  EXPECT_EQ(QJsonDocument::fromJson(found.body).object()["_items"].toArray(), QJsonArray{});
  const HttpAnswer listed = device_get(*bed_, 3300, "/api/cams/" + camera().ip,
                                       {"user=" + camera().user, "passwd=" + camera().password});
  // Discovery treats a silent network as an empty result with status 200, while asking for one
  // particular camera that cannot be reached is an error naming its address.
  EXPECT_EQ(listed.status, 502);
  EXPECT_TRUE(
      QJsonDocument::fromJson(listed.body).object()["message"].toString().contains(camera().ip))
      << listed.body.constData();

  // The listing is requested once, without retries, so camera-start has to return only when the
  // camera is ready to answer.
  ASSERT_TRUE(bed_->fault(1, {"camera-start"}));
  const HttpAnswer again = device_get(*bed_, 3300, "/api/cams/" + camera().ip,
                                      {"user=" + camera().user, "passwd=" + camera().password});
  EXPECT_EQ(again.status, 200) << again.body.constData();
}

}  // namespace
