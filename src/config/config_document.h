#pragma once
// What the INI and the text documents share: a name fixed at birth, a count of
// announced changes and the `changed` notification that editors listen to.
// Event-loop thread only; notifications are direct, so notify_changed returns
// after every listener has reacted.

#include <QObject>
#include <QString>

class QTextStream;

namespace corvexa::config {

class ConfigDocument : public QObject {
  Q_OBJECT
public:
  explicit ConfigDocument(const QString& this_config_name, QObject* parent = nullptr);

  // The document's path relative to the device root ("etc/ai/limits.ini").
  const QString& this_config_name() const { return this_config_name_; }
  // How often notify_changed was called since the document was made.
  int changes() const { return changes_; }

  // Loads a local file; a file that cannot be opened leaves the document
  // empty and returns false. Throws ConfigError on text the kind rejects.
  virtual bool read(const QString& path, const QString& encoding) = 0;
  // Serialises the whole document into the sink.
  virtual void write(QTextStream& sink, bool space_around_delimiters = true) const = 0;
  // write() into a string.
  QString to_string(bool space_around_delimiters = true) const;

  // Writers change the document first and then call this once, naming the
  // section they touched and themselves, so they can ignore their own echo.
  void notify_changed(const QString& section, QObject* origin);

Q_SIGNALS:
  void changed(const QString& config_name, const QString& section, QObject* origin);

private:
  QString this_config_name_;
  int changes_ = 0;
};

}  // namespace corvexa::config
