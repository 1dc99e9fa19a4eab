// Mail as an SMTP stand-in on loopback receives it: login, envelope and
// message; refused logins, TLS demanded by default, and STARTTLS against a
// certificate made for the test.

#include <gtest/gtest.h>

#include <QProcess>
#include <QSslKey>
#include <QTemporaryDir>

#include "notify/mail_message.h"
#include "notify/notification_sender.h"
#include "notify/notify_logging.h"
#include "support/log_capture.h"
#include "support/serving.h"
#include "support/smtp_recorder.h"

namespace corvexa::notify {
namespace {

using test::SmtpRecorder;
using test::SmtpScript;
using test::SmtpSession;
using test::while_serving;

// A plain loopback stand-in: no TLS, so it must be allowed explicitly.
NotifySettings plain_mail_settings() {
  NotifySettings settings;
  settings.mail.require_tls = false;
  return settings;
}

SendReport send_mail(const NotifySettings& settings, const QString& url, const QString& title,
                     const QString& body = QStringLiteral("Person in zone gate")) {
  return while_serving(
      [&] { return NotificationSender(settings).send(ChannelKind::Email, {url}, title, body); });
}

// The URL as the channel tester builds it: every non-empty key in section
// order after "format=text".
QString tester_url(int port, const QString& extra_keys) {
  return QStringLiteral(
             "mailtos://ops%40example.com:p%40ss%3Aw%2Frd@example.com?format=text"
             "&name_channel=Front desk&enabled=1&smtp=127.0.0.1&port=") +
         QString::number(port) + extra_keys;
}

QByteArray header(const QByteArray& message, const QByteArray& name) {
  const QByteArray head = message.left(message.indexOf("\r\n\r\n"));
  for (const QByteArray& line : head.split('\n')) {
    if (line.startsWith(name + ": ")) return line.mid(name.size() + 2).trimmed();
  }
  return {};
}

QByteArray body_of(const QByteArray& message) {
  return message.mid(message.indexOf("\r\n\r\n") + 4);
}

struct LoginCase {
  const char* name;
  QByteArray mechanism;
};

class NotifyMailLoginTest : public ::testing::TestWithParam<LoginCase> {};

TEST_P(NotifyMailLoginTest, LogsInAndSubmitsTheMessageToEveryRecipient) {
  SmtpScript script;
  script.auth_mechanisms = {GetParam().mechanism};
  SmtpRecorder recorder(script);
  ASSERT_TRUE(recorder.isListening());
  const QString url = tester_url(recorder.port(),
                                 "&from=alerts@example.com&to=a@example.com,b@example.com"
                                 "&name=Gate watcher&cc=c@example.com&bcc=hidden@example.com");

  const SendReport report = send_mail(plain_mail_settings(), url, QStringLiteral("Front desk"));

  ASSERT_TRUE(report.all_delivered()) << report.failures().join('\n').toStdString();
  ASSERT_EQ(recorder.sessions().size(), 1);
  const SmtpSession session = recorder.sessions().first();
  EXPECT_EQ(session.auth_mechanism, GetParam().mechanism);
  EXPECT_EQ(session.login_user, "ops@example.com");
  EXPECT_EQ(session.login_password, "p@ss:w/rd");
  EXPECT_EQ(session.mail_from, "<alerts@example.com>");
  EXPECT_EQ(session.rcpt_to, QByteArrayList({"<a@example.com>", "<b@example.com>",
                                             "<c@example.com>", "<hidden@example.com>"}));
  EXPECT_EQ(header(session.data, "From"), "\"Gate watcher\" <alerts@example.com>");
  EXPECT_EQ(header(session.data, "To"), "a@example.com, b@example.com");
  EXPECT_EQ(header(session.data, "Cc"), "c@example.com");
  EXPECT_FALSE(session.data.contains("hidden@example.com"));
  EXPECT_EQ(header(session.data, "Subject"), "Front desk");
  EXPECT_EQ(header(session.data, "MIME-Version"), "1.0");
  EXPECT_EQ(header(session.data, "Content-Type"), "text/plain; charset=utf-8");
  EXPECT_TRUE(
      QDateTime::fromString(QString::fromLatin1(header(session.data, "Date")), Qt::RFC2822Date)
          .isValid())
      << header(session.data, "Date").toStdString();
  EXPECT_TRUE(header(session.data, "Message-ID").endsWith("@example.com>"));
  EXPECT_EQ(body_of(session.data), "Person in zone gate\r\n");
}

INSTANTIATE_TEST_SUITE_P(Mechanisms, NotifyMailLoginTest,
                         ::testing::Values(LoginCase{"Plain", "PLAIN"},
                                           LoginCase{"Login", "LOGIN"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NotifyMailMessageTest, WithoutCcOrSenderKeysTheMailGoesFromAndToTheUser) {
  SmtpRecorder recorder({});
  ASSERT_TRUE(recorder.isListening());
  // "cc=" empty, as a hand-written URL may have it; the tester leaves it out.
  const QString url = QStringLiteral("mailtos://ops:pw@example.com?smtp=127.0.0.1&port=%1&cc=")
                          .arg(recorder.port());

  const SendReport report = send_mail(plain_mail_settings(), url, QStringLiteral("Front desk"));

  ASSERT_TRUE(report.all_delivered()) << report.failures().join('\n').toStdString();
  const SmtpSession session = recorder.sessions().value(0);
  EXPECT_EQ(session.mail_from, "<ops@example.com>");
  EXPECT_EQ(session.rcpt_to, QByteArrayList({"<ops@example.com>"}));
  EXPECT_FALSE(session.data.contains("\r\nCc:"));
}

TEST(NotifyMailMessageTest, NonAsciiSubjectAndBodyArriveEncodedAndIntact) {
  SmtpRecorder recorder({});
  ASSERT_TRUE(recorder.isListening());
  const QString title = QStringLiteral("Tür offen – Kamera Nord, Bewegung in der Zone „Einfahrt“");
  const QString body = QStringLiteral("Größe: 3 Personen\n.Punkt am Zeilenanfang");

  const SendReport report =
      send_mail(plain_mail_settings(), tester_url(recorder.port(), {}), title, body);

  ASSERT_TRUE(report.all_delivered()) << report.failures().join('\n').toStdString();
  const QByteArray message = recorder.sessions().value(0).data;
  const QByteArray head = message.left(message.indexOf("\r\n\r\n"));
  QByteArray subject_utf8;
  const qsizetype subject_at = head.indexOf("Subject: ");
  for (QByteArray line : head.mid(subject_at + 9).split('\n')) {
    line = line.trimmed();
    if (!line.startsWith("=?UTF-8?B?")) break;
    EXPECT_LE(line.size(), 75);
    subject_utf8 += QByteArray::fromBase64(line.mid(10, line.size() - 12));
  }
  EXPECT_EQ(QString::fromUtf8(subject_utf8), title);
  EXPECT_EQ(header(message, "Content-Transfer-Encoding"), "base64");
  EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(body_of(message))),
            QString(body).replace(u'\n', QStringLiteral("\r\n")));
}

TEST(NotifyMailRefusalTest, RefusedLoginFailsWithTheServersReasonAndSendsNothing) {
  SmtpScript script;
  script.accept_login = false;
  SmtpRecorder recorder(script);
  ASSERT_TRUE(recorder.isListening());
  test::LogCapture capture(QStringLiteral("app.notify.debug=true"));

  const SendReport report =
      send_mail(plain_mail_settings(), tester_url(recorder.port(), "&to=a@example.com"), "Desk");

  ASSERT_EQ(report.deliveries.size(), 1);
  const Delivery& delivery = report.deliveries[0];
  EXPECT_FALSE(delivery.delivered);
  EXPECT_TRUE(delivery.reason.contains("535 5.7.8 Authentication credentials invalid"))
      << delivery.reason.toStdString();
  EXPECT_EQ(delivery.destination, QStringLiteral("mailtos://ops@example.com:****@example.com"));
  EXPECT_TRUE(recorder.sessions().value(0).mail_from.isEmpty());
  // The password crossed the wire (the recorder saw it), but no log line shows it,
  // neither as typed nor inside the AUTH data.
  EXPECT_EQ(recorder.sessions().value(0).login_password, "p@ss:w/rd");
  const QStringList lines = capture.messages(LOG_NOTIFY().categoryName());
  const QByteArray auth_plain = QByteArray("\0ops@example.com\0p@ss:w/rd", 26).toBase64();
  ASSERT_FALSE(lines.isEmpty());
  for (const QString& line : lines) {
    EXPECT_FALSE(line.contains("p@ss") || line.contains(QString::fromLatin1(auth_plain)))
        << line.toStdString();
  }
}

TEST(NotifyMailRefusalTest, ByDefaultAServerWithoutStartTlsNeverSeesThePassword) {
  SmtpRecorder recorder({});
  ASSERT_TRUE(recorder.isListening());

  const SendReport report = send_mail(NotifySettings{}, tester_url(recorder.port(), {}), "Desk");

  EXPECT_FALSE(report.all_delivered());
  EXPECT_FALSE(report.deliveries.value(0).reason.isEmpty());
  const SmtpSession session = recorder.sessions().value(0);
  EXPECT_TRUE(session.login_password.isEmpty());
  EXPECT_TRUE(session.data.isEmpty());
}

// A certificate for 127.0.0.1 made with openssl, and the server's TLS setup.
struct TestCertificate {
  QTemporaryDir dir;
  QString certificate_file() const { return dir.filePath(QStringLiteral("cert.pem")); }
  QString key_file() const { return dir.filePath(QStringLiteral("key.pem")); }

