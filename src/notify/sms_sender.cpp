#include "notify/sms_sender.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "notify/notify_logging.h"

namespace corvexa::notify {

QString SmsOutcome::summary() const {
  if (!error.isEmpty()) return error;
  return QStringLiteral("%1 - %2").arg(status).arg(reason);
}

http::Request SmsSender::request_for(const SmsMessage& sms) const {
  http::Request request;
  request.method = "POST";
  request.url = QStringLiteral("http://") + sms.host +
                QStringLiteral("/API/smsmessaging/v1/outbound/") + sms.sender_address +
                QStringLiteral("/requests");
  request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
  const QJsonObject body{{QStringLiteral("address"), sms.receiver_address},
                         {QStringLiteral("message"), sms.message},
                         {QStringLiteral("senderAddress"), sms.sender_address}};
  request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
  request.timeouts = timeouts_;
  return request;
}

SmsOutcome SmsSender::send(const SmsMessage& sms) const {
  const http::Request request = request_for(sms);
  qCInfo(LOG_NOTIFY).noquote() << "sending SMS: POST" << request.url;
  const http::Response response = http::perform(request);
  SmsOutcome outcome;
  if (!response.transferred()) {
    outcome.error = response.error;
  } else {
    outcome.status = response.status;
    outcome.reason = QString::fromUtf8(response.reason);
  }
  qCInfo(LOG_NOTIFY).noquote() << "SMS gateway:" << outcome.summary();
  return outcome;
}

}  // namespace corvexa::notify
