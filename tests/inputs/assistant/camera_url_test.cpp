// The assistant's URL text work: composition with placeholders and the
// devices' "//" form, credentials that survive a round trip through QUrl, and
// the ONVIF listings cut to what the panels show.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

#include "inputs/assistant/camera_url.h"

using namespace corvexa::inputs;

namespace {

struct CredentialCase {
  const char* name;
  const char* user;
  const char* password;
};

// Case names instead of byte dumps in the test listing.
void PrintTo(const CredentialCase& row, std::ostream* out) { *out << row.name; }

class AssistantCredentialRoundTrip : public ::testing::TestWithParam<CredentialCase> {};

TEST_P(AssistantCredentialRoundTrip, ComposedUrlsDecodeBackToTheCredentials) {
  const QString user = QString::fromUtf8(GetParam().user);
  const QString password = QString::fromUtf8(GetParam().password);
  const QStringList composed = {
      compose_camera_url({user, password, "10.0.0.5", "554", "Streaming/Channels/101"}),
      compose_stream_url(user, password, "10.0.0.5:554/stream1")};
  for (const QString& text : composed) {
    SCOPED_TRACE(text.toStdString());
    const QUrl url(text, QUrl::StrictMode);
    ASSERT_TRUE(url.isValid()) << url.errorString().toStdString();
    EXPECT_EQ(url.userName(QUrl::FullyDecoded), user);
    EXPECT_EQ(url.password(QUrl::FullyDecoded), password);
    EXPECT_EQ(url.host(), "10.0.0.5");
    EXPECT_EQ(url.port(), 554);
  }
  // What the manual panel reads back from a stored URL is what was typed.
  const CameraUrlParts parts = take_camera_url_apart(composed.first());
  EXPECT_EQ(parts.user, user);
  EXPECT_EQ(parts.password, password);
}

INSTANTIATE_TEST_SUITE_P(Credentials, AssistantCredentialRoundTrip,
                         ::testing::Values(CredentialCase{"plain", "op", "secret"},
                                           CredentialCase{"delimiters", "op", "p@ss:w/rd"},
                                           CredentialCase{"markup", "o&p", "<&>\"'"},
                                           CredentialCase{"percent_hash_query", "op", "100%#x?y=1"},
                                           CredentialCase{"blanks", "camera op", " two  words "},
                                           CredentialCase{"user_with_colon_and_at", "a:b@c", "pw"},
                                           CredentialCase{"non_ascii", "opérateur", "pässwört"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CompositionCase {
  const char* name;
  CameraUrlParts parts;
  const char* expected;
};

void PrintTo(const CompositionCase& row, std::ostream* out) { *out << row.name; }

class AssistantComposition : public ::testing::TestWithParam<CompositionCase> {};

TEST_P(AssistantComposition, GivesTheStreamUrl) {
  EXPECT_EQ(compose_camera_url(GetParam().parts), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Suffixes, AssistantComposition,
    ::testing::Values(
        CompositionCase{"relative_suffix",
                        {"op", "pw", "10.0.0.5", "554", "Streaming/Channels/101"},
                        "rtsp://op:pw@10.0.0.5:554/Streaming/Channels/101"},
        CompositionCase{"absolute_suffix_keeps_double_slash",
                        {"op", "pw", "10.0.0.5", "554", "/cam/realmonitor?channel=1&subtype=0"},
                        "rtsp://op:pw@10.0.0.5:554//cam/realmonitor?channel=1&subtype=0"},
        CompositionCase{"placeholders",
                        {"op", "pw", "cam.local", "8554", "/live?user=[USERNAME]&pass=[PASSWORD]"},
                        "rtsp://op:pw@cam.local:8554//live?user=op&pass=pw"},
        CompositionCase{"placeholder_password_encoded",
                        {"op", "a&b", "10.0.0.5", "554", "live?pass=[PASSWORD]"},
                        "rtsp://op:a%26b@10.0.0.5:554/live?pass=a%26b"},
        CompositionCase{
            "empty_suffix", {"op", "pw", "10.0.0.5", "554", ""}, "rtsp://op:pw@10.0.0.5:554/"},
        // QUrl rejects it; the operator sees what was composed and can mend it.
        CompositionCase{
            "no_host_kept_as_composed", {"op", "pw", "", "554", "s0"}, "rtsp://op:pw@:554/s0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AssistantCameraUrl, TakingApartGivesTheFieldsAndMinusOneWithoutPort) {
  const CameraUrlParts with_port =
      take_camera_url_apart("rtsp://op:pw@10.0.0.5:8554//cam/realmonitor?channel=1");
  EXPECT_EQ(with_port.user, "op");
  EXPECT_EQ(with_port.password, "pw");
  EXPECT_EQ(with_port.host, "10.0.0.5");
  EXPECT_EQ(with_port.port, "8554");
  EXPECT_EQ(with_port.suffix, "/cam/realmonitor?channel=1");
  CameraUrlParts moved = with_port;
  moved.host = "10.0.0.6";
  EXPECT_EQ(compose_camera_url(moved), "rtsp://op:pw@10.0.0.6:8554//cam/realmonitor?channel=1");

  const CameraUrlParts without_port = take_camera_url_apart("rtsp://cam.local/stream1");
  EXPECT_EQ(without_port.port, "-1");
  EXPECT_EQ(without_port.host, "cam.local");
  EXPECT_TRUE(without_port.user.isEmpty());

  const CameraUrlParts empty = take_camera_url_apart("");
  EXPECT_TRUE(empty.host.isEmpty() && empty.port.isEmpty() && empty.suffix.isEmpty());
}

TEST(AssistantCameraUrl, StreamUriIsCutBeforeTheQueryAndShownFromTheThirdSlash) {
  struct Row {
    const char* uri;
    const char* rest;
    const char* shown;
  };
  const Row rows[] = {
      {"rtsp://10.0.0.5:554/stream1?profile=2", "10.0.0.5:554/stream1", "/stream1?profile=2"},
      {"rtsp://10.0.0.5/onvif/media/profile1", "10.0.0.5/onvif/media/profile1",
       "/onvif/media/profile1"},
      {"rtsp://10.0.0.5:554/a?b=1?c=2", "10.0.0.5:554/a", "/a?b=1?c=2"},
      {"rtsp://10.0.0.5", "10.0.0.5", "rtsp://10.0.0.5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.uri);
    EXPECT_EQ(stream_rest(row.uri), row.rest);
    EXPECT_EQ(stream_display_path(row.uri), row.shown);
  }
  EXPECT_EQ(compose_stream_url("op", "pw", stream_rest("rtsp://10.0.0.5:554/stream1?profile=2")),
            "rtsp://op:pw@10.0.0.5:554/stream1");
}

TEST(AssistantCameraUrl, OnlyMulticastRtspStreamsAreListedInOrder) {
  auto stream = [](const char* cast, const char* protocol, const char* uri) {
    return QJsonObject{{"profile", "p"},      {"cast", cast},           {"protocol", protocol},
                       {"URI", uri},          {"Manufacturer", "Acme"}, {"Model", "X"},
                       {"Serial Number", "1"}};
  };
  const QJsonArray streams{
      stream("RTP-Unicast", "RTSP", "rtsp://10.0.0.5/unicast"),
      stream("RTP-Multicast", "UDP", "rtsp://10.0.0.5/first"),
      stream("RTP-Multicast", "HTTP", "http://10.0.0.5/over-http"),
      stream("RTP-Multicast", "RTSP", "rtsp://10.0.0.5/second"),
      QJsonObject{{"cast", "RTP-Multicast"}},
  };
  EXPECT_EQ(multicast_rtsp_uris(streams),
            (QStringList{"rtsp://10.0.0.5/first", "rtsp://10.0.0.5/second"}));
  EXPECT_TRUE(multicast_rtsp_uris({}).isEmpty());
}

TEST(AssistantCameraUrl, ServiceAddressGivesHostWithItsPort) {
  const std::pair<const char*, const char*> rows[] = {
      {"http://10.0.0.7/onvif/device_service", "10.0.0.7"},
      {"http://10.0.0.8:8080/onvif/device_service", "10.0.0.8:8080"},
      {"http://cam.local:80", "cam.local:80"},
  };
  for (const auto& [address, host] : rows)
    EXPECT_EQ(service_address_host(address), host) << address;
}

}  // namespace
