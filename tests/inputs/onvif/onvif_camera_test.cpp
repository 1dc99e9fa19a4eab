// The ONVIF client against a fake camera on loopback that checks every
// token against its own password and clock: the whole listing, refused and
// accepted credentials, each kind of failure, a skipped stream, a camera
// whose clock is off, and the address forms a user may type.

#include "inputs/onvif/onvif_camera.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonObject>
#include <future>

#include "inputs/onvif/fake_camera.h"
#include "support/free_port.h"
#include "support/log_capture.h"

namespace corvexa::inputs::onvif {
namespace {

using namespace std::chrono_literals;
using test::FakeCamera;
using Answer = FakeCamera::Answer;

const QString USER = QStringLiteral("operator");
const QString PASSWORD = QStringLiteral("s3cret-Pass");
// Together with the protocols below this makes 2 x 4 = 8 streams for each profile, the factor
// behind the stream counts in these tests. The order of both lists is also the order in which
// streams are expected.
const QStringList CASTS{"RTP-Unicast", "RTP-Multicast"};
const QStringList PROTOCOLS{"TCP", "UDP", "RTSP", "HTTP"};

// Short enough that a time-out test takes a few seconds, long enough for a
// loaded machine to answer everything else.
CameraOptions quick_options(int concurrency = 1) {
  CameraOptions options;
  options.timeouts = http::Timeouts{1000ms, 1500ms};
  options.concurrency = concurrency;
  return options;
}

// What the fake camera lists for these profiles, in the promised order.
QList<CameraStream> expected_streams(const QStringList& profiles) {
  QList<CameraStream> streams;
  for (const QString& profile : profiles) {
    for (const QString& cast : CASTS) {
      for (const QString& protocol : PROTOCOLS) {
        streams.append(
            {profile, cast, protocol,
             QStringLiteral("rtsp://127.0.0.1:554/%1/%2/%3").arg(profile, cast, protocol)});
      }
    }
  }
  return streams;
}

// Flattens each stream into one line, so a single EXPECT_EQ compares all four fields and the order
// of the whole list.
QStringList texts(const QList<CameraStream>& streams) {
  QStringList lines;
  for (const CameraStream& s : streams) {
    lines.append(QStringList{s.profile, s.cast, s.protocol, s.uri}.join(u' '));
  }
  return lines;
}

std::string refusals_of(const FakeCamera& camera) {
  return camera.refusals().join(QStringLiteral("; ")).toStdString();
}

// The parameter is the concurrency given to the client, so the same listing is checked with serial
// and with parallel requests.
class CameraListingTest : public ::testing::TestWithParam<int> {};

TEST_P(CameraListingTest, ListsEveryProfileCastAndProtocolInOrder) {
  // Four profiles at eight streams each give the 32 entries expected below, enough to keep eight
  // requests busy at once.
  const QStringList profiles{"main", "sub", "third", "fourth"};
  FakeCamera fake(USER, PASSWORD);
  fake.set_profiles(profiles);
  // A camera that answers needs no short time-outs: eight requests at once on
  // a loaded two-core machine once waited past a second for a connection.
  CameraOptions options = quick_options(GetParam());
  options.timeouts = http::Timeouts{10000ms, 10000ms};
  Camera camera(fake.address(), options);

  // From a plain thread without an event loop, as the setup assistant calls it.
  const auto streams =
      std::async(std::launch::async, [&] { return camera.get_streams(USER, PASSWORD); }).get();

  // Stops the test on an empty result, because the following lines dereference it. The fake's
  // refusals are added to the message since the client's error alone doesn't say why a token was
  // turned down.
  ASSERT_TRUE(streams) << camera.error().toStdString() << " / " << refusals_of(fake);
  EXPECT_EQ(camera.failure(), CameraFailure::none);
  EXPECT_TRUE(camera.error().isEmpty());
  // An ampersand and an opening angle bracket can't stand raw in XML text, so these two values
  // come out right only if the client decodes the escapes in the answer.
  EXPECT_EQ(streams->manufacturer, QStringLiteral("Fabrikam & Sons"));
  EXPECT_EQ(streams->model, QStringLiteral("FC-<4>"));
  EXPECT_EQ(streams->serial_number, QStringLiteral("SN-0042"));
  ASSERT_EQ(streams->streams.size(), 32);
  EXPECT_EQ(texts(streams->streams), texts(expected_streams(profiles)));

  // The JSON form has one flat record per stream, and the camera's own details are repeated in it.
  // Checking the last record also confirms that the order survives the conversion. The keys are
  // matched exactly, including the capitals in "URI" and the space in "Serial Number".
  const QJsonArray records = streams->to_json();
  ASSERT_EQ(records.size(), 32);
  const QJsonObject last = records.last().toObject();
  EXPECT_EQ(last.value("profile").toString(), QStringLiteral("fourth"));
  EXPECT_EQ(last.value("cast").toString(), QStringLiteral("RTP-Multicast"));
  EXPECT_EQ(last.value("protocol").toString(), QStringLiteral("HTTP"));
  EXPECT_EQ(last.value("URI").toString(),
            QStringLiteral("rtsp://127.0.0.1:554/fourth/RTP-Multicast/HTTP"));
  EXPECT_EQ(last.value("Manufacturer").toString(), QStringLiteral("Fabrikam & Sons"));
  EXPECT_EQ(last.value("Model").toString(), QStringLiteral("FC-<4>"));
  EXPECT_EQ(last.value("Serial Number").toString(), QStringLiteral("SN-0042"));

  // A width of 1 must never overlap two GetStreamUri calls. A larger width must overlap at least
  // two, which shows that the option has an effect, and must stay within its limit.
  if (GetParam() == 1) {
    EXPECT_EQ(fake.max_streams_in_flight(), 1);
  } else {
    EXPECT_GT(fake.max_streams_in_flight(), 1);
    EXPECT_LE(fake.max_streams_in_flight(), GetParam());
  }
}

INSTANTIATE_TEST_SUITE_P(Concurrency, CameraListingTest, ::testing::Values(1, 8),
                         [](const auto& info) { return "width_" + std::to_string(info.param); });

// The camera_ pair is what the fake accepts and the given_ pair is what the client is told to use.
// Keeping them apart lets a row differ in the user, the password or neither.
struct CredentialCase {
  const char* name;
  QString camera_user, camera_password;
  QString given_user, given_password;
  bool accepted;
};

// GoogleTest prints a parameter through this operator, so a failing row shows its name instead of
// a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& out, const CredentialCase& row) { return out << row.name; }

class CameraCredentialTest : public ::testing::TestWithParam<CredentialCase> {};

TEST_P(CameraCredentialTest, AcceptsOnlyTheCameraOwnCredentials) {
  const CredentialCase& row = GetParam();
  FakeCamera fake(row.camera_user, row.camera_password);
  Camera camera(fake.address(), quick_options());
  // Installed before get_streams() and with debug output switched on, so that the check for the
  // password covers the client's most detailed log lines too.
  test::LogCapture log(QStringLiteral("app.inputs.onvif.debug=true"));

  const auto streams = camera.get_streams(row.given_user, row.given_password);

  const QString logged = log.messages().join(u'\n');
  // An empty log would make the next check pass without proving anything, so some output is
  // required first.
  EXPECT_FALSE(logged.isEmpty());
  EXPECT_FALSE(logged.contains(row.given_password)) << logged.toStdString();

  if (row.accepted) {
    ASSERT_TRUE(streams) << camera.error().toStdString() << " / " << refusals_of(fake);
    // No profiles were set here, so this count rests on the fake's default list, which has to come
    // to four profiles.
    EXPECT_EQ(streams->streams.size(), 32);
    return;
  }
  EXPECT_FALSE(streams);
  EXPECT_EQ(camera.failure(), CameraFailure::not_authorized);
  // The whole message is compared, so a refusal has to name the camera by host and port and carry
  // nothing beyond the fixed reason.
  EXPECT_EQ(camera.error(),
            QStringLiteral("Camera 127.0.0.1:%1: wrong user name or password").arg(fake.port()));
  EXPECT_FALSE(camera.error().contains(row.given_password));
}

// The wrong password differs from the right one only in the case of one letter, so a comparison
// that ignores case would fail that row. The special characters must be escaped in the request and
// still reach the digest unescaped. The non-ASCII row has characters of two and three UTF-8 bytes,
// so both sides must agree on the encoding that is hashed.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraCredentialTest,
    ::testing::Values(CredentialCase{"right", USER, PASSWORD, USER, PASSWORD, true},
                      CredentialCase{"wrong_password", USER, PASSWORD, USER, "s3cret-pass", false},
                      CredentialCase{"wrong_user", USER, PASSWORD, "admin", PASSWORD, false},
                      CredentialCase{"xml_special_characters", "a\"b'c<d&e>", "<&>\"'",
                                     "a\"b'c<d&e>", "<&>\"'", true},
                      // The digest is over the raw password, not its escaped form.
                      CredentialCase{"escaped_form_is_not_the_password", USER, "<&>\"'", USER,
                                     "&lt;&amp;&gt;&quot;&apos;", false},
                      CredentialCase{"non_ascii", QString::fromUtf8("bedien\xc3\xbc"),
                                     QString::fromUtf8("p\xc3\xa4sswort\xe2\x82\xac"),
                                     QString::fromUtf8("bedien\xc3\xbc"),
                                     QString::fromUtf8("p\xc3\xa4sswort\xe2\x82\xac"), true}),
    [](const auto& info) { return std::string(info.param.name); });

// One operation gets the given answer while the others stay normal, so the expected failure can be
// traced to that call. The error_part text must occur somewhere in the client's error, not make up
// all of it.
struct FailureCase {
  const char* name;
  const char* operation;
  Answer answer;
  CameraFailure failure;
  const char* error_part;  // beside the camera's name
};

std::ostream& operator<<(std::ostream& out, const FailureCase& row) { return out << row.name; }

class CameraFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CameraFailureTest, GivesNothingAndSaysWhy) {
  const FailureCase& row = GetParam();
  FakeCamera fake(USER, PASSWORD);
  // Has to be set before get_streams(), which makes its calls in one go and leaves no chance to
  // change an answer in between.
  fake.set_answer(row.operation, row.answer);
  const CameraOptions options = quick_options();
  Camera camera(fake.address(), options);

