// RUN against loopback stand-ins reached through the console's settings: an
// e-mail channel's mail at the SMTP recorder, a Slack channel's posts at the
// HTTP recorder; the output's start and end lines, "OK", the copied log
// records with every secret masked, and nothing written to the channel file.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "channels_fixture.h"
#include "core/settings.h"
#include "eventbus/channels/channel_tester_tab.h"
#include "eventbus/channels/notify_settings_source.h"
#include "eventbus/channels/tester_log_capture.h"
#include "support/http_recorder.h"
#include "support/smtp_recorder.h"

namespace corvexa::eventbus {
namespace {

using test::CHANNELS_FILE;
using test::ChannelsFixture;

constexpr int RUN_TIMEOUT_MS = 20000;

class ChannelTesterTest : public ::testing::Test {
protected:
  ChannelTesterTest() { reset_settings_caches(); }

  // Runs the tester as the button does and serves the recorders until the
  // run has ended; the output's texts without their time stamps.
  QStringList run(const QString& section) {
    fixture_.window();
    fixture_.select(section);
    ChannelTesterTab& tester = *fixture_.window().tester_tab();
    tester.run_button()->click();
    EXPECT_FALSE(tester.run_button()->isEnabled()) << "one run at a time";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tester.running(); }, RUN_TIMEOUT_MS));
    EXPECT_TRUE(tester.run_button()->isEnabled());
    EXPECT_FALSE(TesterLogCapture::installed());
    QStringList texts;
    for (const QString& line : tester.output()->toPlainText().split('\n'))
      texts << line.section(QStringLiteral(" - "), 1);
    return texts;
  }

  static void expect_framed(const QStringList& texts) {
    ASSERT_GE(texts.size(), 4);
    EXPECT_EQ(texts.mid(0, 2), QStringList({"Starting test", "Installing logging wrapper"}));
    EXPECT_EQ(texts.mid(texts.size() - 2),
              QStringList({"Uninstalling logging wrapper", "Finishing test"}));
  }

  ChannelsFixture fixture_;
};

TEST_F(ChannelTesterTest, AnEmailChannelSendsTheTestMessageToTheMailServer) {
  corvexa::test::SmtpRecorder smtp{corvexa::test::SmtpScript{}};
  ASSERT_TRUE(smtp.isListening());
  set_settings_ui_value(NOTIFY_MAIL_REQUIRE_TLS_KEY, false);
  fixture_.load(CHANNELS_FILE,
                QStringLiteral("[email_1]\nname_channel = Desk\nenabled = 1\nrouting = alert\n"
                               "user = ops\npassword = s3cret-pw\ndomain = example.com\n"
                               "smtp = 127.0.0.1\nport = %1\nto = guard@example.com\ncc =\n")
                    .arg(smtp.port())
                    .toUtf8());
  const QByteArray file_before = fixture_.cache_file(CHANNELS_FILE);
  const int changes_before = fixture_.channels().changes();

  const QStringList texts = run("email_1");

  expect_framed(texts);
  EXPECT_TRUE(texts.contains("OK")) << texts.join('\n').toStdString();
  EXPECT_TRUE(texts.filter("mail to guard@example.com").size() == 1)
      << "the library's log records are copied in";
  EXPECT_TRUE(texts.filter("s3cret-pw").isEmpty()) << texts.join('\n').toStdString();
  ASSERT_EQ(smtp.sessions().size(), 1);
  const corvexa::test::SmtpSession session = smtp.sessions().first();
  EXPECT_EQ(session.login_user, "ops");
  EXPECT_EQ(session.login_password, "s3cret-pw");
  EXPECT_EQ(session.rcpt_to, QByteArrayList{"<guard@example.com>"});
  EXPECT_TRUE(
      session.data.contains("This is a message for testing the notification channel "
                            "\"Desk\""));
  EXPECT_EQ(fixture_.cache_file(CHANNELS_FILE), file_before) << "a test writes no channel file";
  EXPECT_EQ(fixture_.channels().changes(), changes_before);
}

TEST_F(ChannelTesterTest, ASlackChannelPostsToEveryChannelThroughTheSettingsApiBase) {
  corvexa::test::HttpRecorder slack;
  ASSERT_TRUE(slack.listening());
  slack.answer_with({200, "OK", R"({"ok": true})"});
  set_settings_ui_value(NOTIFY_SLACK_API_BASE_KEY, slack.origin() + "/api/");
  fixture_.load(CHANNELS_FILE,
                "[slack_1]\nname_channel = Ops room\nenabled = 1\nrouting = error\n"
                "token = xoxb-very-secret\nchannels = ops,night\n");

  const QStringList texts = run("slack_1");

  expect_framed(texts);
  EXPECT_TRUE(texts.contains("OK")) << texts.join('\n').toStdString();
  EXPECT_FALSE(texts.filter("app.http.pool").isEmpty() && texts.filter("connection").isEmpty())
      << "the HTTP pool's records are copied in";
  EXPECT_TRUE(texts.filter("xoxb-very-secret").isEmpty()) << texts.join('\n').toStdString();
  ASSERT_EQ(slack.requests().size(), 2);
  for (const corvexa::test::RecordedRequest& request : slack.requests()) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_TRUE(request.path.startsWith("/api/")) << request.path.toStdString();
  }
  EXPECT_TRUE(slack.requests().at(0).body.contains("ops"));
  EXPECT_TRUE(slack.requests().at(1).body.contains("night"));
}

TEST_F(ChannelTesterTest, WithNoChannelSelectedItSaysSoBetweenTheFrameLines) {
  fixture_.load(CHANNELS_FILE, "");
  const QStringList texts = run("");
  EXPECT_EQ(texts, QStringList({"Starting test", "Installing logging wrapper",
                                "No notification channel selected", "Uninstalling logging wrapper",
                                "Finishing test"}));
}

TEST_F(ChannelTesterTest, AMissingLoginKeyIsNamedAndNothingIsSent) {
  fixture_.load(CHANNELS_FILE, "[email_1]\nname_channel = Desk\nuser = ops\npassword = pw\n");
  const QStringList texts = run("email_1");
  expect_framed(texts);
  EXPECT_FALSE(texts.filter("\"domain\"").isEmpty()) << texts.join('\n').toStdString();
  EXPECT_FALSE(texts.contains("OK"));
}

}  // namespace
}  // namespace corvexa::eventbus
