// The SMS request as the gateway stand-in receives it, and the gateway's
// status line as the result.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "notify/sms_sender.h"
#include "support/http_recorder.h"
#include "support/serving.h"

namespace corvexa::notify {
namespace {

// Sends one SMS through SmsSender to a recorder and checks both ends of the exchange: the POST
// that arrived and the outcome built from the answer. Each row scripts one answer with the summary
// and acceptance expected of it, so a 201 and a 401 face the same request checks. The recorder
// must listen and hold its answer before the send starts.
struct SmsCase {
  const char* name;
  test::ScriptedAnswer answer;
  QString summary;
  bool accepted;
};

class NotifySmsSendTest : public ::testing::TestWithParam<SmsCase> {};

TEST_P(NotifySmsSendTest, PostsToTheSendersOutboundPathAndReportsTheStatus) {
  test::HttpRecorder recorder;
  ASSERT_TRUE(recorder.listening());
  recorder.answer_with(GetParam().answer);
  const SmsMessage sms{recorder.origin().mid(7), QStringLiteral("tel:+33600000001"),
                       QStringLiteral("tel:+33600000002"), QStringLiteral("Tür offen")};

  const SmsOutcome outcome = test::while_serving([&] { return SmsSender().send(sms); });

  EXPECT_EQ(outcome.summary(), GetParam().summary);
  EXPECT_EQ(outcome.accepted(), GetParam().accepted);
  // Exactly one request also means that the 401 is not retried; the assertion guards the index
  // below.
  ASSERT_EQ(recorder.requests().size(), 1);
  const test::RecordedRequest& request = recorder.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/API/smsmessaging/v1/outbound/tel:+33600000001/requests");
  EXPECT_EQ(request.headers.value("content-type"), "application/json");
  // Comparing parsed objects leaves key order and spacing free, while the umlaut must still
  // survive the encoding.
  const QJsonObject expected{{"address", "tel:+33600000002"},
                             {"message", QStringLiteral("Tür offen")},
                             {"senderAddress", "tel:+33600000001"}};
  EXPECT_EQ(QJsonDocument::fromJson(request.body).object(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, NotifySmsSendTest,
    ::testing::Values(SmsCase{"Created",
                              {201, "Created", R"({"outboundSMSMessageRequest":{}})"},
                              "201 - Created",
                              true},
                      SmsCase{
                          "Unauthorized", {401, "Unauthorized", {}}, "401 - Unauthorized", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvexa::notify
