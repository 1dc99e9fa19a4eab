// The XML side of the ONVIF client without sockets: the envelopes it writes,
// the token's digest, and how it reads answers, faults and probe matches
// whatever prefixes the camera chose.

#include <gtest/gtest.h>

#include <QDomDocument>

#include "http/http_request.h"
#include "inputs/onvif/onvif_messages.h"
#include "inputs/onvif/soap_call.h"
#include "inputs/onvif/soap_request.h"
#include "inputs/onvif/username_token.h"
#include "inputs/onvif/ws_discovery_messages.h"
#include "inputs/onvif/xml_element.h"

namespace corvexa::inputs::onvif {
namespace {

// Elements are looked up by these namespace URIs and a local name. The prefixes differ from test
// to test (e, x, d, m, Z), so a comparison by prefix would tie the tests to one camera's spelling.
const QString SOAP12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
const QString DEVICE = QStringLiteral("http://www.onvif.org/ver10/device/wsdl");
const QString MEDIA = QStringLiteral("http://www.onvif.org/ver10/media/wsdl");
const QString SCHEMA = QStringLiteral("http://www.onvif.org/ver10/schema");
const QString WSSE = QStringLiteral(
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd");
const QString WSU = QStringLiteral(
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd");

// Gives the first match in document order. With no match, item(0) is a null node and so is the
// returned element; its text() is then empty, and tests for absence ask isNull(). The document
// must have been parsed with namespace processing on, or elementsByTagNameNS finds nothing.
QDomElement element(QDomDocument document, const QString& ns, const QString& name) {
  return document.elementsByTagNameNS(ns, name).item(0).toElement();
}

// Takes a whole SOAP 1.2 envelope and gives the first element inside its Body, which is the form
// the read_ functions below expect. It returns nullopt when the XML does not parse or the Body is
// absent or has no child element, so callers assert the result before they dereference it.
std::optional<XmlElement> answer_element(const QByteArray& xml) {
  QString problem;
  auto root = XmlElement::parse(xml, &problem);
  EXPECT_TRUE(root) << problem.toStdString();
  if (!root) return std::nullopt;
  const XmlElement* body = root->child(SOAP12, QStringLiteral("Body"));
  if (!body || !body->first_child()) return std::nullopt;
  // The element is returned as a copy because body points into root, which is destroyed when this
  // function returns.
  return *body->first_child();
}

// --- the token ------------------------------------------------------------

TEST(UsernameTokenTest, DigestMatchesAPublishedExample) {
  // The worked example cameras' vendors publish for this digest.
  const QByteArray nonce = QByteArray::fromBase64("LKqI6G/AikKCQrN0zqZFlg==");
  // The nonce goes in as the 16 raw bytes behind its Base64 text, while the digest comes out as
  // Base64 text. Passing the nonce still encoded would give another digest.
  EXPECT_EQ(password_digest(nonce, QStringLiteral("2010-09-16T07:50:45Z"),
                            QStringLiteral("userpassword")),
            QByteArray("tuOSpGlFlIXsozq4HFNeeGeFLEI="));
}

TEST(UsernameTokenTest, CreatedIsWrittenInUtcAndEveryNonceIsNew) {
  // Half past midnight at UTC+2 is 22:30:05 of the day before in UTC. The conversion therefore has
  // to change the hour, the day and the month: 1 March becomes 28 February, as 2026 is no leap
  // year.
  const QDateTime local(QDate(2026, 3, 1), QTime(0, 30, 5), Qt::OffsetFromUTC, 2 * 3600);
  const UsernameToken first = make_username_token("u", "p", local);
  const UsernameToken second = make_username_token("u", "p", local);
  EXPECT_EQ(first.created, QStringLiteral("2026-02-28T22:30:05Z"));
  EXPECT_EQ(first.nonce.size(), 16);
  EXPECT_NE(first.nonce, second.nonce);
  // User, password and time are the same in both tokens, so only the nonce can make the digests
  // differ.
  EXPECT_NE(first.digest, second.digest);
}

TEST(SoapRequestTest, EnvelopeCarriesTheTokenAndEscapesWhatTheUserTyped) {
  // Holds all five characters with a special meaning in XML. The run "<&>" in the middle is what
  // the last check of this test searches for in the raw bytes.
  const QString user = QStringLiteral("op<&>\"'");
  const UsernameToken token =
      make_username_token(user, QStringLiteral("<&>\"'"), QDateTime::currentDateTimeUtc());
  const QByteArray xml = write_soap_request(
      get_stream_uri_body(QStringLiteral("a&b"), QStringLiteral("RTP-Unicast"), "UDP"), &token);

  QDomDocument document;
  // The second argument turns on namespace processing, which the lookups by URI need. Parsing is
  // itself a check: an unescaped "<" or "&" from the user name or the profile token would make the
  // XML malformed and end the test here.
  ASSERT_TRUE(document.setContent(xml, true)) << xml.toStdString();
  EXPECT_EQ(document.documentElement().namespaceURI(), SOAP12);
  EXPECT_EQ(element(document, WSSE, "Username").text(), user);
  // The token's digest is already Base64 text, so it is compared as it stands; the nonce below is
  // held as raw bytes and must be decoded first.
  EXPECT_EQ(element(document, WSSE, "Password").text().toLatin1(), token.digest);
  // Only the fragment at the end of the Type URI is compared, and the same goes for the nonce's
  // EncodingType below.
  EXPECT_TRUE(element(document, WSSE, "Password").attribute("Type").endsWith("#PasswordDigest"));
  EXPECT_EQ(QByteArray::fromBase64(element(document, WSSE, "Nonce").text().toLatin1()),
            token.nonce);
  EXPECT_TRUE(element(document, WSSE, "Nonce").attribute("EncodingType").endsWith("#Base64Binary"));
  EXPECT_EQ(element(document, WSU, "Created").text(), token.created);
  // The profile token belongs to the media namespace, but Stream and Protocol belong to the shared
  // ONVIF schema namespace. Writing all three in one namespace would make one of these lookups
  // come back empty.
  EXPECT_EQ(element(document, MEDIA, "ProfileToken").text(), QStringLiteral("a&b"));
  EXPECT_EQ(element(document, SCHEMA, "Stream").text(), QStringLiteral("RTP-Unicast"));
  EXPECT_EQ(element(document, SCHEMA, "Protocol").text(), QStringLiteral("UDP"));
  // What the user typed is escaped, never written raw.
  EXPECT_FALSE(xml.contains("<&>"));
}

// Leaving out the token argument must leave out the whole Header element, not write an empty one.
// The second lookup shows that the body was written, so the missing Header is not just the sign of
// an empty document.
TEST(SoapRequestTest, CallsBeforeTheLoginCarryNoHeader) {
  QDomDocument document;
  ASSERT_TRUE(document.setContent(write_soap_request(get_system_date_and_time_body()), true));
  EXPECT_TRUE(element(document, SOAP12, "Header").isNull());
  EXPECT_FALSE(element(document, DEVICE, "GetSystemDateAndTime").isNull());
}

// --- answers and faults ---------------------------------------------------

struct AnswerCase {
  // Also becomes the last part of the test's name, so it must be unique in the suite and use only
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  long status;
  QByteArray body;
  // With none, the test also checks which answer element was found; with other values it checks
  // only the failure and its detail.
  CameraFailure failure;
  const char* detail;  // part of the failure's detail
  // When true, the test replaces the status and sets the error text itself. The default lets the
  // other rows leave it out.
  bool body_limit_exceeded = false;
};

// GoogleTest prints a failing row through this operator. Without it the parameter would be shown
// as raw bytes.
std::ostream& operator<<(std::ostream& out, const AnswerCase& row) { return out << row.name; }

// Pastes the body in unescaped, so it must be well-formed XML. It may use the prefix e, which is
// bound on the Envelope; fault12 relies on that.
QByteArray soap12(const QByteArray& body, const QByteArray& declarations = {}) {
  return "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" " + declarations +
         "><e:Body>" + body + "</e:Body></e:Envelope>";
}

// Builds a SOAP 1.2 fault. The codes are given as XML: an e:Value, then optionally an e:Subcode
// that can hold another e:Subcode. The declarations go on the Fault element, so a prefix used in
// the text of a code is in scope there.
QByteArray fault12(const QByteArray& codes, const QByteArray& reason,
                   const QByteArray& declarations = {}) {
  return soap12("<e:Fault " + declarations + "><e:Code>" + codes + "</e:Code><e:Reason>" +
                "<e:Text xml:lang=\"en\">" + reason + "</e:Text></e:Reason></e:Fault>");
}

// Fault codes are qualified names written as text, so the q in "q:NotAuthorized" means something
// only through this binding. One row binds q to "urn:elsewhere" instead, and the same code then
// counts as an ordinary fault.
const QByteArray TER = "xmlns:q=\"http://www.onvif.org/ver10/error\"";

// An empty fixture that ties the suite's name to its row type.
class SoapAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

// A refusal of the login is recognised in several ways: by the code NotAuthorized in the ONVIF
// error namespace, even when nested two subcodes deep, by a reason such as "Sender not
// Authorized", or by status 401 without a fault. Other faults give their reason as the detail, or
// their innermost code, such as "Busy", when there is no reason.
TEST_P(SoapAnswerTest, ReadsTheAnswerOrItsFailure) {
  const AnswerCase& row = GetParam();
  http::Response response;
  response.status = row.status;
  response.body = row.body;
  // Models an answer cut off by the HTTP layer: there is no status, only an error text and the
  // flag. The limit in the text is 4 * 1024 * 1024 bytes. The row expects "larger" in the detail,
  // a word that stands in this error text.
  if (row.body_limit_exceeded) {
    response.status = 0;
    response.error = "POST http://camera failed: answer larger than the limit of 4194304 bytes";
    response.body_limit_exceeded = true;
  }
  // Each row is read as the answer to GetProfiles of the media service, so the only accepted
  // element is GetProfilesResponse in the media namespace.
  const SoapCallResult result = read_soap_call(response, MEDIA, QStringLiteral("GetProfiles"));
  // Cast to int so that a mismatch is printed as two numbers, with the detail beside them.
  EXPECT_EQ(int(result.failure), int(row.failure)) << result.detail.toStdString();
  EXPECT_TRUE(result.detail.contains(QString::fromUtf8(row.detail))) << result.detail.toStdString();
  if (row.failure == CameraFailure::none) {
    EXPECT_TRUE(result.answer.is(MEDIA, QStringLiteral("GetProfilesResponse")));
  }
}

// A fault outweighs the HTTP status: fault_with_status_200 is still a failure. Without a fault,
// 401 means not authorized and a 404 page is malformed with the status in its detail. An answer
// with status 200 must pass further steps in turn: it is XML, it is an envelope, its body is not
// empty, and the element has both the expected name and namespace. Each of the malformed rows
// stops at one of these. The lambda at the end takes the test's name from the row.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoapAnswerTest,
    ::testing::Values(
        AnswerCase{"expected_element_under_any_prefix", 200,
                   soap12("<x:GetProfilesResponse xmlns:x=\"http://www.onvif.org/ver10/media/wsdl\""
                          "/>"),
                   CameraFailure::none, ""},
        AnswerCase{"not_authorized_subcode_two_levels_down", 400,
                   fault12("<e:Value>e:Sender</e:Value><e:Subcode><e:Value>q:Other</e:Value>"
                           "<e:Subcode><e:Value>q:NotAuthorized</e:Value></e:Subcode>"
                           "</e:Subcode>",
                           "Denied", TER),
                   CameraFailure::not_authorized, "Denied"},
        AnswerCase{"not_authorized_prefix_bound_to_another_namespace", 400,
                   fault12("<e:Value>e:Sender</e:Value><e:Subcode><e:Value>q:NotAuthorized"
                           "</e:Value></e:Subcode>",
                           "Denied", "xmlns:q=\"urn:elsewhere\""),
                   CameraFailure::fault, "Denied"},
        AnswerCase{"not_authorized_by_reason_only", 500,
                   fault12("<e:Value>e:Sender</e:Value>", "Sender not Authorized"),
                   CameraFailure::not_authorized, "Sender not Authorized"},
        AnswerCase{"authentication_in_reason", 401,
                   fault12("<e:Value>e:Sender</e:Value>", "Authentication failed"),
                   CameraFailure::not_authorized, ""},
        AnswerCase{"other_fault_gives_its_reason", 500,
                   fault12("<e:Value>e:Receiver</e:Value><e:Subcode><e:Value>q:ActionNotSupported"
                           "</e:Value></e:Subcode>",
                           "Optional action not implemented", TER),
                   CameraFailure::fault, "Optional action not implemented"},
        AnswerCase{"fault_without_reason_names_its_code", 500,
                   fault12("<e:Value>e:Receiver</e:Value><e:Subcode><e:Value>q:Busy</e:Value>"
                           "</e:Subcode>",
                           "", TER),
                   CameraFailure::fault, "Busy"},
        AnswerCase{"fault_with_status_200", 200,
                   fault12("<e:Value>e:Receiver</e:Value>", "Out of resources"),
                   CameraFailure::fault, "Out of resources"},
        AnswerCase{"soap11_fault", 500,
                   "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                   "<s:Fault><faultcode>s:Server</faultcode><faultstring>Internal error"
                   "</faultstring></s:Fault></s:Body></s:Envelope>",
                   CameraFailure::fault, "Internal error"},
        AnswerCase{"status_401_without_fault", 401, "", CameraFailure::not_authorized, "401"},
        AnswerCase{"status_404_html", 404, "<html><body>Not here</body></html>",
                   CameraFailure::malformed, "404"},
        AnswerCase{"not_xml", 200, "<html><body>oops", CameraFailure::malformed, "XML"},
        AnswerCase{"not_an_envelope", 200, "<GetProfilesResponse/>", CameraFailure::malformed,
                   "envelope"},
        AnswerCase{"empty_body", 200, soap12(""), CameraFailure::malformed, "empty"},
        AnswerCase{"another_calls_answer", 200,
                   soap12("<d:GetDeviceInformationResponse "
                          "xmlns:d=\"http://www.onvif.org/ver10/device/wsdl\"/>"),
                   CameraFailure::malformed, "GetDeviceInformationResponse"},
        AnswerCase{"right_name_wrong_namespace", 200,
                   soap12("<d:GetProfilesResponse "
                          "xmlns:d=\"http://www.onvif.org/ver10/device/wsdl\"/>"),
                   CameraFailure::malformed, "device/wsdl"},
        AnswerCase{"answer_past_the_size_limit", 0, "", CameraFailure::malformed, "larger", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlElementTest, RefusesNestingFarDeeperThanAnyAnswer) {
  QByteArray deep;
  // Opening and closing tags balance, so the document is well formed and can be refused only for
  // its depth of 500. A parser that recurses once per level needs such a bound, or a small answer
  // could exhaust the stack.
  for (int i = 0; i < 500; ++i) deep += "<a>";
  for (int i = 0; i < 500; ++i) deep += "</a>";
  QString problem;
  EXPECT_FALSE(XmlElement::parse(deep, &problem));
  EXPECT_TRUE(problem.contains("nested")) << problem.toStdString();
}

// --- reading the calls' answers -------------------------------------------

TEST(OnvifMessagesTest, ReadsTheCameraClockOnlyFromAValidUtcTime) {
  // Binds d and t around the inner XML, so each variant below writes only the part that differs.
  const auto date_answer = [](const QByteArray& inner) {
    return answer_element(
        soap12("<d:GetSystemDateAndTimeResponse xmlns:d=\"http://www.onvif.org/ver10/device/wsdl\" "
               "xmlns:t=\"http://www.onvif.org/ver10/schema\"><d:SystemDateAndTime>" +
               inner + "</d:SystemDateAndTime></d:GetSystemDateAndTimeResponse>"));
  };
  // Shared by the three answers, so what separates them is the wrapping element or the date, never
  // the time.
  const QByteArray time =
      "<t:Time><t:Hour>23</t:Hour><t:Minute>59</t:Minute>"
      "<t:Second>58</t:Second></t:Time>";
  const auto utc = date_answer("<t:UTCDateTime>" + time +
                               "<t:Date><t:Year>2026</t:Year><t:Month>12</t:Month>"
                               "<t:Day>31</t:Day></t:Date></t:UTCDateTime>");
  ASSERT_TRUE(utc);
  // QDateTime compares instants. A reader that took these numbers as local time would fail here on
  // a machine whose zone is not UTC.
  EXPECT_EQ(read_system_date_and_time(*utc),
            QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58), Qt::UTC));

  // The same valid date and time, but under LocalDateTime. Its offset from UTC is not in the
  // answer, so no instant can be derived and the reader must give no value.
  const auto local_only = date_answer("<t:LocalDateTime>" + time +
                                      "<t:Date><t:Year>2026</t:Year><t:Month>12</t:Month>"
                                      "<t:Day>31</t:Day></t:Date></t:LocalDateTime>");
  ASSERT_TRUE(local_only);
  EXPECT_FALSE(read_system_date_and_time(*local_only));

  // Only the month is wrong: there is no month 13. The reader must give no value here instead of
  // passing on an invalid QDateTime.
  const auto impossible = date_answer("<t:UTCDateTime>" + time +
                                      "<t:Date><t:Year>2026</t:Year><t:Month>13</t:Month>"
                                      "<t:Day>1</t:Day></t:Date></t:UTCDateTime>");
  ASSERT_TRUE(impossible);
  EXPECT_FALSE(read_system_date_and_time(*impossible));
}

TEST(OnvifMessagesTest, ReadsProfileTokensAndTheMediaAddress) {
  // Of the four children, two count. A Profiles element without a token is skipped, Other is
  // ignored although it has a token, and the last token is found behind another attribute. The
  // result keeps document order.
  const auto profiles = answer_element(
      soap12("<m:GetProfilesResponse xmlns:m=\"http://www.onvif.org/ver10/media/wsdl\">"
             "<m:Profiles token=\"one\"/><m:Profiles/><m:Other token=\"no\"/>"
             "<m:Profiles fixed=\"false\" token=\"two\"/></m:GetProfilesResponse>"));
  ASSERT_TRUE(profiles);
  EXPECT_EQ(read_profile_tokens(*profiles), QStringList({"one", "two"}));

  const QByteArray device_only = "<t:Device><t:XAddr>http://d/</t:XAddr></t:Device>";
  const auto capabilities = [](const QByteArray& inner) {
    return answer_element(
        soap12("<d:GetCapabilitiesResponse xmlns:d=\"http://www.onvif.org/ver10/device/wsdl\" "
               "xmlns:t=\"http://www.onvif.org/ver10/schema\"><d:Capabilities>" +
               inner + "</d:Capabilities></d:GetCapabilitiesResponse>"));
  };
  // The blanks around the address are deliberate: the reader must trim them.
  const auto with_media =
      capabilities(device_only + "<t:Media><t:XAddr> http://m/media </t:XAddr></t:Media>");
  ASSERT_TRUE(with_media);
  EXPECT_EQ(read_media_address(*with_media), QStringLiteral("http://m/media"));
  const auto without_media = capabilities(device_only);
  ASSERT_TRUE(without_media);
  // A camera without a media service gives an empty address; the device address is not used in its
  // place.
  EXPECT_TRUE(read_media_address(*without_media).isEmpty());
}

// --- discovery messages ---------------------------------------------------

TEST(WsDiscoveryMessagesTest, ProbeAsksForVideoTransmittersByNamespace) {
  const QString id = QStringLiteral("urn:uuid:0a1b2c3d-0000-4000-8000-000000000001");
  const QByteArray probe = write_probe(id);
  QDomDocument document;
  ASSERT_TRUE(document.setContent(probe, true)) << probe.toStdString();
  const QString addressing = QStringLiteral("http://schemas.xmlsoap.org/ws/2004/08/addressing");
  const QString discovery = QStringLiteral("http://schemas.xmlsoap.org/ws/2005/04/discovery");
  EXPECT_EQ(element(document, addressing, "MessageID").text(), id);
  EXPECT_EQ(element(document, addressing, "Action").text(), discovery + "/Probe");
  EXPECT_FALSE(element(document, discovery, "Probe").isNull());
  // The Types QName's prefix must be bound to the ONVIF network namespace.
  const auto parsed = XmlElement::parse(probe);
  // The probe is parsed a second time because XmlElement can resolve a prefix used inside text,
  // which text_as_name does for the Types value.
  ASSERT_TRUE(parsed);
  // Points into parsed, which has to stay alive while types is used.
  const XmlElement* types = parsed->descendant(discovery, QStringLiteral("Types"));
  ASSERT_TRUE(types);
  EXPECT_EQ(types->text_as_name(),
            (XmlName{QStringLiteral("http://www.onvif.org/ver10/network/wsdl"),
                     QStringLiteral("NetworkVideoTransmitter")}));
}

struct MatchCase {
  const char* name;
  QByteArray datagram;
  // When false, the test ends after checking that a problem was reported, so the two lists below
  // are left empty and not compared.
  bool accepted;
  QStringList endpoints;
  // Runs parallel to endpoints: entry i is the first address of match i, or an empty text when
  // that match lists none.
  QStringList first_xaddrs;
};

std::ostream& operator<<(std::ostream& out, const MatchCase& row) { return out << row.name; }

// Stands for the id of the probe that was sent. A datagram is accepted only if its RelatesTo
// carries this id.
const char OUR_ID[] = "urn:uuid:11111111-2222-4333-8444-555555555555";

// The envelope's namespace is a parameter because cameras answer in SOAP 1.1 as well as 1.2. A
// null relates_to, made by QByteArray(), leaves the element out; an empty but non-null one would
// still write an empty RelatesTo.
QByteArray matches_datagram(const char* envelope_ns, const QByteArray& relates_to,
                            const QByteArray& matches) {
  return QByteArray("<Z:Envelope xmlns:Z=\"") + envelope_ns +
         "\" xmlns:W=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
         "xmlns:D=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><Z:Header>" +
         (relates_to.isNull() ? QByteArray() : "<W:RelatesTo>" + relates_to + "</W:RelatesTo>") +
         "</Z:Header><Z:Body><D:ProbeMatches>" + matches + "</D:ProbeMatches></Z:Body>" +
         "</Z:Envelope>";
}

// The prefixes W and D are bound by matches_datagram, so this fragment is valid only inside it.
// The x in Types is bound nowhere; as it is text and not an element name, the XML stays well
// formed, and the accepted rows show that reading does not depend on it.
QByteArray match(const QByteArray& endpoint, const QByteArray& xaddrs) {
  return "<D:ProbeMatch><W:EndpointReference><W:Address>" + endpoint +
         "</W:Address></W:EndpointReference><D:Types>x:NetworkVideoTransmitter</D:Types>"
         "<D:XAddrs>" +
         xaddrs + "</D:XAddrs></D:ProbeMatch>";
}

class ProbeMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ProbeMatchTest, TakesOnlyMatchesOfOurProbe) {
  const MatchCase& row = GetParam();
  QString problem;
  const auto matches = read_probe_matches(row.datagram, OUR_ID, &problem);
  // An assertion, because the code below dereferences matches whenever it holds a value, and the
  // lists are meaningful only for accepted rows.
  ASSERT_EQ(bool(matches), row.accepted) << problem.toStdString();
  if (!matches) {
    EXPECT_FALSE(problem.isEmpty());
    return;
  }
  QStringList endpoints;
  QStringList firsts;
  for (const ProbeMatch& found : *matches) {
    endpoints.append(found.endpoint);
    // value(0) gives an empty text for a match without addresses, where at(0) would be out of
    // range.
    firsts.append(found.xaddrs.value(0));
  }
  EXPECT_EQ(endpoints, row.endpoints);
  EXPECT_EQ(firsts, row.first_xaddrs);
}

// XAddrs is a list separated by white space: the first row starts it with a line break and names
// two addresses, of which the first is expected. In another_probe and no_relates_to the match
// itself is well formed, so only the RelatesTo check can refuse them. A match without an address
// is still accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeMatchTest,
    ::testing::Values(
        MatchCase{"two_devices_several_addresses",
                  matches_datagram("http://www.w3.org/2003/05/soap-envelope", OUR_ID,
                                   match("urn:uuid:a",
                                         "\n http://10.0.0.1/onvif/device_service "
                                         "http://[fe80::1]/onvif/device_service") +
                                       match("urn:uuid:b", "http://10.0.0.2:8080/onvif/ds")),
                  true,
                  {"urn:uuid:a", "urn:uuid:b"},
                  {"http://10.0.0.1/onvif/device_service", "http://10.0.0.2:8080/onvif/ds"}},
        MatchCase{"soap11_envelope",
                  matches_datagram("http://schemas.xmlsoap.org/soap/envelope/", OUR_ID,
                                   match("urn:uuid:c", "http://10.0.0.3/")),
                  true,
                  {"urn:uuid:c"},
                  {"http://10.0.0.3/"}},
        MatchCase{"match_without_address",
                  matches_datagram("http://www.w3.org/2003/05/soap-envelope", OUR_ID,
                                   match("urn:uuid:d", "")),
                  true,
                  {"urn:uuid:d"},
                  {""}},
        MatchCase{"another_probe",
                  matches_datagram("http://www.w3.org/2003/05/soap-envelope", "urn:uuid:other",
                                   match("urn:uuid:a", "x")),
                  false,
                  {},
                  {}},
        MatchCase{"no_relates_to",
                  matches_datagram("http://www.w3.org/2003/05/soap-envelope", QByteArray(),
                                   match("urn:uuid:a", "x")),
                  false,
                  {},
                  {}},
        MatchCase{"not_xml", "<Envelope><Body>", false, {}, {}},
        MatchCase{"not_soap", "<Envelope/>", false, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvexa::inputs::onvif
