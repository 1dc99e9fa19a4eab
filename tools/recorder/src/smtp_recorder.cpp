/*
 * Plays the server side of SMTP and logs what clients send. SmtpRecorder gives each connection a
 * Session, which reads line by line; waiting_ decides whether a line is a command, a piece of a
 * login or message text. A well-formed login ends in check(), which logs it and on success sets
 * user_, which MAIL demands when an account is configured. MAIL, RCPT and DATA gather a message in
 * from_, to_ and data_, which is logged at the closing dot and then cleared.
 */
#include "smtp_recorder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSslSocket>

#include "record_log.h"

namespace corvexa::recorder {

namespace {

// The n-th space-separated word of a command line, or empty.
QByteArray word(const QByteArray& line, int n) {
  // Neighbouring spaces produce empty words: in "a  b" with two spaces, word 1 is empty and b is
  // word 2.
  const QList<QByteArray> words = line.split(' ');
  return n < words.size() ? words[n] : QByteArray();
}

// One client's conversation. Lives as a child of its socket, so it ends when
// the socket is deleted after the client left.
class Session : public QObject {
public:
  Session(QSslSocket* socket, RecordLog& log, const SmtpAccount& account,
          const QSslCertificate& certificate, const QSslKey& key)
      : QObject(socket),
        socket_(socket),
        log_(log),
        account_(account),
        certificate_(certificate),
        key_(key) {
    QObject::connect(socket_, &QSslSocket::readyRead, this, [this] { read(); });
    // deleteLater() and not delete, because QUIT can raise this signal while read() is still
    // running in this object.
    QObject::connect(socket_, &QSslSocket::disconnected, socket_, &QObject::deleteLater);
    // In SMTP the server speaks first; a client waits for this greeting before it sends EHLO.
    reply("220 recorder ESMTP ready");
  }

private:
  // Decides how the next line is taken. Outside Command a line is never read as a verb, so "QUIT"
  // within a message is just text.
  enum class Waiting { Command, AuthPlain, LoginUser, LoginPassword, Data };

  void reply(const QByteArray& line) { socket_->write(line + "\r\n"); }

  void read() {
    // One readyRead may bring several lines or half of one. Whole lines are handled in turn; a
    // partial one stays in the socket's buffer until the rest arrives.
    while (socket_->canReadLine()) {
      QByteArray line = socket_->readLine();
      if (line.endsWith("\r\n"))
        line.chop(2);
      else if (line.endsWith('\n'))
        line.chop(1);
      handle(line);
      // After QUIT the connection is closing, and lines the client sent behind it are not handled.
      if (socket_->state() != QAbstractSocket::ConnectedState) return;
    }
  }

  void handle(const QByteArray& line) {
    switch (waiting_) {
      case Waiting::Data: return data_line(line);
      case Waiting::AuthPlain: return check_plain(line);
      case Waiting::LoginUser:
        login_user_ = QString::fromUtf8(QByteArray::fromBase64(line));
        waiting_ = Waiting::LoginPassword;
        return reply("334 UGFzc3dvcmQ6");
      case Waiting::LoginPassword:
        // Set before check() replies, so a refused client is back among the commands and can try
        // again.
        waiting_ = Waiting::Command;
        return check("LOGIN", login_user_, QString::fromUtf8(QByteArray::fromBase64(line)));
      case Waiting::Command: return command(line);
    }
  }

