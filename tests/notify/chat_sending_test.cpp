// The chat services' posts as a loopback stand-in receives them, the
// services' own refusals, URLs refused before any request, and what the
// log shows of the secrets.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

#include "notify/notification_sender.h"
#include "notify/notify_logging.h"
#include "support/http_recorder.h"
#include "support/log_capture.h"
#include "support/serving.h"

namespace corvexa::notify {
namespace {

using test::HttpRecorder;
using test::ScriptedAnswer;
using test::while_serving;

const QString TITLE = QStringLiteral("Door camera");
const QString BODY = QStringLiteral("Person in zone \"gate\"");

NotifySettings settings_for(const HttpRecorder& recorder) {
  NotifySettings settings;
  settings.slack_api_base = recorder.origin() + QStringLiteral("/slack/api/");
  settings.telegram_api_base = recorder.origin() + QStringLiteral("/");
  settings.allow_plain_http_webhooks = true;
  return settings;
}

SendReport send_to(const NotifySettings& settings, ChannelKind kind, const QStringList& urls) {
  return while_serving([&] { return NotificationSender(settings).send(kind, urls, TITLE, BODY); });
}

QJsonObject json_of(const QByteArray& body) { return QJsonDocument::fromJson(body).object(); }

struct ExpectedPost {
  QByteArray path;
  QJsonObject body;
};

struct PostCase {
  const char* name;
  ChannelKind kind;
  // Destinations with "{origin}" for the recorder's http://127.0.0.1:PORT.
  QStringList destinations;
  ScriptedAnswer answer;
  QList<ExpectedPost> posts;
  QByteArray authorization;  // expected Authorization header; empty: none
};

const QJsonObject teams_card{{"@type", "MessageCard"},
                             {"@context", "https://schema.org/extensions"},
                             {"title", TITLE},
                             {"text", BODY}};

const PostCase POST_CASES[] = {
    {"SlackPostsOncePerChannelWithTheBotToken",
     ChannelKind::Slack,
     {"slack://xoxb-123-secret/#alerts/#night-shift"},
     {200, "OK", R"({"ok":true,"ts":"1.2"})"},
     {{"/slack/api/chat.postMessage",
       {{"channel", "alerts"}, {"text", "*" + TITLE + "*\n" + BODY}}},
      {"/slack/api/chat.postMessage",
       {{"channel", "night-shift"}, {"text", "*" + TITLE + "*\n" + BODY}}}},
     "Bearer xoxb-123-secret"},
    {"DiscordPostsTheContentToTheWebhook",
     ChannelKind::Discord,
     {"{origin}/api/webhooks/4242/tok-EN_9"},
     {204, "No Content", {}},
     {{"/api/webhooks/4242/tok-EN_9", {{"content", TITLE + "\n" + BODY}}}},
     {}},
    {"TeamsWithTwoWebhooksPostsACardToEach",
     ChannelKind::Teams,
     {"{origin}/webhookb2/first@tenant/IncomingWebhook/a1", "{origin}/webhookb2/second/b2"},
     {200, "OK", "1", "text/plain"},
     {{"/webhookb2/first@tenant/IncomingWebhook/a1", teams_card},
      {"/webhookb2/second/b2", teams_card}},
     {}},
    {"TelegramPostsOncePerChat",
     ChannelKind::Telegram,
     {"tgram://123456:AAE-secret_key/-1001234567890/@ops_room"},
     {200, "OK", R"({"ok":true,"result":{}})"},
     {{"/bot123456:AAE-secret_key/sendMessage",
       {{"chat_id", -1001234567890.0}, {"text", TITLE + "\n" + BODY}}},
      {"/bot123456:AAE-secret_key/sendMessage",
       {{"chat_id", "@ops_room"}, {"text", TITLE + "\n" + BODY}}}},
     {}},
};

class NotifyChatPostTest : public ::testing::TestWithParam<PostCase> {};

TEST_P(NotifyChatPostTest, TheServiceReceivesTheExpectedPosts) {
  const PostCase& row = GetParam();
  HttpRecorder recorder;
  ASSERT_TRUE(recorder.listening());
  recorder.answer_with(row.answer);
  QStringList destinations = row.destinations;
  destinations.replaceInStrings(QStringLiteral("{origin}"), recorder.origin());

  const SendReport report = send_to(settings_for(recorder), row.kind, destinations);

  EXPECT_TRUE(report.all_delivered()) << report.failures().join('\n').toStdString();
  EXPECT_EQ(report.deliveries.size(), row.posts.size());
  ASSERT_EQ(recorder.requests().size(), row.posts.size());
  for (qsizetype i = 0; i < row.posts.size(); ++i) {
    const test::RecordedRequest& request = recorder.requests()[i];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, row.posts[i].path);
    EXPECT_TRUE(request.headers.value("content-type").startsWith("application/json"));
    EXPECT_EQ(request.headers.value("authorization"), row.authorization);
    EXPECT_EQ(json_of(request.body), row.posts[i].body) << request.body.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Services, NotifyChatPostTest, ::testing::ValuesIn(POST_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
  const char* name;
  ChannelKind kind;
  QString destination;
  ScriptedAnswer answer;
  QString reason_part;
};

const RefusalCase REFUSAL_CASES[] = {
    {"SlackOkFalseAtStatus200",
     ChannelKind::Slack,
     "slack://xoxb-1-secret/#nowhere",
     {200, "OK", R"({"ok":false,"error":"channel_not_found"})"},
     "channel_not_found"},
    {"TelegramOkFalse",
     ChannelKind::Telegram,
     "tgram://99:secretkey/777",
     {400, "Bad Request",
      R"({"ok":false,"error_code":400,"description":"Bad Request: chat not found"})"},
     "Bad Request: chat not found"},
    {"DiscordUnknownWebhook",
     ChannelKind::Discord,
     "{origin}/api/webhooks/1/gone",
     {404, "Not Found", R"({"message":"Unknown Webhook","code":10015})"},
     "HTTP 404 Not Found"},
    {"TeamsBadCard",
     ChannelKind::Teams,
     "{origin}/webhookb2/x",
     {400, "Bad Request", "Summary or Text is required.", "text/plain"},
     "Summary or Text is required."},
};

class NotifyChatRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(NotifyChatRefusalTest, IsAFailureWithTheServicesReason) {
  const RefusalCase& row = GetParam();
  HttpRecorder recorder;
  ASSERT_TRUE(recorder.listening());
  recorder.answer_with(row.answer);
  QString destination = row.destination;
  destination.replace(QStringLiteral("{origin}"), recorder.origin());

  const SendReport report = send_to(settings_for(recorder), row.kind, {destination});

  ASSERT_EQ(report.deliveries.size(), 1);
  EXPECT_FALSE(report.all_delivered());
  EXPECT_TRUE(report.deliveries[0].reason.contains(row.reason_part))
      << report.deliveries[0].reason.toStdString();
  EXPECT_EQ(recorder.requests().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Services, NotifyChatRefusalTest, ::testing::ValuesIn(REFUSAL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct MalformedCase {
  const char* name;
  ChannelKind kind;
  QString destination;
  QString reason_part;
  bool plain_http_allowed = true;
};

const MalformedCase MALFORMED_CASES[] = {
    {"SlackWithoutToken", ChannelKind::Slack, "slack:///#alerts", "no token"},
    {"SlackWithoutChannel", ChannelKind::Slack, "slack://xoxb-1-secret", "names no channel"},
    {"SlackWebhookPathToken", ChannelKind::Slack, "slack://T1/B2/secret/#alerts", "one bot token"},
    {"SlackWrongScheme", ChannelKind::Slack, "tgram://1:a/2", "must begin with slack://"},
    {"TelegramTokenWithoutKey", ChannelKind::Telegram, "tgram://secretkey/1", "<number>:<key>"},
    {"TelegramWithoutChat", ChannelKind::Telegram, "tgram://1:secretkey", "names no chat"},
    {"DiscordNotAWebhookPath", ChannelKind::Discord, "{origin}/api/hooks/secretkey",
     "…/api/webhooks/<id>/<token>"},
    {"TeamsNotAUrl", ChannelKind::Teams, "just some text", "is not a valid URL"},
    {"TeamsPlainHttpRefusedByDefault", ChannelKind::Teams, "{origin}/webhookb2/secretkey",
     "is not https", false},
    {"MailWithoutDomain", ChannelKind::Email, "mailtos://ops:secretkey@?to=a@b.c", "no domain"},
    {"MailPortNotANumber", ChannelKind::Email, "mailtos://ops:secretkey@example.com?port=smtp",
     "not a port number"},
    {"MailUnknownMode", ChannelKind::Email, "mailtos://ops:secretkey@example.com?mode=carrier",
     "mode \"carrier\" is unknown"},
};

class NotifyMalformedDestinationTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(NotifyMalformedDestinationTest, FailsWithAReasonBeforeAnyRequest) {
  const MalformedCase& row = GetParam();
  HttpRecorder recorder;
  ASSERT_TRUE(recorder.listening());
  NotifySettings settings = settings_for(recorder);
  settings.allow_plain_http_webhooks = row.plain_http_allowed;
  QString destination = row.destination;
  destination.replace(QStringLiteral("{origin}"), recorder.origin());

  const SendReport report = send_to(settings, row.kind, {destination});

  ASSERT_EQ(report.deliveries.size(), 1);
  const Delivery& delivery = report.deliveries[0];
  EXPECT_FALSE(delivery.delivered);
  EXPECT_TRUE(delivery.reason.contains(row.reason_part)) << delivery.reason.toStdString();
  EXPECT_FALSE(delivery.reason.contains(QStringLiteral("secret")));
  EXPECT_FALSE(delivery.destination.contains(QStringLiteral("secret")));
  EXPECT_TRUE(recorder.requests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Destinations, NotifyMalformedDestinationTest,
                         ::testing::ValuesIn(MALFORMED_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A port nothing listens on: the transfer fails and libcurl's error text
// repeats the URL, which holds the Telegram bot token.
int closed_port() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

TEST(NotifyChatSecretsTest, NeitherLogLinesNorReasonsShowTokensOrWebhookKeys) {
  HttpRecorder recorder;
  ASSERT_TRUE(recorder.listening());
  recorder.answer_with({200, "OK", R"({"ok":false,"error":"invalid_auth"})"});
  NotifySettings settings = settings_for(recorder);
  const QString unreachable = QStringLiteral("http://127.0.0.1:%1/").arg(closed_port());
  test::LogCapture capture(QStringLiteral("app.notify.debug=true"));

  NotifySettings offline = settings;
  offline.telegram_api_base = unreachable;
  const QList<SendReport> reports = {
      send_to(settings, ChannelKind::Slack, {"slack://xoxb-777-topsecret/#alerts"}),
      send_to(offline, ChannelKind::Telegram, {"tgram://555:topsecretkey/42"}),
      send_to(offline, ChannelKind::Teams, {unreachable + "webhookb2/topsecretpath"}),
  };

  const QStringList lines = capture.messages(LOG_NOTIFY().categoryName());
  ASSERT_FALSE(lines.isEmpty());
  for (const QString& line : lines) EXPECT_FALSE(line.contains("topsecret")) << line.toStdString();
  EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("slack://****/#alerts")));
  EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("tgram://****/42")));
  for (const SendReport& report : reports) {
    ASSERT_EQ(report.deliveries.size(), 1);
    EXPECT_FALSE(report.deliveries[0].delivered);
    EXPECT_FALSE(report.deliveries[0].reason.isEmpty());
    EXPECT_FALSE(report.deliveries[0].reason.contains("topsecret"))
        << report.deliveries[0].reason.toStdString();
  }
}

}  // namespace
}  // namespace corvexa::notify
