// The camera search against a fake responder on loopback: the group is set
// to 127.0.0.1 and the responder's port, so no multicast leaves the test.

#include "inputs/onvif/ws_discovery.h"

#include <gtest/gtest.h>

#include <future>

#include "inputs/onvif/fake_discovery_responder.h"
#include "inputs/onvif/onvif_error.h"
#include "support/log_capture.h"

namespace corvexa::inputs::onvif {
namespace {

using namespace std::chrono_literals;
using test::FakeDiscoveryResponder;
using Answer = FakeDiscoveryResponder::Answer;

// A ProbeMatches as a camera sends it, under prefixes other than ours.
Answer device(const QString& endpoint, const QString& xaddrs) {
  // Captured by value because the answer runs later, when a probe arrives and its message id is
  // known; the parameters of device are gone by then.
  return [endpoint, xaddrs](const QString& message_id) {
    // %1 is the endpoint and appears twice, %2 is the id of the probe being answered, and %3 is
    // the address list. The arg call with three arguments replaces them in one pass, so a percent
    // sign inside an address would not be taken for a placeholder.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
               "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
               "xmlns:wsdd=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
               "xmlns:tdn=\"http://www.onvif.org/ver10/network/wsdl\"><SOAP-ENV:Header>"
               "<wsa:MessageID>urn:uuid:%1-answer</wsa:MessageID>"
               "<wsa:RelatesTo>%2</wsa:RelatesTo>"
               "<wsa:To>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</wsa:To>"
               "<wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches"
               "</wsa:Action></SOAP-ENV:Header><SOAP-ENV:Body><wsdd:ProbeMatches>"
               "<wsdd:ProbeMatch><wsa:EndpointReference><wsa:Address>%1</wsa:Address>"
               "</wsa:EndpointReference><wsdd:Types>tdn:NetworkVideoTransmitter</wsdd:Types>"
               "<wsdd:Scopes>onvif://www.onvif.org/type/video_encoder</wsdd:Scopes>"
               "<wsdd:XAddrs>%3</wsdd:XAddrs><wsdd:MetadataVersion>1</wsdd:MetadataVersion>"
               "</wsdd:ProbeMatch></wsdd:ProbeMatches></SOAP-ENV:Body></SOAP-ENV:Envelope>")
        .arg(endpoint, message_id, xaddrs)
        .toUtf8();
  };
}

// Ignores the id of the real probe and passes a fixed one to device. The datagram is therefore
// complete and correct except for its RelatesTo, which leaves that as the only reason to ignore
// it.
Answer to_another_probe(const QString& endpoint, const QString& xaddrs) {
  return [inner = device(endpoint, xaddrs)](const QString&) {
    return inner(QStringLiteral("urn:uuid:00000000-0000-4000-8000-00000000abcd"));
  };
}

// Sends the same bytes whatever the probe was.
Answer garbage(const QByteArray& bytes) {
  return [bytes](const QString&) { return bytes; };
}

struct DiscoveryCase {
  const char* name;
  QList<Answer> answers;
  // The first address of each accepted camera, in the order the answers came.
  QStringList found;
  const char* logged;  // part of a log line about an ignored answer; empty: none expected
};

std::ostream& operator<<(std::ostream& out, const DiscoveryCase& row) { return out << row.name; }

class WsDiscoveryTest : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(WsDiscoveryTest, CollectsEachAnsweringCameraOnce) {
  const DiscoveryCase& row = GetParam();
  // Created before the search because its port goes into the options. Port 0 would mean that it
  // has no socket to answer from, so the test stops there.
  FakeDiscoveryResponder responder(row.answers);
  ASSERT_GT(responder.port(), 0);
  // Must exist before the search starts, as the lines about ignored answers are logged while it
  // runs. The rule switches on the info level of that category.
  test::LogCapture log(QStringLiteral("app.inputs.onvif.info=true"));

  DiscoveryOptions options;
  options.group = QHostAddress::LocalHost;
  options.port = responder.port();
  options.wait = 700ms;
  // From a plain thread without an event loop, as the setup assistant calls it.
  const QStringList found = std::async(std::launch::async, [&] {
                              return discover_network_video_transmitters(options);
                            }).get();

  EXPECT_EQ(responder.problems(), QStringList());
  // A search sends one probe, however many cameras answer, and also when none does.
  EXPECT_EQ(responder.probes_answered(), 1);
  // Compares the order and the number of entries too, so a repeated or sorted result fails.
  EXPECT_EQ(found, row.found);
  if (*row.logged) {
    EXPECT_TRUE(log.contains(QString::fromUtf8(row.logged)))
        << log.messages("app.inputs.onvif").join('\n').toStdString();
  }
}

const QString A = QStringLiteral("urn:uuid:aaaaaaaa-0000-4000-8000-000000000001");
const QString B = QStringLiteral("urn:uuid:bbbbbbbb-0000-4000-8000-000000000002");
const QString C = QStringLiteral("urn:uuid:cccccccc-0000-4000-8000-000000000003");

// In the first row B answers before A and is expected first, which rules out sorting by id or
// address. The malformed answer and the one to another probe each come before a valid one, so the
// search must go on after ignoring a datagram. With no answers the result is an empty list, not an
// error.
INSTANTIATE_TEST_SUITE_P(
    Cases, WsDiscoveryTest,
    ::testing::Values(DiscoveryCase{"two_cameras_in_answer_order",
                                    {device(B, "http://10.0.0.2/onvif/device_service"),
                                     device(A,
                                            "http://10.0.0.1:8080/onvif/device_service "
                                            "http://[fd00::1]:8080/onvif/device_service")},
                                    {"http://10.0.0.2/onvif/device_service",
                                     "http://10.0.0.1:8080/onvif/device_service"},
                                    ""},
                      DiscoveryCase{"repeated_answer_counted_once",
                                    {device(A, "http://10.0.0.1/onvif/device_service"),
                                     device(B, "http://10.0.0.2/onvif/device_service"),
                                     device(A, "http://10.0.0.1/onvif/device_service")},
                                    {"http://10.0.0.1/onvif/device_service",
                                     "http://10.0.0.2/onvif/device_service"},
                                    ""},
                      DiscoveryCase{"malformed_answer_ignored",
                                    {garbage("<SOAP-ENV:Envelope><unclosed"),
                                     device(A, "http://10.0.0.1/onvif/device_service")},
                                    {"http://10.0.0.1/onvif/device_service"},
                                    "Ignored an answer from 127.0.0.1"},
                      DiscoveryCase{"answer_to_another_probe_ignored",
                                    {to_another_probe(C, "http://10.0.0.3/onvif/device_service"),
                                     device(A, "http://10.0.0.1/onvif/device_service")},
                                    {"http://10.0.0.1/onvif/device_service"},
                                    "answers another message"},
                      DiscoveryCase{"nobody_answers", {}, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A failure to send has to be an exception, because an empty list already means that no camera
// answered.
TEST(WsDiscoveryErrorTest, AProbeThatCannotBeSentThrows) {
  DiscoveryOptions options;
  options.group = QHostAddress::LocalHost;
  options.port = 0;  // no datagram can go to port 0
  options.wait = 100ms;
  EXPECT_THROW(discover_network_video_transmitters(options), OnvifError);
}

}  // namespace
}  // namespace corvexa::inputs::onvif