  bool make() {
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-days", "1", "-subj", "/CN=localhost", "-addext",
                   "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout", key_file(), "-out",
                   certificate_file()});
    return openssl.waitForFinished(30000) && openssl.exitCode() == 0;
  }

  QSslConfiguration server_configuration() const {
    QFile key(key_file());
    key.open(QIODevice::ReadOnly);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate::fromPath(certificate_file()).value(0));
    configuration.setPrivateKey(QSslKey(&key, QSsl::Ec));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
  }
};

TEST(NotifyMailStartTlsTest, UpgradesBeforeLoginAndTrustsTheGivenAuthority) {
  TestCertificate certificate;
  ASSERT_TRUE(certificate.make());
  SmtpScript script;
  script.tls = certificate.server_configuration();
  ASSERT_FALSE(script.tls.localCertificate().isNull());
  ASSERT_FALSE(script.tls.privateKey().isNull());
  SmtpRecorder recorder(script);
  ASSERT_TRUE(recorder.isListening());
  NotifySettings settings;  // TLS required, as by default
  settings.mail.ca_file = certificate.certificate_file();

  const SendReport report =
      send_mail(settings, tester_url(recorder.port(), "&mode=starttls"), "Desk");

  ASSERT_TRUE(report.all_delivered()) << report.failures().join('\n').toStdString();
  const SmtpSession session = recorder.sessions().value(0);
  EXPECT_TRUE(session.tls_started);
  EXPECT_EQ(session.login_password, "p@ss:w/rd");
  EXPECT_EQ(header(session.data, "Subject"), "Desk");
}

