// The recorder as the test bed runs it: a child process on free loopback
// ports, spoken to over real sockets, its JSON lines read back.
#include <gtest/gtest.h>
#include <httplib.h>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>

namespace {

constexpr const char* kUser = "mailer@example.test";
constexpr const char* kPassword = "s3cret:pass";

// One recorder process serves a whole suite and its log keeps growing, so a test notes the number
// of records first and then looks only at those added. LoginTest inherits this set-up and, being a
// suite of its own, starts its own process.
class RecorderTest : public ::testing::Test {
public:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<QTemporaryDir>();
    process_ = std::make_unique<QProcess>();
    // Port 0 twice avoids a clash with whatever else is listening; the real ports are read from
    // the process's first line of output.
    process_->start(RECORDER_BINARY,
                    {"--log", dir_->filePath("records.jsonl"), "--http-port", "0", "--smtp-port",
                     "0", "--smtp-user", kUser, "--smtp-password", kPassword});
    ASSERT_TRUE(process_->waitForStarted(5000));
    // The ready line comes only after both listeners are bound, so clients can connect from here
    // on without retrying.
    ASSERT_TRUE(process_->waitForReadyRead(5000)) << process_->readAllStandardError().data();
    const QString ready = QString::fromUtf8(process_->readLine());
    const auto match = QRegularExpression(R"(recorder ready: http (\d+) smtp (\d+))").match(ready);
    ASSERT_TRUE(match.hasMatch()) << qPrintable(ready);
    http_port_ = match.captured(1).toInt();
    smtp_port_ = match.captured(2).toInt();
  }
  static void TearDownTestSuite() {
    // On Unix this sends SIGTERM, which the recorder answers by leaving its event loop and
    // exiting.
    process_->terminate();
    process_->waitForFinished(5000);
    // The process goes before the directory, whose destructor removes the folder with the log in
    // it.
    process_.reset();
    dir_.reset();
  }

protected:
  // Records written since `from` records.
  static QList<QJsonObject> records(qsizetype from = 0) {
    QFile file(dir_->filePath("records.jsonl"));
    QList<QJsonObject> lines;
    // Before the first record there is no file, which counts as zero records.
    if (!file.open(QIODevice::ReadOnly)) return lines;
    // Each record ends in a newline, so the split leaves an empty last piece to skip. With three
    // records before and one added, mid(3) returns just the new one.
    for (const QByteArray& line : file.readAll().split('\n'))
      if (!line.isEmpty()) lines.append(QJsonDocument::fromJson(line).object());
    return lines.mid(from);
  }

  static std::unique_ptr<QTemporaryDir> dir_;
  static std::unique_ptr<QProcess> process_;
  static int http_port_;
  static int smtp_port_;
};

std::unique_ptr<QTemporaryDir> RecorderTest::dir_;
std::unique_ptr<QProcess> RecorderTest::process_;
int RecorderTest::http_port_ = 0;
int RecorderTest::smtp_port_ = 0;

// A client that speaks SMTP line by line and hands back each reply.
class SmtpClient {
public:
  explicit SmtpClient(int port) {
    socket_.connectToHost("127.0.0.1", static_cast<quint16>(port));
    // The client works with blocking waits, so it needs no running event loop.
    connected_ = socket_.waitForConnected(5000);
  }
  bool connected() const { return connected_; }
  // The whole reply (every continuation line), or empty after a timeout.
  QString read_reply() {
    QString reply;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
      // Lines already received are used up before waiting again, since one read from the network
      // may bring a whole multi-line reply.
      while (socket_.canReadLine()) {
        const QString line = QString::fromUtf8(socket_.readLine());
        reply += line;
        // The fourth character tells whether more follows: "250-8BITMIME" goes on, "250 SIZE" ends
        // the reply. The length test protects the index on a shorter line.
        if (line.size() >= 4 && line[3] == ' ') return reply;
      }
      socket_.waitForReadyRead(100);
    }
    return reply;
  }
  // Sends one text and reads one reply. The text may span several lines only where the server
  // answers once for all of them, as with a message body; the line end added here completes the
  // last.
  QString say(const QByteArray& line) {
    socket_.write(line + "\r\n");
    socket_.flush();
    return read_reply();
  }

private:
  QTcpSocket socket_;
  bool connected_ = false;
};

TEST_F(RecorderTest, HttpRequestIsRecordedAndAnsweredOk) {
  const qsizetype before = records().size();
  httplib::Client client("127.0.0.1", http_port_);
  httplib::Headers headers{{"Authorization", "Bearer xoxb-test"}};
  auto result = client.Post("/api/chat.postMessage?trace=1", headers,
                            R"({"channel": "C1", "text": "Alert: door"})", "application/json");
  // False when no answer came at all, in which case there is no status to read.
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(result->body))["ok"].toBool(), true);
  // Read without waiting, because the recorder writes its record before it answers.
  const auto added = records(before);
  ASSERT_EQ(added.size(), 1);
  const QJsonObject r = added.first();
  EXPECT_EQ(r["kind"].toString(), "http");
  EXPECT_EQ(r["method"].toString(), "POST");
  EXPECT_EQ(r["path"].toString(), "/api/chat.postMessage");
  EXPECT_EQ(r["query"].toObject()["trace"].toString(), "1");
  // Looked up in lower case, as the recorder stores header names that way whatever the client's
  // spelling.
  EXPECT_EQ(r["headers"].toObject()["authorization"].toString(), "Bearer xoxb-test");
  EXPECT_EQ(r["headers"].toObject()["content-type"].toString(), "application/json");
  EXPECT_EQ(r["body"].toString(), R"({"channel": "C1", "text": "Alert: door"})");
}