  void command(const QByteArray& line) {
    const QByteArray verb = word(line, 0).toUpper();
    // Upper-casing keeps the length, so "mail FROM:<a@b>" splits into the verb MAIL and the rest
    // "FROM:<a@b>" with its case intact.
    const QByteArray rest = line.mid(verb.size()).trimmed();
    if (verb == "EHLO") {
      // A hyphen after the code announces further lines and a space marks the last, so the SIZE
      // line has to stay at the end.
      reply("250-recorder");
      if (!certificate_.isNull() && !socket_->isEncrypted()) reply("250-STARTTLS");
      reply("250-AUTH PLAIN LOGIN");
      reply("250-8BITMIME");
      reply("250 SIZE 52428800");
    } else if (verb == "HELO") {
      reply("250 recorder");
    } else if (verb == "STARTTLS") {
      if (certificate_.isNull() || socket_->isEncrypted()) return reply("502 5.5.1 Not offered");
      // Must go out before encryption starts, because the client reads it in plain text and only
      // then begins the handshake. Certificate and key are set before that handshake as well.
      reply("220 2.0.0 Ready to start TLS");
      socket_->setLocalCertificate(certificate_);
      socket_->setPrivateKey(key_);
      socket_->startServerEncryption();
      // The client starts over after the handshake.
      user_.clear();
      reset();
    } else if (verb == "AUTH") {
      const QByteArray mechanism = word(rest, 0).toUpper();
      const QByteArray initial = word(rest, 1);
      if (mechanism == "PLAIN") {
        // The response may follow on the same line or, after a 334, on the next one; both ways
        // lead to check_plain().
        if (initial.isEmpty()) {
          waiting_ = Waiting::AuthPlain;
          return reply("334 ");
        }
        return check_plain(initial);
      }
      if (mechanism == "LOGIN") {
        // A name sent along with the command skips the LoginUser state, so the next line is
        // already the password.
        if (!initial.isEmpty()) {
          login_user_ = QString::fromUtf8(QByteArray::fromBase64(initial));
          waiting_ = Waiting::LoginPassword;
          return reply("334 UGFzc3dvcmQ6");
        }
        waiting_ = Waiting::LoginUser;
        return reply("334 VXNlcm5hbWU6");
      }
      reply("504 5.5.4 Unrecognized authentication type");
    } else if (verb == "MAIL") {
      // user_ is filled only by an accepted login and emptied by STARTTLS, so a login made before
      // TLS does not count after it.
      if (!account_.user.isEmpty() && user_.isEmpty())
        return reply("530 5.7.0 Authentication required");
      // Recipients of an unfinished message would otherwise be carried into this one.
      reset();
      from_ = address_of(rest);
      reply("250 2.1.0 Ok");
    } else if (verb == "RCPT") {
      // isNull() and not isEmpty(): "MAIL FROM:<>" is a valid empty sender and must not look like
      // a missing MAIL.
      if (from_.isNull()) return reply("503 5.5.1 MAIL first");
      to_.append(address_of(rest));
      reply("250 2.1.5 Ok");
    } else if (verb == "DATA") {
      // A recipient implies a sender, as RCPT needs MAIL and reset() clears both, so this one test
      // is enough.
      if (to_.isEmpty()) return reply("503 5.5.1 RCPT first");
      waiting_ = Waiting::Data;
      reply("354 End data with <CR><LF>.<CR><LF>");
    } else if (verb == "RSET") {
      reset();
      reply("250 2.0.0 Ok");
    } else if (verb == "NOOP") {
      reply("250 2.0.0 Ok");
    } else if (verb == "QUIT") {
      reply("221 2.0.0 Bye");
      // Qt sends what is still buffered before it closes, so the 221 reaches the client.
      socket_->disconnectFromHost();
    } else {
      reply("502 5.5.2 Command not recognized");
    }
  }

  static QString address_of(const QByteArray& argument) {
    // "FROM:<a@b> SIZE=12" -> a@b
    const qsizetype colon = argument.indexOf(':');
    const QByteArray value = argument.mid(colon + 1).trimmed();
    const qsizetype open = value.indexOf('<');
    const qsizetype close = value.indexOf('>');
    if (open >= 0 && close > open) return QString::fromUtf8(value.mid(open + 1, close - open - 1));
    // Without angle brackets the first word counts, so "TO:a@b X=1" also gives a@b.
    return QString::fromUtf8(word(value, 0));
  }

