#pragma once
// A plain text document (alert rule JSON files, message templates): the whole
// file as one text, which readers parse themselves. Event-loop thread only.

#include <QString>

#include "config/config_document.h"

namespace corvexa::config {

class TextConfigNotifable : public ConfigDocument {
  Q_OBJECT
public:
  explicit TextConfigNotifable(const QString& this_config_name, QObject* parent = nullptr);

  bool read(const QString& path, const QString& encoding = "utf8") override;
  // Writes data() unchanged; the flag only mirrors the INI document.
  void write(QTextStream& sink, bool space_around_delimiters = true) const override;

  // Empty until read or set.
  const QString& data() const { return data_; }
  void set_data(const QString& data) { data_ = data; }
  // The encoding of the last read; empty before.
  const QString& encoding() const { return encoding_; }

private:
  QString data_;
  QString encoding_;
};

}  // namespace corvexa::config
