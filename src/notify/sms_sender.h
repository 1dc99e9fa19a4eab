#pragma once
// The SMS channel's request: one JSON POST to the SMS gateway's outbound
// path for the sender address. Its result is the gateway's status line.
// Blocking; any thread.

#include <QByteArray>
#include <QString>

#include "http/http_request.h"

namespace corvexa::notify {

struct SmsMessage {
  QString host;  // the gateway's host name (and port), without a scheme
  QString sender_address;
  QString receiver_address;
  QString message;
};

struct SmsOutcome {
  long status = 0;  // 0: no answer (see error)
  QString reason;
  QString error;  // transport failure; empty when the gateway answered

  bool accepted() const { return status / 100 == 2; }
  // "201 - Created", or the transport failure.
  QString summary() const;
};

class SmsSender {
public:
  explicit SmsSender(http::Timeouts timeouts = {}) : timeouts_(timeouts) {}

  // The request as it goes out, for a look before sending.
  http::Request request_for(const SmsMessage& sms) const;
  SmsOutcome send(const SmsMessage& sms) const;

private:
  http::Timeouts timeouts_;
};

}  // namespace corvexa::notify