TEST(NotifyMailStartTlsTest, ModeSslSpeaksTlsFromTheFirstByte) {
  TestCertificate certificate;
  ASSERT_TRUE(certificate.make());
  SmtpScript script;
  script.tls = certificate.server_configuration();
  script.implicit_tls = true;
  SmtpRecorder recorder(script);
  ASSERT_TRUE(recorder.isListening());
  NotifySettings settings;
  settings.mail.ca_file = certificate.certificate_file();

  const SendReport report = send_mail(settings, tester_url(recorder.port(), "&mode=ssl"), "Desk");

  ASSERT_TRUE(report.all_delivered()) << report.failures().join('\n').toStdString();
  EXPECT_TRUE(recorder.sessions().value(0).tls_started);
  EXPECT_EQ(recorder.sessions().value(0).login_password, "p@ss:w/rd");
  EXPECT_EQ(header(recorder.sessions().value(0).data, "Subject"), "Desk");
}

TEST(NotifyMailStartTlsTest, AnUntrustedCertificateStopsTheMailBeforeLogin) {
  TestCertificate certificate;
  ASSERT_TRUE(certificate.make());
  SmtpScript script;
  script.tls = certificate.server_configuration();
  SmtpRecorder recorder(script);
  ASSERT_TRUE(recorder.isListening());

  const SendReport report = send_mail(NotifySettings{}, tester_url(recorder.port(), {}), "Desk");

  EXPECT_FALSE(report.all_delivered());
  EXPECT_TRUE(recorder.sessions().value(0).login_password.isEmpty());
}

}  // namespace
}  // namespace corvexa::notify
