/*
 * Turns the pipeline's source setting into a list of ids; a missing setting gives an empty list.
 */
#include "pipelines/analytics/analytics_sources.h"

#include <QRegularExpression>

#include "config/raw_config_parser_notifable.h"

namespace corvexa::pipelines {

QStringList parse_source_list(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[,;\\r\\n]"));
  QStringList ids;
  for (const QString& item : text.split(separators, Qt::SkipEmptyParts)) {
    const QString id = item.trimmed();
    // Skipping empty parts misses blank ones: "a, ;b" splits into "a", " " and "b", and the middle
    // one goes here.
    if (!id.isEmpty()) ids << id;
  }
  return ids;
}

QStringList analytics_source_list(const config::RawConfigParserNotifable& pipeline) {
  return parse_source_list(pipeline.get("source", "sources", QString()));
}

}  // namespace corvexa::pipelines
