#pragma once
// Where the notification services are and how strictly their transport is
// checked. The defaults are the public services with full TLS checks; tests
// point the addresses at loopback stand-ins and relax the checks explicitly.

#include <QString>
#include <chrono>

#include "http/http_request.h"

namespace corvexa::notify {

struct MailSecurity {
  // Off only for a plain loopback stand-in: with it off, mail on the
  // submission port goes out without STARTTLS, passwords included.
  bool require_tls = true;
  QString ca_file;  // empty: the system's certificate authorities
  // Accept any certificate and host name (a self-signed test server).
  bool allow_self_signed = false;
};

struct NotifySettings {
  QString slack_api_base = QStringLiteral("https://slack.com/api/");
  QString telegram_api_base = QStringLiteral("https://api.telegram.org/");
  // Discord and Teams webhooks must be https unless this is set (stand-ins
  // on loopback speak plain HTTP).
  bool allow_plain_http_webhooks = false;
  MailSecurity mail;
  http::Timeouts http_timeouts{std::chrono::milliseconds(10000), std::chrono::milliseconds(20000)};
  std::chrono::milliseconds smtp_connect_timeout{10000};
  // The whole SMTP conversation, message included.
  std::chrono::milliseconds smtp_timeout{60000};
};

}  // namespace corvexa::notify
