#pragma once
// The outcome of a send: one delivery per destination (per Slack channel,
// per Telegram chat, per webhook, per mail), each with the reason it failed.

#include <QList>
#include <QString>

namespace corvexa::notify {

struct Delivery {
  QString destination;  // as logs may show it: secrets masked
  bool delivered = false;
  QString reason;  // why it failed; empty when delivered
};

struct SendReport {
  QList<Delivery> deliveries;

  // False for a send that had nothing to deliver to.
  bool all_delivered() const;
  // One line per failed delivery: "<destination>: <reason>".
  QStringList failures() const;
};

}  // namespace corvexa::notify
