/*
 * Holds a configuration file as one decoded text, without parsing it, and writes that text back
 * unchanged.
 */
#include "config/text_config_notifable.h"

#include "config/config_text_decoding.h"

#include <QFile>
#include <QTextStream>

namespace corvexa::config {

TextConfigNotifable::TextConfigNotifable(const QString& this_config_name, QObject* parent)
    : ConfigDocument(this_config_name, parent) {}

bool TextConfigNotifable::read(const QString& path, const QString& encoding) {
  QFile file(path);
  // A file that cannot be opened leaves the earlier text and encoding in place.
  if (!file.open(QIODevice::ReadOnly)) return false;
  data_ = decode_config_text(file.readAll(), encoding, path);
  encoding_ = encoding;
  return true;
}

void TextConfigNotifable::write(QTextStream& sink, bool /*space_around_delimiters*/) const {
  sink << data_;
}

}  // namespace corvexa::config