  void check_plain(const QByteArray& base64) {
    waiting_ = Waiting::Command;
    // authorisation identity NUL user NUL password
    const QList<QByteArray> parts = QByteArray::fromBase64(base64).split('\0');
    // An empty identity still counts as a part: NUL, user, NUL, password splits into three, the
    // first of them empty.
    if (parts.size() != 3) {
      log_.write({{"kind", "smtp_auth"}, {"mechanism", "PLAIN"}, {"accepted", false}});
      return reply("501 5.5.2 Malformed PLAIN response");
    }
    check("PLAIN", QString::fromUtf8(parts[1]), QString::fromUtf8(parts[2]));
  }

  void check(const char* mechanism, const QString& user, const QString& password) {
    const bool accepted =
        !account_.user.isEmpty() && user == account_.user && password == account_.password;
    // Logged before the reply and for refused logins too; the password tried is left out.
    log_.write({{"kind", "smtp_auth"},
                {"mechanism", mechanism},
                {"user", user},
                {"accepted", accepted},
                {"tls", socket_->isEncrypted()}});
    if (!accepted) return reply("535 5.7.8 Authentication credentials invalid");
    user_ = user;
    reply("235 2.7.0 Authentication successful");
  }

  void data_line(const QByteArray& line) {
    // Tested before any dot is removed: a text line of one dot arrives as ".." and so does not end
    // the message.
    if (line == ".") {
      waiting_ = Waiting::Command;
      log_.write({{"kind", "smtp_mail"},
                  {"from", from_},
                  {"to", QJsonArray::fromStringList(to_)},
                  {"user", user_},
                  {"tls", socket_->isEncrypted()},
                  {"data", QString::fromUtf8(data_)}});
      reset();
      return reply("250 2.0.0 Ok: queued");
    }
    // Dot-stuffing: a line the client began with a dot got a second one.
    data_ += (line.startsWith('.') ? line.mid(1) : line) + "\r\n";
  }

  // Leaves user_ alone, so one login serves several messages. from_ becomes null again, which is
  // what RCPT tests.
  void reset() {
    from_ = QString();
    to_.clear();
    data_.clear();
  }

  QSslSocket* socket_;
  RecordLog& log_;
  const SmtpAccount& account_;
  const QSslCertificate& certificate_;
  const QSslKey& key_;
  Waiting waiting_ = Waiting::Command;
  QString login_user_;
  QString user_;
  QString from_;
  QStringList to_;
  QByteArray data_;
};

}  // namespace

SmtpRecorder::SmtpRecorder(RecordLog& log, SmtpAccount account)
    : log_(log), account_(std::move(account)) {}

bool SmtpRecorder::set_tls(const QString& cert_file, const QString& key_file, QString* error) {
  QFile cert(cert_file);
  QFile key(key_file);
  if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
    *error = "cannot read " + cert_file + " or " + key_file;
    return false;
  }
  certificate_ = QSslCertificate(&cert, QSsl::Pem);
  // QSslKey has to be told the algorithm, so RSA is tried first and elliptic curve second; a key
  // of another kind stays null and is refused below.
  key_ = QSslKey(&key, QSsl::Rsa, QSsl::Pem);
  if (key_.isNull()) {
    // The first attempt has read the file, so without going back to the start the second would
    // find no key.
    key.seek(0);
    key_ = QSslKey(&key, QSsl::Ec, QSsl::Pem);
  }
  if (certificate_.isNull() || key_.isNull()) {
    *error = cert_file + " and " + key_file + " hold no PEM certificate and key";
    return false;
  }
  return true;
}

int SmtpRecorder::start(const QString& address, int port) {
  if (!listen(QHostAddress(address), static_cast<quint16>(port))) return -1;
  return serverPort();
}

// Overridden to create a QSslSocket, which begins as plain TCP and can switch to TLS later; the
// base class would create a QTcpSocket.
void SmtpRecorder::incomingConnection(qintptr descriptor) {
  auto* socket = new QSslSocket(this);
  if (!socket->setSocketDescriptor(descriptor)) {
    delete socket;
    return;
  }
  new Session(socket, log_, account_, certificate_, key_);
}

}  // namespace corvexa::recorder
