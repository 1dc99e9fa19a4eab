#pragma once
// A configuration window's journal as the tests see it: every text the manager
// passed on, in order.

#include <QStringList>

#include "config/status_messages_view.h"

namespace corvexa::config::test {

struct JournalRecorder : StatusMessagesView {
  void add_status_message(const QString& text) override { lines << text; }
  QStringList lines;
};

}  // namespace corvexa::config::test
