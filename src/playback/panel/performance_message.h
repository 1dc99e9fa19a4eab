#pragma once
// The frame-rate messages of a pipeline ("pipelines/<pipeline>/metric/fps"):
// _data.tags.source names the input stream, _data.fields.val is its frames
// per second. Pure functions.

#include <QJsonObject>
#include <QString>
#include <optional>

namespace corvexa::playback {

struct StreamRate {
  QString stream;
  double fps = 0;
};

// None for a message that is not a rate report (no _data, or _data without
// tags or fields): such messages are ignored. Throws std::invalid_argument
// for a report whose stream name or value is missing or of the wrong kind.
std::optional<StreamRate> read_performance_message(const QJsonObject& message);

}  // namespace corvexa::playback