struct LoginCase {
  const char* name;
  QList<QByteArray> lines;  // what the client sends, after EHLO
  const char* final_code;   // the code of the last reply
  bool accepted;
};

// Builds the PLAIN response: an empty identity, NUL, user, NUL, password, all in base64. The NULs
// are made with a length because one inside a string literal would end the text.
QByteArray plain(const QByteArray& user, const QByteArray& password) {
  return (QByteArray(1, '\0') + user + QByteArray(1, '\0') + password).toBase64();
}

// plain_right and plain_two_steps carry the same response, once on the command's line and once
// after the server's 334, and must end alike.
const LoginCase kLoginCases[] = {
    {"plain_right", {"AUTH PLAIN " + plain(kUser, kPassword)}, "235", true},
    {"plain_wrong_password", {"AUTH PLAIN " + plain(kUser, "guess")}, "535", false},
    {"plain_two_steps", {"AUTH PLAIN", plain(kUser, kPassword)}, "235", true},
    {"login_right",
     {"AUTH LOGIN", QByteArray(kUser).toBase64(), QByteArray(kPassword).toBase64()},
     "235",
     true},
    {"login_wrong_user",
     {"AUTH LOGIN", QByteArray("intruder").toBase64(), QByteArray(kPassword).toBase64()},
     "535",
     false},
};

class LoginTest : public RecorderTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginTest, OnlyTheConfiguredAccountLogsIn) {
  const LoginCase& c = GetParam();
  const qsizetype before = records().size();
  SmtpClient smtp(smtp_port_);
  ASSERT_TRUE(smtp.connected());
  ASSERT_TRUE(smtp.read_reply().startsWith("220"));
  const QString ehlo = smtp.say("EHLO client.test");
  ASSERT_TRUE(ehlo.contains("AUTH PLAIN LOGIN")) << qPrintable(ehlo);
  QString reply;
  // Reading a reply after each line keeps both sides in step; the code checked is that of the last
  // one, after any 334 prompts.
  for (const QByteArray& line : c.lines) reply = smtp.say(line);
  EXPECT_TRUE(reply.startsWith(c.final_code)) << qPrintable(reply);
  const auto added = records(before);
  // One login makes one record, however many lines it took.
  ASSERT_EQ(added.size(), 1);
  EXPECT_EQ(added.first()["kind"].toString(), "smtp_auth");
  EXPECT_EQ(added.first()["accepted"].toBool(), c.accepted);
  // Mail goes through only after a good login.
  const QString mail = smtp.say("MAIL FROM:<alerts@device.test>");
  EXPECT_TRUE(mail.startsWith(c.accepted ? "250" : "530")) << qPrintable(mail);
}

INSTANTIATE_TEST_SUITE_P(Smtp, LoginTest, ::testing::ValuesIn(kLoginCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecorderTest, MessageIsRecordedWithItsEnvelopeAndData) {
  SmtpClient smtp(smtp_port_);
  ASSERT_TRUE(smtp.connected());
  // The greeting has to be read away first, or each say() would return the reply to the command
  // before it.
  smtp.read_reply();
  smtp.say("EHLO client.test");
  ASSERT_TRUE(smtp.say("AUTH PLAIN " + plain(kUser, kPassword)).startsWith("235"));
  // Counted after the login, whose own record would otherwise be the first one added.
  const qsizetype before = records().size();
  // The SIZE parameter must not end up in the recorded sender, which is checked below.
  EXPECT_TRUE(smtp.say("MAIL FROM:<alerts@device.test> SIZE=120").startsWith("250"));
  EXPECT_TRUE(smtp.say("RCPT TO:<desk@site.test>").startsWith("250"));
  EXPECT_TRUE(smtp.say("RCPT TO:<night@site.test>").startsWith("250"));
  EXPECT_TRUE(smtp.say("DATA").startsWith("354"));
  // The second body line starts with a dot, which the client doubled.
  EXPECT_TRUE(smtp.say("Subject: People at the door\r\n\r\nDetected 2 object(s).\r\n..done\r\n.")
                  .startsWith("250"));
  EXPECT_TRUE(smtp.say("QUIT").startsWith("221"));
  const auto added = records(before);
  ASSERT_EQ(added.size(), 1);
  const QJsonObject r = added.first();
  EXPECT_EQ(r["kind"].toString(), "smtp_mail");
  EXPECT_EQ(r["from"].toString(), "alerts@device.test");
  EXPECT_EQ(r["to"].toArray().toVariantList(), QVariantList({"desk@site.test", "night@site.test"}));
  EXPECT_EQ(r["user"].toString(), kUser);
  // The closing dot is not part of the data, "..done" has lost its extra dot, and the last line
  // ends in CRLF like the rest.
  EXPECT_EQ(r["data"].toString(),
            "Subject: People at the door\r\n\r\nDetected 2 object(s).\r\n.done\r\n");
}

TEST_F(RecorderTest, DataBeforeRecipientsIsRefused) {
  SmtpClient smtp(smtp_port_);
  ASSERT_TRUE(smtp.connected());
  smtp.read_reply();
  smtp.say("EHLO client.test");
  ASSERT_TRUE(smtp.say("AUTH PLAIN " + plain(kUser, kPassword)).startsWith("235"));
  // With login and sender both accepted, the 503 that follows can only come from the missing
  // recipient.
  EXPECT_TRUE(smtp.say("MAIL FROM:<alerts@device.test>").startsWith("250"));
  EXPECT_TRUE(smtp.say("DATA").startsWith("503"));
}

}  // namespace
