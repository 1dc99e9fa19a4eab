#pragma once
// An SMTP server on loopback that plays a mail submission server by script
// (STARTTLS offered or not, which AUTH mechanisms, login accepted or
// refused) and records each session's login, envelope and message.
// Lives on the test's main thread; serve it with while_serving().

#include <QByteArray>
#include <QList>
#include <QSslConfiguration>
#include <QTcpServer>
#include <memory>
#include <vector>

class QSslSocket;

namespace corvexa::test {

struct SmtpScript {
  // STARTTLS is offered only when tls holds a certificate.
  QSslConfiguration tls;
  bool implicit_tls = false;  // TLS from the first byte, as on port 465
  QByteArrayList auth_mechanisms = {"PLAIN", "LOGIN"};
  bool accept_login = true;
  QByteArray login_refusal = "535 5.7.8 Authentication credentials invalid";
};

struct SmtpSession {
  bool tls_started = false;
  QByteArray auth_mechanism;
  QByteArray login_user;
  QByteArray login_password;
  QByteArray mail_from;
  QByteArrayList rcpt_to;
  QByteArray data;  // the message as sent, dot-stuffing removed
};

class SmtpRecorder : public QTcpServer {
public:
  explicit SmtpRecorder(SmtpScript script);
  ~SmtpRecorder() override;

  int port() const { return serverPort(); }
  QList<SmtpSession> sessions() const;

protected:
  void incomingConnection(qintptr descriptor) override;

private:
  struct Client;
  void on_ready_read(Client& client);
  void on_line(Client& client, const QByteArray& line);
  void on_command(Client& client, const QByteArray& line);
  void on_auth(Client& client, const QByteArray& argument);
  void finish_login(Client& client);
  static void reply(Client& client, const QByteArray& text);

  SmtpScript script_;
  std::vector<std::unique_ptr<Client>> clients_;
};

}  // namespace corvexa::test
