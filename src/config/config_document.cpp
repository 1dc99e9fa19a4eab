/*
 * Serialises through the subclass's write() and counts an announcement before emitting it, so a
 * listener that reads changes() already sees the new number.
 */
#include "config/config_document.h"

#include <QTextStream>

namespace corvexa::config {

ConfigDocument::ConfigDocument(const QString& this_config_name, QObject* parent)
    : QObject(parent), this_config_name_(this_config_name) {}

QString ConfigDocument::to_string(bool space_around_delimiters) const {
  QString text;
  QTextStream sink(&text);
  write(sink, space_around_delimiters);
  sink.flush();
  return text;
}

void ConfigDocument::notify_changed(const QString& section, QObject* origin) {
  ++changes_;
  Q_EMIT changed(this_config_name_, section, origin);
}

}  // namespace corvexa::config
