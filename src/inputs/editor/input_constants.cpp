/*
 * Holds the fixed tables of input types and substreams and small helpers that read a stream
 * document defensively. Types are passed through offered_input_type(), so an unknown stored number
 * is shown as type 0. The document overload of input_has_problem() builds on stream_int() and
 * stream_text() and leaves the decision to the plain one.
 */
#include "inputs/editor/input_constants.h"

#include <QStringList>

#include "config/raw_config_parser_notifable.h"

namespace corvexa::inputs {

const QList<QPair<int, QString>>& INPUT_TYPES() {
  static const QList<QPair<int, QString>> types{{0, QStringLiteral("Black test signal")},
                                                {1, QStringLiteral("USB cam on device")},
                                                {2, QStringLiteral("URI")},
                                                {3, QStringLiteral("MultiURI")},
                                                {4, QStringLiteral("RTSP")},
                                                {5, QStringLiteral("Folder on device")}};
  return types;
}

const QStringList& RTSP_SUBSTREAMS() {
  static const QStringList labels{QStringLiteral("Hi quality substream"),
                                  QStringLiteral("Low quality substream (optional)"),
                                  QStringLiteral("Thermal imaging substream (optional)")};
  return labels;
}

// Position i here belongs to position i of RTSP_SUBSTREAMS(); the local test tab walks both with
// one index, so change them together.
const QStringList& RTSP_SUBSTREAM_KEYS() {
  static const QStringList keys{QString::fromLatin1(KEY_URI), QString::fromLatin1(KEY_URI_L),
                                QString::fromLatin1(KEY_URI_T)};
  return keys;
}

// Takes 64 bits so that the comparison happens before any narrowing: 4294967300 gives 0 instead of
// wrapping round to 4.
int offered_input_type(qint64 type) {
  for (const auto& entry : INPUT_TYPES())
    if (entry.first == type) return entry.first;
  return 0;
}

QString input_type_label(int type) {
  const int offered = offered_input_type(type);
  for (const auto& entry : INPUT_TYPES())
    if (entry.first == offered) return entry.second;
  return INPUT_TYPES().first().second;
}

QString input_name_pattern() {
  QString mask = QString::fromLatin1(REGEXP_INPUT_NAME_TEXT_MASK);
  // The mask doubles the braces of the quantifier around its two fields.
  mask.replace(QStringLiteral("{{{},{}}}"), QStringLiteral("{%1,%2}"));
  // The first arg() fills %1 with 3 and the second %2 with 64, so the quantifier ends up as
  // {3,64}.
  return mask.arg(MIN_INPUT_NAME).arg(MAX_INPUT_NAME);
}

// Type 0 needs no address, so it never counts as a problem; a uri of spaces alone does for any
// type above it.
bool input_has_problem(int type, const QString& uri) { return type > 0 && uri.trimmed().isEmpty(); }

// A missing or unreadable type reads as 0 and so raises no problem. Only "uri" is looked at: an
// RTSP input with just "uri_l" filled is still flagged.
bool input_has_problem(const config::RawConfigParserNotifable& document) {
  return input_has_problem(static_cast<int>(stream_int(document, KEY_TYPE, 0)),
                           stream_text(document, KEY_URI));
}

qint64 stream_int(const config::RawConfigParserNotifable& document, const char* key,
                  qint64 fallback) {
  // The fallback passed to getint() serves a missing key, the catch a value that makes it throw,
  // so callers need no handling of their own.
  try {
    return document.getint(QString::fromLatin1(config::DEFAULT_SECTION), QString::fromLatin1(key),
                           fallback);
  } catch (const std::exception&) {
    return fallback;
  }
}

QString stream_text(const config::RawConfigParserNotifable& document, const char* key,
                    const QString& fallback) {
  return document.get(QString::fromLatin1(config::DEFAULT_SECTION), QString::fromLatin1(key),
                      fallback);
}

QString stream_id(int number) {
  return QString::fromLatin1(STREAM_ID_PREFIX) + QString::number(number);
}

}  // namespace corvexa::inputs
