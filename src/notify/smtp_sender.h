#pragma once
// Sends one composed mail over SMTP with libcurl: TLS as the destination and
// the security options demand, login with the destination's user, envelope
// sender and recipients. Blocking; any thread, one handle per call.

#include <QByteArray>
#include <chrono>

#include "notify/delivery.h"
#include "notify/mail_destination.h"
#include "notify/notify_settings.h"

namespace corvexa::notify {

class SmtpSender {
public:
  explicit SmtpSender(MailSecurity security, std::chrono::milliseconds connect_timeout,
                      std::chrono::milliseconds timeout);

  // A failure's reason carries the server's last reply ("535 5.7.8 …") where
  // there was one; the password never appears in it nor in the log.
  Delivery send(const MailDestination& mail, const QByteArray& message) const;

private:
  MailSecurity security_;
  std::chrono::milliseconds connect_timeout_;
  std::chrono::milliseconds timeout_;
};

}  // namespace corvexa::notify
