/*
 * Stamps each message as a journal line, appends it to a read-only log editor and refits the line
 * number margin.
 */
#include "config/status_messages_widget.h"

#include "config/highlighting.h"

namespace corvexa::config {

StatusMessagesWidget::StatusMessagesWidget(QWidget* parent) : ConfigTextEditor(parent) {
  setReadOnly(true);
  set_highlighting(Highlighting::LOG);
}

void StatusMessagesWidget::add_status_message(const QString& text) {
  append(journal_line(text) + "\n");
  fit_line_number_margin();
}

}  // namespace corvexa::config
