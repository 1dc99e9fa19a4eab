#pragma once
// An INI document in the dialect the device services read: "[section]"
// headers, "key = value" or "key : value", keys folded to lower case, full-line
// "#"/";" comments dropped, indented continuation lines, no interpolation, and
// a DEFAULT section whose keys every section inherits on lookup.
// Values are kept as text; numbers and truth values become text when set.
// Event-loop thread only.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <concepts>
#include <optional>

#include "config/config_document.h"

namespace corvexa::config {

inline constexpr const char* DEFAULT_SECTION = "DEFAULT";

class RawConfigParserNotifable : public ConfigDocument {
  Q_OBJECT
public:
  using Item = QPair<QString, QString>;

  explicit RawConfigParserNotifable(const QString& this_config_name, QObject* parent = nullptr);

  // Reading merges into what is already there; a section or key may occur only
  // once per text. Errors throw ConfigError and leave a partly read document,
  // which callers discard.
  bool read(const QString& path, const QString& encoding = "utf8") override;
  void read_string(const QString& text);
  void write(QTextStream& sink, bool space_around_delimiters = true) const override;

  // Sections in order, without DEFAULT.
  QStringList sections() const;
  // False for DEFAULT, which is not a section of its own.
  bool has_section(const QString& section) const;
  // Throws when the section exists or is DEFAULT.
  void add_section(const QString& section);
  bool remove_section(const QString& section);
  // True when the key is in the section or inherited from DEFAULT; false for
  // a missing section.
  bool has_option(const QString& section, const QString& key) const;
  // Throws when the section is missing.
  bool remove_option(const QString& section, const QString& key);
  // DEFAULT's pairs in order, then the section's own new keys; a key in both
  // carries the section's value at DEFAULT's place. Throws for a missing section.
  QList<Item> items(const QString& section) const;
  // The section's own keys, then inherited keys it does not shadow.
  QStringList options(const QString& section) const;

  // The value in the section, else in DEFAULT. Without a fallback a missing
  // section or key throws; with one, it is returned instead.
  QString get(const QString& section, const QString& key) const;
  QString get(const QString& section, const QString& key, const QString& fallback) const;
  qint64 getint(const QString& section, const QString& key) const;
  qint64 getint(const QString& section, const QString& key, qint64 fallback) const;
  double getfloat(const QString& section, const QString& key) const;
  double getfloat(const QString& section, const QString& key, double fallback) const;
  bool getboolean(const QString& section, const QString& key) const;
  bool getboolean(const QString& section, const QString& key, bool fallback) const;

  // Stores into an existing section or DEFAULT; throws for any other section.
  // An existing key keeps its place, a new one goes to the end.
  void set(const QString& section, const QString& key, const QString& value);
  void set(const QString& section, const QString& key, const char* value);
  void set(const QString& section, const QString& key, bool value);
  template <std::integral T>
  requires(!std::same_as<T, bool>) void set(const QString& section, const QString& key, T value) {
    set(section, key, QString::number(static_cast<qint64>(value)));
  }
  template <std::floating_point T>
  void set(const QString& section, const QString& key, T value) {
    set(section, key, format_float(static_cast<double>(value)));
  }

  // The shortest text that reads back to the same double, always with a
  // fraction or an exponent ("0.25", "5.0", "1e-05", "1e+16").
  static QString format_float(double value);

private:
  struct Section {
    QString name;
    QList<Item> entries;
    int index_of(const QString& key) const;
  };

  // Source names the text in error messages.
  void parse(const QString& text, const QString& source);
  const Section* find_section(const QString& section) const;
  Section* find_section(const QString& section);
  // DEFAULT for its own name, the section otherwise; throws when missing.
  const Section& section_or_default(const QString& section) const;
  Section& section_or_default(const QString& section);
  std::optional<QString> lookup(const QString& section, const QString& key) const;

  Section defaults_;
  QList<Section> sections_;
};

}  // namespace corvexa::config