  QElapsedTimer elapsed;
  elapsed.start();
  const auto streams = camera.get_streams(USER, PASSWORD);

  EXPECT_FALSE(streams);
  // Compared as integers so that a mismatch prints two readable numbers.
  EXPECT_EQ(int(camera.failure()), int(row.failure)) << camera.error().toStdString();
  const QString error = camera.error();
  EXPECT_TRUE(error.startsWith(QStringLiteral("Camera 127.0.0.1:%1").arg(fake.port())))
      << error.toStdString();
  EXPECT_TRUE(error.contains(QString::fromUtf8(row.error_part))) << error.toStdString();
  EXPECT_FALSE(error.contains(PASSWORD));
  // A silent camera is given up on after one read time-out (the HTTP layer
  // looks about once a second), never waited for.
  EXPECT_LT(elapsed.elapsed(), (options.timeouts.read + 3s).count());
}

// The expected text depends on the kind of failure. Garbage and silence must name the call that
// was made, a wrong element must name what arrived instead, and a fault must pass on the camera's
// reason. The refusal row rejects GetProfiles alone, so it shows that a refusal is recognised even
// after earlier calls went through. Silence is tried at three different calls because each of them
// has to respect the time-out.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraFailureTest,
    ::testing::Values(FailureCase{"device_information_not_xml", "GetDeviceInformation",
                                  Answer::NOT_XML, CameraFailure::malformed,
                                  "GetDeviceInformation"},
                      FailureCase{"capabilities_wrong_answer", "GetCapabilities",
                                  Answer::WRONG_ELEMENT, CameraFailure::malformed,
                                  "GetHostnameResponse"},
                      FailureCase{"profiles_fault", "GetProfiles", Answer::FAULT,
                                  CameraFailure::fault, FakeCamera::BUSY_REASON},
                      FailureCase{"profiles_refused", "GetProfiles", Answer::NOT_AUTHORIZED,
                                  CameraFailure::not_authorized, "wrong user name or password"},
                      FailureCase{"device_information_silent", "GetDeviceInformation",
                                  Answer::SILENT, CameraFailure::timeout, "GetDeviceInformation"},
                      FailureCase{"clock_silent", "GetSystemDateAndTime", Answer::SILENT,
                                  CameraFailure::timeout, "GetSystemDateAndTime"},
                      FailureCase{"profiles_silent", "GetProfiles", Answer::SILENT,
                                  CameraFailure::timeout, "GetProfiles"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no listener the connection itself fails, so no answer is ever there to classify. The error
// must still begin with the camera's address, as it does for failures reported by a camera.
TEST(CameraTransportTest, NothingListeningIsATransportFailure) {
  const int port = test::free_port();
  ASSERT_GT(port, 0);
  Camera camera(QStringLiteral("127.0.0.1:%1").arg(port), quick_options());
  EXPECT_FALSE(camera.get_streams(USER, PASSWORD));
  EXPECT_EQ(camera.failure(), CameraFailure::transport);
  EXPECT_TRUE(camera.error().startsWith(QStringLiteral("Camera 127.0.0.1:%1").arg(port)))
      << camera.error().toStdString();
}

// A fault or garbage at GetStreamUri costs only that one stream, unlike the same answers at the
// calls in CameraFailureTest, which end the listing. Two profiles give 16 streams, and the two
// failing ones leave 14.
TEST(CameraStreamSkipTest, FailingStreamsAreLeftOutAndTheRestKept) {
  FakeCamera fake(USER, PASSWORD);
  fake.set_profiles({"main", "sub"});
  fake.set_stream_answer("main", "RTP-Multicast", "UDP", Answer::FAULT);
  fake.set_stream_answer("sub", "RTP-Unicast", "HTTP", Answer::NOT_XML);
  // Four requests at a time, so the gaps must not disturb the order of the remaining streams even
  // when answers can arrive out of turn.
  Camera camera(fake.address(), quick_options(4));

  const auto streams = camera.get_streams(USER, PASSWORD);

  ASSERT_TRUE(streams) << camera.error().toStdString();
  // Starts from the full list and removes the two failing streams, which keeps the expected order
  // without writing out 14 entries.
  QList<CameraStream> expected = expected_streams({"main", "sub"});
  expected.removeIf([](const CameraStream& s) {
    return (s.profile == "main" && s.cast == "RTP-Multicast" && s.protocol == "UDP") ||
           (s.profile == "sub" && s.cast == "RTP-Unicast" && s.protocol == "HTTP");
  });
  EXPECT_EQ(texts(streams->streams), texts(expected));
}

// The offset is how many seconds the fake's clock is ahead of the machine's, negative when it is
// behind. The date_answer value decides whether the client can learn that clock at all.
struct ClockCase {
  const char* name;
  qint64 camera_offset_s;
  Answer date_answer;
  bool accepted;
};

std::ostream& operator<<(std::ostream& out, const ClockCase& row) { return out << row.name; }

class CameraClockTest : public ::testing::TestWithParam<ClockCase> {};

// The fake judges a token's date by its own clock, so with an offset of an hour the client is
// accepted only if it asks for the camera's time first and dates its tokens by it.
TEST_P(CameraClockTest, TokensAreDatedByTheCameraClock) {
  const ClockCase& row = GetParam();
  FakeCamera fake(USER, PASSWORD);
  fake.set_clock_offset(row.camera_offset_s);
  fake.set_answer("GetSystemDateAndTime", row.date_answer);
  Camera camera(fake.address(), quick_options());

  const auto streams = camera.get_streams(USER, PASSWORD);

  EXPECT_EQ(bool(streams), row.accepted)
      << camera.error().toStdString() << " / " << refusals_of(fake);
  if (!row.accepted) {
    // The failed date call is not what gets reported. The client carries on with its own clock,
    // and the failure is the refusal of the token that follows.
    EXPECT_EQ(camera.failure(), CameraFailure::not_authorized);
  }
}

// The two offsets of 3600 seconds with a normal answer cover both signs, so a correction applied
// in the wrong direction would fail. With a fault instead, the same hour ahead is refused, which
// proves that the offset is larger than the fake tolerates and that the accepted rows pass because
// of the correction.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraClockTest,
    ::testing::Values(ClockCase{"same_clock", 0, Answer::NORMAL, true},
                      ClockCase{"hour_ahead", 3600, Answer::NORMAL, true},
                      ClockCase{"hour_behind", -3600, Answer::NORMAL, true},
                      // Without the camera's time only this computer's clock is left.
                      ClockCase{"unknown_clock_same_time", 0, Answer::FAULT, true},
                      ClockCase{"unknown_clock_hour_ahead", 3600, Answer::FAULT, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CameraAddressTest, TakesTheFormsAUserTypes) {
  FakeCamera fake(USER, PASSWORD);
  fake.set_profiles({"only"});
  const QString host_port = fake.address();
  // Covers a bare host and port, surrounding spaces, a scheme, a trailing slash and the full
  // service path. All must lead to the same camera, whose single profile gives eight streams.
  for (const QString& address :
       {host_port, " " + host_port + " ", "http://" + host_port, "http://" + host_port + "/",
        "http://" + host_port + "/onvif/device_service"}) {
    Camera camera(address, quick_options());
    const auto streams = camera.get_streams(USER, PASSWORD);
    ASSERT_TRUE(streams) << address.toStdString() << ": " << camera.error().toStdString();
    EXPECT_EQ(streams->streams.size(), 8) << address.toStdString();
  }
  // These are an empty text, a scheme without a host, a scheme other than http, and a host with a
  // space and a port that is not a number. Each must be turned down as an address, and the error
  // text tells this apart from a camera that can't be reached, since both count as transport
  // failures.
  for (const QString& address : {QString(), QStringLiteral("http://"),
                                 QStringLiteral("ftp://camera/"), QStringLiteral("a b:c")}) {
    Camera camera(address, quick_options());
    EXPECT_FALSE(camera.get_streams(USER, PASSWORD)) << address.toStdString();
    EXPECT_EQ(camera.failure(), CameraFailure::transport) << address.toStdString();
    EXPECT_TRUE(camera.error().contains("not a camera address")) << camera.error().toStdString();
  }
}

// When GetCapabilities names no media service, the client has to send GetProfiles and GetStreamUri
// to the device service's path, where the fake then serves them. All eight streams of the one
// profile must still arrive.
TEST(CameraAddressTest, AsksTheDeviceServiceWhenNoMediaServiceIsNamed) {
  FakeCamera fake(USER, PASSWORD);
  fake.set_media_service_named(false);
  fake.set_profiles({"only"});
  Camera camera(fake.address(), quick_options());
  const auto streams = camera.get_streams(USER, PASSWORD);
  ASSERT_TRUE(streams) << camera.error().toStdString();
  EXPECT_EQ(streams->streams.size(), 8);
}

}  // namespace
}  // namespace corvexa::inputs::onvif
