#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>

namespace corvexa::recorder {

class RecordLog;

struct SmtpAccount {
  // Empty user: every login is refused and mail needs none.
  QString user;
  QString password;
};

// A plain SMTP listener that records what a mail client sends: every login
// attempt (AUTH PLAIN or LOGIN, accepted only for the configured account) and
// every message with its envelope and DATA. With a certificate and key it
// offers STARTTLS. Runs on the thread of the event loop that created it.
class SmtpRecorder : public QTcpServer {
public:
  SmtpRecorder(RecordLog& log, SmtpAccount account);

  // False with the reason when the files do not hold a certificate and key.
  bool set_tls(const QString& cert_file, const QString& key_file, QString* error);
  int start(const QString& address, int port);

protected:
  void incomingConnection(qintptr descriptor) override;

private:
  RecordLog& log_;
  SmtpAccount account_;
  QSslCertificate certificate_;
  QSslKey key_;
};

}  // namespace corvexa::recorder
