/*
 * Extracts a stream name and its frame rate from a bus message, separating foreign messages, which
 * give no value, from broken reports, which throw.
 */
#include "playback/panel/performance_message.h"

#include <stdexcept>

namespace corvexa::playback {

std::optional<StreamRate> read_performance_message(const QJsonObject& message) {
  const QJsonValue data = message.value(QStringLiteral("_data"));
  if (!data.isObject()) return std::nullopt;
  const QJsonValue tags = data[QStringLiteral("tags")];
  const QJsonValue fields = data[QStringLiteral("fields")];
  if (!tags.isObject() || !fields.isObject()) return std::nullopt;
  // A missing key reads as an undefined value, so one type check covers both absent and wrongly
  // typed entries.
  const QJsonValue source = tags[QStringLiteral("source")];
  if (!source.isString()) throw std::invalid_argument("the rate report names no source");
  const QJsonValue value = fields[QStringLiteral("val")];
  if (!value.isDouble()) throw std::invalid_argument("the rate report's val is not a number");
  return StreamRate{source.toString(), value.toDouble()};
}

}  // namespace corvexa::playback
