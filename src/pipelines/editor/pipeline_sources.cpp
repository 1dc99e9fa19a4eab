/*
 * Turns the stored text of a pipeline's inputs into an ordered list of stream ids and back; for
 * example "a; b,,a" parses to a, b, a, and joining these gives "a,b,a".
 */
#include "pipelines/editor/pipeline_sources.h"

#include <QRegularExpression>

#include "config/raw_config_parser_notifable.h"

namespace corvexa::pipelines {

QStringList parse_source_list(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[;,\\r\\n]"));
  QStringList ids;
  for (const QString& item : text.split(separators)) {
    const QString id = item.trimmed();
    // Repeated ids stay, because dropping one would shift the position of every later stream.
    if (!id.isEmpty()) ids.append(id);
  }
  return ids;
}

QStringList get_source_list_from_config(const config::RawConfigParserNotifable* document) {
  if (!document) return {};
  return parse_source_list(
      document->get(QLatin1String(SOURCE_SECTION), QLatin1String(SOURCES_KEY), QString()));
}

QString join_source_list(const QStringList& stream_ids) {
  return stream_ids.join(QLatin1Char(','));
}

}  // namespace corvexa::pipelines
