/*
 * Keeps INI-style text in memory as an ordered list of sections, each an ordered list of keys and
 * values, plus a default section whose keys the others inherit. Both read() and read_string() end
 * in parse(), which merges into what is already held. Getters go through lookup(), which tries the
 * section first and the defaults second. Keys are stored in lower case while section names are
 * compared as written. Values stay text, and the typed getters convert them on each call.
 */
#include "config/raw_config_parser_notifable.h"

#include <QFile>
#include <QLocale>
#include <QSet>
#include <QStringDecoder>
#include <QTextStream>
#include <charconv>
#include <cmath>
#include <map>

#include "config/config_error.h"
#include "config/config_text_decoding.h"

namespace corvexa::config {

namespace {

using Kind = ConfigError::Kind;

// Entries are stored under folded keys and index_of compares exactly, so a caller's key must pass
// through here before a search.
QString fold(const QString& key) { return key.toLower(); }

// An empty name means the default section too, so get("", key) reads the defaults.
bool is_default(const QString& section) {
  return section.isEmpty() || section == QLatin1String(DEFAULT_SECTION);
}

// Counts characters, so a tab weighs as much as one space.
qsizetype indent_of(QStringView line) {
  for (qsizetype i = 0; i < line.size(); ++i)
    if (!line.at(i).isSpace()) return i;
  return 0;
}

// Only the start of a line is looked at: in "a = 1 ; note" the value is "1 ; note".
bool is_comment(QStringView stripped) {
  return stripped.startsWith(QLatin1Char('#')) || stripped.startsWith(QLatin1Char(';'));
}

// "[name]..." gives name; anything else gives nothing. An empty name is not a
// header, so "[]" falls through to the key rules and fails there.
std::optional<QString> section_header(QStringView stripped) {
  if (!stripped.startsWith(QLatin1Char('['))) return std::nullopt;
  const qsizetype close = stripped.indexOf(QLatin1Char(']'), 1);
  if (close <= 1) return std::nullopt;
  // The first "]" ends the name and the rest of the line is dropped: "[cam] x" gives "cam".
  return stripped.mid(1, close - 1).toString();
}

QString quoted(const QString& text) { return QStringLiteral("'%1'").arg(text); }

// Trailing blank lines are cut because parse() collects them before it knows whether the value
// goes on. A leading one stays: "key =" followed by an indented "x" gives "\nx".
QString join_value(const QStringList& lines) {
  if (lines.size() == 1) return lines.first();  // already stripped
  QString value = lines.join(QLatin1Char('\n'));
  qsizetype end = value.size();
  while (end > 0 && value.at(end - 1).isSpace()) --end;
  value.truncate(end);
  return value;
}

}  // namespace

int RawConfigParserNotifable::Section::index_of(const QString& key) const {
  for (int i = 0; i < entries.size(); ++i)
    if (entries.at(i).first == key) return i;
  return -1;
}

RawConfigParserNotifable::RawConfigParserNotifable(const QString& this_config_name, QObject* parent)
    : ConfigDocument(this_config_name, parent) {
  defaults_.name = QString::fromLatin1(DEFAULT_SECTION);
}

bool RawConfigParserNotifable::read(const QString& path, const QString& encoding) {
  QFile file(path);
  // False means only that the file could not be opened; malformed text throws ConfigError from
  // parse() instead.
  if (!file.open(QIODevice::ReadOnly)) return false;
  QString text = decode_config_text(file.readAll(), encoding, path);
  // The pair must be replaced before the single "\r", or each "\r\n" would become two line ends,
  // which adds blank lines to values and doubles the line numbers in errors.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  parse(text, path);
  return true;
}

void RawConfigParserNotifable::read_string(const QString& text) {
  parse(text, QStringLiteral("<string>"));
}

// Goes through the lines once and tells headers, keys and continuations apart by indentation.
// Finished and open values wait in a list until flush() stores them. A ConfigError thrown midway
// does not undo what was stored before it.
void RawConfigParserNotifable::parse(const QString& text, const QString& source) {
  // Keys being collected; a section may already hold keys from an earlier read.
  struct Open {
    Section* section = nullptr;
    QString key;
    QStringList lines;
    bool merge = false;  // the section held keys before this text: look for the key
  };
  QSet<QString> sections_seen;
  // Keys read per section; map nodes stay put, so the current one is kept by address.
  std::map<QString, QSet<QString>> keys_seen;
  QSet<QString>* current_keys = nullptr;
  Section* current = nullptr;
  // A key occurs once per section of one text, so only keys from an earlier
  // read can be replaced; looking for every key would make a section's
  // reading quadratic.
  bool current_merges = false;
  // Taken before the first line, so it tells whether an earlier read or set() left keys there, not
  // whether this text did.
  const bool defaults_merge = !defaults_.entries.isEmpty();
  QList<Open> values;
  Open* open = nullptr;  // the value that continuation lines extend
  qsizetype key_indent = 0;

  auto flush = [&values]() {
    for (const Open& value : values) {
      const QString joined = join_value(value.lines);
      // A key from an earlier read is replaced where it stands and keeps its position; a new key
      // goes to the end.
      const int at = value.merge ? value.section->index_of(value.key) : -1;
      if (at >= 0)
        value.section->entries[at].second = joined;
      else
        value.section->entries.append({value.key, joined});
    }
    values.clear();
  };

  // Views into the text: only keys and values become strings of their own.
  const QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
  for (int number = 1; number <= lines.size(); ++number) {
    const QStringView line = lines.at(number - 1);
    const QStringView stripped = line.trimmed();
    const bool comment = is_comment(stripped);
    if (stripped.isEmpty() || comment) {
      // A blank line may belong to a value that continues below; a comment
      // never does, and neither ends the value.
      if (!comment && open) open->lines.append(QString());
      continue;
    }
    const qsizetype indent = indent_of(line);
    // Comes before the header and key rules, so an indented "[x]" or "a=b" below a value is text
    // of that value. With a key at indent 2, a line at indent 2 starts a new key and one at 3
    // continues the value.
    if (open && indent > key_indent) {
      open->lines.append(stripped.toString());
      continue;
    }
    key_indent = indent;
    // Built only for an error: formatting them for every line doubles the parse time.
    const auto where = [&] {
      return QStringLiteral("%1 line %2: ").arg(quoted(source)).arg(number);
    };
    const auto shown = [&] { return QStringLiteral(": ") + quoted(stripped.toString()); };
    if (const auto name = section_header(stripped)) {
      if (is_default(*name)) {
        current = &defaults_;
        current_merges = defaults_merge;
      } else if (Section* existing = find_section(*name)) {
        // A section that exists but was not seen in this text comes from an earlier read or
        // add_section() and is merged; one seen twice in the same text is an error.
        if (sections_seen.contains(*name))
          throw ConfigError(Kind::DuplicateSection,
                            where() + QStringLiteral("section %1 occurs twice").arg(quoted(*name)));
        current = existing;
        current_merges = !existing->entries.isEmpty();
      } else {
        // Values keep pointers into the section list, so finish them first.
        flush();
        sections_.append(Section{*name, {}});
        current = &sections_.last();
        current_merges = false;
      }
      sections_seen.insert(*name);
      // The default section may open several times in one text. It finds the same key set again
      // each time, so a repeated key is still caught.
      current_keys = &keys_seen[*name];
      // Ends the last value, so an indented line after a header is read as a key. It is also
      // required after flush(), which empties the list this pointer leads into.
      open = nullptr;
      continue;
    }
    if (!current)
      throw ConfigError(
          Kind::MissingSectionHeader,
          where() + QStringLiteral("a key comes before the first [section] header") + shown());
    qsizetype delimiter = -1;
    // Whichever of the two signs comes first splits the line: "a:b=c" gives key "a" and value
    // "b=c".
    for (qsizetype i = 0; i < stripped.size(); ++i) {
      if (stripped.at(i) == QLatin1Char('=') || stripped.at(i) == QLatin1Char(':')) {
        delimiter = i;
        break;
      }
    }
    // Folded in place: one string per key.
    const QString key =
        stripped.left(std::max<qsizetype>(delimiter, 0)).trimmed().toString().toLower();
    if (delimiter < 0)
      throw ConfigError(Kind::Parsing,
                        where() + QStringLiteral("a key line needs \"=\" or \":\"") + shown());
    if (key.isEmpty())
      throw ConfigError(Kind::Parsing,
                        where() +
                            QStringLiteral("a key line needs a key before its \"%1\"")
                                .arg(stripped.at(delimiter)) +
                            shown());
    // The key is already folded, so "Rate" and "rate" in one section collide.
    if (current_keys->contains(key))
      throw ConfigError(Kind::DuplicateOption,
                        where() + QStringLiteral("key %1 occurs twice in section %2")
                                      .arg(quoted(key), quoted(current->name)));
    current_keys->insert(key);
    values.append(
        Open{current, key, {stripped.mid(delimiter + 1).trimmed().toString()}, current_merges});
    // Taken anew after each append, because growing the list can move its elements.
    open = &values.last();
  }
  // Values read since the last new section are still waiting here.
  flush();
}

// Writes the defaults first, and only if they hold keys; other sections are written even when
// empty. Comments were dropped while parsing, so they do not appear in the output.
void RawConfigParserNotifable::write(QTextStream& sink, bool space_around_delimiters) const {
  const QString delimiter = space_around_delimiters ? QStringLiteral(" = ") : QStringLiteral("=");
  auto write_section = [&](const Section& section) {
    sink << '[' << section.name << "]\n";
    for (const Item& entry : section.entries) {
      sink << entry.first << delimiter;
      // The tab makes each further line deeper than its key, so parse() reads it as a
      // continuation: "a\nb" is written as "a", line end, tab, "b".
      if (entry.second.contains(QLatin1Char('\n')))
        sink << QString(entry.second).replace(QLatin1Char('\n'), QLatin1String("\n\t"));
      else
        sink << entry.second;
      sink << '\n';
    }
    // When read back, this blank line is first collected into the section's last value and then
    // cut by join_value().
    sink << '\n';
  };
  if (!defaults_.entries.isEmpty()) write_section(defaults_);
  for (const Section& section : sections_) write_section(section);
}

QStringList RawConfigParserNotifable::sections() const {
  QStringList names;
  names.reserve(sections_.size());
  for (const Section& section : sections_) names.append(section.name);
  return names;
}

bool RawConfigParserNotifable::has_section(const QString& section) const {
  return find_section(section) != nullptr;
}

void RawConfigParserNotifable::add_section(const QString& section) {
  if (is_default(section))
    throw ConfigError(Kind::Value, QStringLiteral("Invalid section name: %1").arg(quoted(section)));
  if (has_section(section))
    throw ConfigError(Kind::DuplicateSection,
                      QStringLiteral("Section %1 already exists").arg(quoted(section)));
  sections_.append(Section{section, {}});
}

// The default section is not in this list, so asking to remove it returns false.
bool RawConfigParserNotifable::remove_section(const QString& section) {
  for (qsizetype i = 0; i < sections_.size(); ++i) {
    if (sections_.at(i).name == section) {
      sections_.removeAt(i);
      return true;
    }
  }
  return false;
}

bool RawConfigParserNotifable::has_option(const QString& section, const QString& key) const {
  const QString folded = fold(key);
  // An inherited key counts for any section that exists. An unknown section gives false here,
  // where lookup() would throw.
  if (defaults_.index_of(folded) >= 0) return is_default(section) || has_section(section);
  if (is_default(section)) return false;
  const Section* own = find_section(section);
  return own && own->index_of(folded) >= 0;
}

// Touches the section's own entry only. An inherited key returns false, and after an overriding
// key is removed the default's value shows through again. An unknown section throws.
bool RawConfigParserNotifable::remove_option(const QString& section, const QString& key) {
  Section& target = section_or_default(section);
  const int at = target.index_of(fold(key));
  if (at < 0) return false;
  target.entries.removeAt(at);
  return true;
}

QList<RawConfigParserNotifable::Item> RawConfigParserNotifable::items(
    const QString& section) const {
  const Section& own = section_or_default(section);
  // Starts from a copy of the defaults and overrides in place: defaults a=1, b=2 with own b=3, c=4
  // give a=1, b=3, c=4.
  QList<Item> result = defaults_.entries;
  if (&own == &defaults_) return result;
  for (const Item& entry : own.entries) {
    const auto inherited = std::find_if(
        result.begin(), result.end(), [&](const Item& item) { return item.first == entry.first; });
    if (inherited != result.end())
      inherited->second = entry.second;
    else
      result.append(entry);
  }
  return result;
}

QStringList RawConfigParserNotifable::options(const QString& section) const {
  // The section's own keys come first here, unlike in items(): the same example gives b, c, a.
  const Section& own = section_or_default(section);
  QStringList keys;
  for (const Item& entry : own.entries) keys.append(entry.first);
  if (&own == &defaults_) return keys;
  for (const Item& entry : defaults_.entries)
    if (own.index_of(entry.first) < 0) keys.append(entry.first);
  return keys;
}

// A missing key gives nullopt but an unknown section throws, which is why the getters with a
// fallback check the section first.
std::optional<QString> RawConfigParserNotifable::lookup(const QString& section,
                                                        const QString& key) const {
  const QString folded = fold(key);
  const Section& own = section_or_default(section);
  int at = own.index_of(folded);
  if (at >= 0) return own.entries.at(at).second;
  at = defaults_.index_of(folded);
  if (at >= 0) return defaults_.entries.at(at).second;
  return std::nullopt;
}

QString RawConfigParserNotifable::get(const QString& section, const QString& key) const {
  if (auto value = lookup(section, key)) return *value;
  throw ConfigError(
      Kind::NoOption,
      QStringLiteral("No option %1 in section: %2").arg(quoted(fold(key)), quoted(section)));
}

QString RawConfigParserNotifable::get(const QString& section, const QString& key,
                                      const QString& fallback) const {
  if (!is_default(section) && !has_section(section)) return fallback;
  return lookup(section, key).value_or(fallback);
}

namespace {

qint64 to_int(const QString& text) {
  bool ok = false;
  // Decimal only: "0x10", "1.5" and numbers beyond 64 bits all throw.
  const qint64 value = text.trimmed().toLongLong(&ok, 10);
  if (!ok)
    throw ConfigError(
        Kind::Value,
        QStringLiteral("invalid literal for int() with base 10: %1").arg(quoted(text)));
  return value;
}

double to_float(const QString& text) {
  bool ok = false;
  // The C locale keeps the point as decimal sign whatever the user's locale is.
  const double value = QLocale::c().toDouble(text.trimmed(), &ok);
  if (!ok)
    throw ConfigError(Kind::Value,
                      QStringLiteral("could not convert string to float: %1").arg(quoted(text)));
  return value;
}

bool to_bool(const QString& text) {
  static const QStringList truthy{"1", "yes", "true", "on"};
  static const QStringList falsy{"0", "no", "false", "off"};
  // Case does not matter, but only the listed words count; "2" throws.
  const QString folded = text.toLower();
  if (truthy.contains(folded)) return true;
  if (falsy.contains(folded)) return false;
  throw ConfigError(Kind::Value, QStringLiteral("Not a boolean: %1").arg(text));
}

}  // namespace

qint64 RawConfigParserNotifable::getint(const QString& section, const QString& key) const {
  return to_int(get(section, key));
}

// The fallback stands in for a missing section or key only; a value that is present but not a
// number still throws.
qint64 RawConfigParserNotifable::getint(const QString& section, const QString& key,
                                        qint64 fallback) const {
  if (!is_default(section) && !has_section(section)) return fallback;
  const auto value = lookup(section, key);
  return value ? to_int(*value) : fallback;
}

double RawConfigParserNotifable::getfloat(const QString& section, const QString& key) const {
  return to_float(get(section, key));
}

double RawConfigParserNotifable::getfloat(const QString& section, const QString& key,
                                          double fallback) const {
  if (!is_default(section) && !has_section(section)) return fallback;
  const auto value = lookup(section, key);
  return value ? to_float(*value) : fallback;
}

bool RawConfigParserNotifable::getboolean(const QString& section, const QString& key) const {
  return to_bool(get(section, key));
}

bool RawConfigParserNotifable::getboolean(const QString& section, const QString& key,
                                          bool fallback) const {
  if (!is_default(section) && !has_section(section)) return fallback;
  const auto value = lookup(section, key);
  return value ? to_bool(*value) : fallback;
}

// Writes into the named section itself, so setting an inherited key creates an override and leaves
// the default as it was. The section must exist, or this throws.
void RawConfigParserNotifable::set(const QString& section, const QString& key,
                                   const QString& value) {
  Section& target = section_or_default(section);
  const QString folded = fold(key);
  const int at = target.index_of(folded);
  if (at >= 0)
    target.entries[at].second = value;
  else
    target.entries.append({folded, value});
}

// Without this overload a string literal would pick the bool one, since C++ prefers the built-in
// pointer-to-bool conversion to constructing a QString.
void RawConfigParserNotifable::set(const QString& section, const QString& key, const char* value) {
  set(section, key, QString::fromUtf8(value));
}

// to_bool() ignores case, so getboolean() reads both words back.
void RawConfigParserNotifable::set(const QString& section, const QString& key, bool value) {
  set(section, key, value ? QStringLiteral("True") : QStringLiteral("False"));
}

QString RawConfigParserNotifable::format_float(double value) {
  if (std::isnan(value)) return QStringLiteral("nan");
  if (std::isinf(value)) return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
  // The shortest round-trip digits come from to_chars; the layout follows the
  // usual repr rule: positional for exponents -4..15, scientific otherwise.
  char buffer[64];
  // The buffer is ample: the longest shortest-form double, such as "-1.7976931348623157e+308",
  // takes 24 characters.
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  const QString scientific = QString::fromLatin1(buffer, end - buffer);
  const qsizetype e_at = scientific.indexOf(QLatin1Char('e'));
  QString mantissa = scientific.left(e_at);
  const int exponent = scientific.mid(e_at + 1).toInt();
  const bool negative = mantissa.startsWith(QLatin1Char('-'));
  if (negative) mantissa.remove(0, 1);
  const QString digits = mantissa.remove(QLatin1Char('.'));
  const QString sign = negative ? QStringLiteral("-") : QString();
  // 1e16 gives "1e+16" and 1.5e-7 gives "1.5e-07"; the exponent has at least two digits.
  if (exponent < -4 || exponent >= 16) {
    QString text = sign + digits.left(1);
    if (digits.size() > 1) text += QLatin1Char('.') + digits.mid(1);
    const QString power = QString::number(std::abs(exponent)).rightJustified(2, QLatin1Char('0'));
    return text + (exponent < 0 ? QStringLiteral("e-") : QStringLiteral("e+")) + power;
  }
  // For 0.00012 the digits are "12" and the exponent is -4, so three zeros follow the point.
  if (exponent < 0)
    return sign + QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
  const qsizetype whole = exponent + 1;
  // 1500 has digits "15" and exponent 3, so it is padded to "1500" and gets ".0"; 12.5 has digits
  // "125" and exponent 1 and splits into "12" and "5".
  const QString integer = digits.left(whole).leftJustified(whole, QLatin1Char('0'));
  const QString fraction = digits.size() > whole ? digits.mid(whole) : QStringLiteral("0");
  return sign + integer + QLatin1Char('.') + fraction;
}

const RawConfigParserNotifable::Section* RawConfigParserNotifable::find_section(
    const QString& section) const {
  for (const Section& candidate : sections_)
    if (candidate.name == section) return &candidate;
  return nullptr;
}

// The pointer leads into sections_ and holds only until a section is added or removed.
RawConfigParserNotifable::Section* RawConfigParserNotifable::find_section(const QString& section) {
  for (Section& candidate : sections_)
    if (candidate.name == section) return &candidate;
  return nullptr;
}

// The default section always exists, so only other names can throw.
const RawConfigParserNotifable::Section& RawConfigParserNotifable::section_or_default(
    const QString& section) const {
  if (is_default(section)) return defaults_;
  if (const Section* own = find_section(section)) return *own;
  throw ConfigError(Kind::NoSection, QStringLiteral("No section: %1").arg(quoted(section)));
}

RawConfigParserNotifable::Section& RawConfigParserNotifable::section_or_default(
    const QString& section) {
  // Reuses the const search; casting const away is allowed because this object is not const here.
  return const_cast<Section&>(std::as_const(*this).section_or_default(section));
}

}  // namespace corvexa::config
