#include "config/text_config_notifable.h"

#include <QFile>
#include <QStringDecoder>
#include <QTextStream>

namespace corvexa::config {

TextConfigNotifable::TextConfigNotifable(const QString& this_config_name, QObject* parent)
    : ConfigDocument(this_config_name, parent) {}

bool TextConfigNotifable::read(const QString& path, const QString& encoding) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  auto decoder = QStringDecoder(encoding.toUtf8().constData());
  if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
  data_ = decoder.decode(file.readAll());
  encoding_ = encoding;
  return true;
}

void TextConfigNotifable::write(QTextStream& sink, bool /*space_around_delimiters*/) const {
  sink << data_;
}

}  // namespace corvexa::config
