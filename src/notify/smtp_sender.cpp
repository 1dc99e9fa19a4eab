#include "notify/smtp_sender.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "http/curl_handles.h"
#include "notify/notify_logging.h"
#include "notify/secret_redaction.h"

namespace corvexa::notify {
namespace {

using Easy = http::CurlEasy;
using Slist = http::CurlSlist;

void append(Slist& list, const QByteArray& line) { http::append_line(list, line); }

QByteArray envelope_address(const QString& address) { return '<' + address.toUtf8() + '>'; }

struct Conversation {
  QByteArray message;
  qsizetype sent = 0;
  QByteArray last_reply;  // the server's last reply line
  QStringList secrets;
};

size_t on_read(char* buffer, size_t size, size_t count, void* user) {
  auto& conversation = *static_cast<Conversation*>(user);
  const size_t room = size * count;
  const size_t left = size_t(conversation.message.size() - conversation.sent);
  const size_t bytes = std::min(room, left);
  std::memcpy(buffer, conversation.message.constData() + conversation.sent, bytes);
  conversation.sent += qsizetype(bytes);
  return bytes;
}

// What of a command the log may show: the verb, never AUTH data nor the
// base64 user name and password sent in answer to a challenge.
QByteArray shown_command(const QByteArray& line) {
  const QByteArray verb = line.split(' ').first().toUpper();
  static const QByteArrayList plain = {"EHLO", "HELO", "STARTTLS", "MAIL", "RCPT",
                                       "DATA", "QUIT", "RSET",     "NOOP"};
  if (plain.contains(verb)) return line;
  if (verb != "AUTH") return MASK;
  const QByteArrayList words = line.split(' ');
  return words.size() > 2 ? words[0] + ' ' + words[1] + ' ' + MASK : line;
}

int on_debug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto& conversation = *static_cast<Conversation*>(user);
  const QByteArray text = QByteArray(data, qsizetype(size)).trimmed();
  if (text.isEmpty()) return 0;
  if (type == CURLINFO_HEADER_IN) {
    for (const QByteArray& line : text.split('\n')) {
      conversation.last_reply = line.trimmed();
      qCDebug(LOG_NOTIFY).noquote() << "smtp <" << QString::fromUtf8(conversation.last_reply);
    }
  } else if (type == CURLINFO_HEADER_OUT) {
    qCDebug(LOG_NOTIFY).noquote() << "smtp >" << QString::fromUtf8(shown_command(text));
  } else if (type == CURLINFO_TEXT) {
    qCDebug(LOG_NOTIFY).noquote() << "smtp:"
                                  << redact(QString::fromUtf8(text), conversation.secrets);
  }
  return 0;
}

QString failure_reason(CURLcode code, const char* detail, const Conversation& conversation) {
  QString reason =
      *detail ? QString::fromUtf8(detail) : QString::fromUtf8(curl_easy_strerror(code));
  // libcurl names the reply code only; the server's text says why.
  const bool server_refused =
      !conversation.last_reply.isEmpty() &&
      (conversation.last_reply.startsWith('4') || conversation.last_reply.startsWith('5'));
  if (server_refused)
    reason += QStringLiteral(" (server: %1)").arg(QString::fromUtf8(conversation.last_reply));
  return redact(reason, conversation.secrets);
}

}  // namespace

SmtpSender::SmtpSender(MailSecurity security, std::chrono::milliseconds connect_timeout,
                       std::chrono::milliseconds timeout)
    : security_(std::move(security)), connect_timeout_(connect_timeout), timeout_(timeout) {}

Delivery SmtpSender::send(const MailDestination& mail, const QByteArray& message) const {
  http::ensure_curl_global_init();
  Delivery delivery;
  const QString scheme =
      mail.tls == MailTls::Implicit ? QStringLiteral("smtps") : QStringLiteral("smtp");
  const QByteArray url =
      QStringLiteral("%1://%2:%3").arg(scheme, mail.server).arg(mail.port).toUtf8();
  delivery.destination = QStringLiteral("mailtos://%1:%2@%3").arg(mail.user, MASK, mail.domain);
  Easy curl(curl_easy_init());
  if (!curl) {
    delivery.reason = QStringLiteral("libcurl could not make a handle");
    return delivery;
  }
  Conversation conversation{message, 0, {}, {mail.password}};
  char error[CURL_ERROR_SIZE] = {};
  const QByteArray user = mail.user.toUtf8();
  const QByteArray password = mail.password.toUtf8();
  const QByteArray from = envelope_address(mail.from);
  const QByteArray ca_file = security_.ca_file.toUtf8();
  Slist recipients;
  try {
    for (const QString& address : mail.all_recipients())
      append(recipients, envelope_address(address));
  } catch (const std::bad_alloc&) {
    delivery.reason = QStringLiteral("out of memory");
    return delivery;
  }
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.constData());
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(connect_timeout_.count()));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, long(timeout_.count()));
  // Implicit TLS is TLS whatever this says; on the submission port only an
  // explicit choice lets the password go out in the clear.
  curl_easy_setopt(handle, CURLOPT_USE_SSL,
                   long(security_.require_tls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
  if (!ca_file.isEmpty()) curl_easy_setopt(handle, CURLOPT_CAINFO, ca_file.constData());
  if (security_.allow_self_signed) {
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
  }
  if (!user.isEmpty()) curl_easy_setopt(handle, CURLOPT_USERNAME, user.constData());
  if (!password.isEmpty()) curl_easy_setopt(handle, CURLOPT_PASSWORD, password.constData());
  curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from.constData());
  curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
  curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
  curl_easy_setopt(handle, CURLOPT_READFUNCTION, on_read);
  curl_easy_setopt(handle, CURLOPT_READDATA, &conversation);
  curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, on_debug);
  curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &conversation);

  const CURLcode code = curl_easy_perform(handle);
  if (code == CURLE_OK) {
    delivery.delivered = true;
  } else {
    delivery.reason = failure_reason(code, error, conversation);
  }
  return delivery;
}

}  // namespace corvexa::notify
