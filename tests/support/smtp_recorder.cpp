/*
 * Plays the server side of SMTP on a loopback port and records what each client sends. Bytes go
 * from on_ready_read() into the client's buffer and are cut into lines, and on_line() handles each
 * line according to the client's stage. Commands and login steps change that stage, fill the
 * session and send a reply. The script decides which login mechanisms and TLS modes are offered
 * and whether a login succeeds.
 */
#include "support/smtp_recorder.h"

#include <QSslSocket>

namespace corvexa::test {

// One connection: its socket, the bytes not yet forming a line, and its session. The stage says
// how the next line is read: as a command, as one of the login answers, or as message text.
struct SmtpRecorder::Client {
  enum class Stage { Command, AuthPlain, AuthLoginUser, AuthLoginPassword, Data };
  std::unique_ptr<QSslSocket> socket;
  QByteArray buffer;
  Stage stage = Stage::Command;
  SmtpSession session;
};

SmtpRecorder::SmtpRecorder(SmtpScript script) : script_(std::move(script)) {
  listen(QHostAddress::LocalHost, 0);
}

// Defined here, after Client, because destroying the elements of clients_ needs the complete type.
SmtpRecorder::~SmtpRecorder() = default;

// Returns copies in the order the clients connected. QUIT does not remove a client, so its session
// can still be read afterwards.
QList<SmtpSession> SmtpRecorder::sessions() const {
  QList<SmtpSession> sessions;
  for (const auto& client : clients_) sessions << client->session;
  return sessions;
}

void SmtpRecorder::incomingConnection(qintptr descriptor) {
  auto client = std::make_unique<Client>();
  client->socket = std::make_unique<QSslSocket>();
  client->socket->setSocketDescriptor(descriptor);
  // The Client stays at its heap address when clients_ grows, so the lambda below can hold a
  // reference to it.
  Client& added = *client;
  clients_.push_back(std::move(client));
  connect(added.socket.get(), &QSslSocket::readyRead, this,
          [this, &added] { on_ready_read(added); });
  if (script_.implicit_tls) {
    added.session.tls_started = true;
    added.socket->setSslConfiguration(script_.tls);
    added.socket->startServerEncryption();
  }
  // With implicit TLS the handshake is not finished yet; QSslSocket holds the greeting back and
  // sends it encrypted.
  reply(added, "220 recorder ESMTP ready");
}

void SmtpRecorder::on_ready_read(Client& client) {
  client.buffer += client.socket->readAll();
  qsizetype end;
  // Clients may send several lines at once or break one in the middle: "NOOP\r\nQU" handles NOOP
  // and keeps "QU" for the next read.
  while ((end = client.buffer.indexOf("\r\n")) >= 0) {
    const QByteArray line = client.buffer.left(end);
    client.buffer.remove(0, end + 2);
    on_line(client, line);
  }
}

void SmtpRecorder::on_line(Client& client, const QByteArray& line) {
  using Stage = Client::Stage;
  switch (client.stage) {
    case Stage::Command: on_command(client, line); return;
    case Stage::AuthPlain: {
      // The decoded answer has the form "\0user\0password", which splits into "", "user" and
      // "password", hence parts 1 and 2. A missing part is recorded as empty.
      const QByteArrayList parts = QByteArray::fromBase64(line).split('\0');
      client.session.login_user = parts.value(1);
      client.session.login_password = parts.value(2);
      finish_login(client);
      return;
    }
    case Stage::AuthLoginUser:
      client.session.login_user = QByteArray::fromBase64(line);
      client.stage = Stage::AuthLoginPassword;
      reply(client, "334 UGFzc3dvcmQ6");
      return;
    case Stage::AuthLoginPassword:
      client.session.login_password = QByteArray::fromBase64(line);
      finish_login(client);
      return;
    case Stage::Data:
      if (line == ".") {
        client.stage = Stage::Command;
        reply(client, "250 2.0.0 queued");
      } else {
        // Undoes SMTP dot-stuffing: a sender doubles a leading dot so that text cannot look like
        // the closing ".", and "..a" is stored as ".a".
        client.session.data += (line.startsWith("..") ? line.mid(1) : line) + "\r\n";
      }
      return;
  }
}

void SmtpRecorder::on_command(Client& client, const QByteArray& line) {
  const QByteArray verb = line.split(' ').first().toUpper();
  const QByteArray argument =
      line.indexOf(' ') < 0 ? QByteArray() : line.mid(line.indexOf(' ') + 1);
  // STARTTLS needs a certificate in the script and a connection that is still plain. Once TLS has
  // started, EHLO no longer lists it and a repeated STARTTLS gets the 502 reply.
  const bool can_tls = !script_.tls.localCertificate().isNull() && !client.session.tls_started;
  if (verb == "EHLO") {
    QByteArray text = "250-recorder\r\n";
    if (can_tls) text += "250-STARTTLS\r\n";
    if (!script_.auth_mechanisms.isEmpty())
      text += "250-AUTH " + script_.auth_mechanisms.join(' ') + "\r\n";
    // A hyphen after 250 announces more lines; the space in this one marks the last, so it has to
    // stay at the end.
    reply(client, text + "250 8BITMIME");
  } else if (verb == "STARTTLS" && can_tls) {
    reply(client, "220 2.0.0 go ahead");
    // The go-ahead must leave in plain text before encryption starts, since the client begins its
    // handshake only after reading it.
    client.socket->flush();
    client.session.tls_started = true;
    client.socket->setSslConfiguration(script_.tls);
    client.socket->startServerEncryption();
  } else if (verb == "AUTH") {
    on_auth(client, argument);
  } else if (verb == "MAIL") {
    // "FROM:<a> SIZE=10" is recorded as "<a> SIZE=10": the brackets and any parameters stay.
    client.session.mail_from = argument.mid(argument.indexOf(':') + 1).trimmed();
    reply(client, "250 2.1.0 sender ok");
  } else if (verb == "RCPT") {
    client.session.rcpt_to << argument.mid(argument.indexOf(':') + 1).trimmed();
    reply(client, "250 2.1.5 recipient ok");
  } else if (verb == "DATA") {
    client.stage = Client::Stage::Data;
    reply(client, "354 end with <CRLF>.<CRLF>");
  } else if (verb == "QUIT") {
    reply(client, "221 2.0.0 bye");
    client.socket->disconnectFromHost();
  } else if (verb == "RSET" || verb == "NOOP") {
    reply(client, "250 2.0.0 ok");
  } else {
    reply(client, "502 5.5.2 command not recognised");
  }
}

void SmtpRecorder::on_auth(Client& client, const QByteArray& argument) {
  const QByteArrayList words = argument.split(' ');
  // Recorded before the check below, so a refused mechanism also shows in the session.
  client.session.auth_mechanism = words.value(0).toUpper();
  if (!script_.auth_mechanisms.contains(client.session.auth_mechanism)) {
    reply(client, "504 5.5.4 mechanism not supported");
  } else if (client.session.auth_mechanism == "PLAIN" && words.size() > 1) {
    // The stage must be set first, because on_line() would otherwise take the response for a
    // command.
    client.stage = Client::Stage::AuthPlain;
    on_line(client, words[1]);  // the initial response, as if answered to "334"
  } else if (client.session.auth_mechanism == "PLAIN") {
    client.stage = Client::Stage::AuthPlain;
    reply(client, "334 ");
  } else {
    // Any other mechanism the script lists is handled as LOGIN, asking for user and password in
    // turn.
    client.stage = Client::Stage::AuthLoginUser;
    reply(client, "334 VXNlcm5hbWU6");
  }
}

// Ends either kind of login. The credentials are recorded but not compared with anything;
// accept_login alone decides the reply, and after a refusal the client may send AUTH again.
void SmtpRecorder::finish_login(Client& client) {
  client.stage = Client::Stage::Command;
  reply(client,
        script_.accept_login ? QByteArray("235 2.7.0 authenticated") : script_.login_refusal);
}

void SmtpRecorder::reply(Client& client, const QByteArray& text) {
  client.socket->write(text + "\r\n");
}

}  // namespace corvexa::test
