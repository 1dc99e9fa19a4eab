/*
 * Converts the fill colour text to a map of class id to colour and back. Parsing skips bad entries
 * instead of failing, so a text that is parsed and formatted again comes back without them.
 */
#include "pipelines/models/blend_colors.h"

#include <QStringList>

#include "config/color_format.h"
#include "pipelines/pipelines_logging.h"

namespace corvexa::pipelines {

namespace {
const QString ENTRY_DELIMITER = QStringLiteral(":");
const QString CHANNEL_DELIMITER = QStringLiteral(",");
}  // namespace

BlendColors parse_blend_colors(const QString& text) {
  BlendColors colours;
  const QStringList entries = text.split(ENTRY_DELIMITER, Qt::SkipEmptyParts);
  for (const QString& raw : entries) {
    const QString entry = raw.trimmed();
    // Only the first comma splits the entry: "2,1.00,0.00,0.00,0.50" gives id 2 and leaves
    // "1.00,0.00,0.00,0.50" for the colour.
    const qsizetype comma = entry.indexOf(CHANNEL_DELIMITER);
    if (comma < 0) {
      qCWarning(LOG_MODELS).noquote() << "Fill colour entry without a class id ignored:" << entry;
      continue;
    }
    bool id_ok = false;
    const int id = entry.left(comma).trimmed().toInt(&id_ok);
    const QColor colour = config::color_from_str(entry.mid(comma + 1), CHANNEL_DELIMITER);
    if (!id_ok || id < 0 || !colour.isValid()) {
      qCWarning(LOG_MODELS).noquote() << "Unreadable fill colour entry ignored:" << entry;
      continue;
    }
    // For a repeated id the last readable entry wins.
    colours.insert(id, colour);
  }
  return colours;
}

QString format_blend_colors(const BlendColors& colours) {
  QStringList entries;
  for (auto it = colours.cbegin(); it != colours.cend(); ++it)
    entries << QString::number(it.key()) + CHANNEL_DELIMITER +
                   config::color_to_str(it.value(), CHANNEL_DELIMITER);
  return entries.join(ENTRY_DELIMITER);
}

}  // namespace corvexa::pipelines
