/*
 * Reads tile values from a stream's document and the input limit from the device's limits file.
 * Both functions get their documents from the manager and report failure by the return value, with
 * the reason in an optional out parameter that is left untouched on success.
 */
#include "inputs/editor/input_tile_data.h"

#include <QFileInfo>

#include "config/configuration_manager.h"
#include "inputs/editor/input_constants.h"

namespace corvexa::inputs {

namespace {
constexpr const char* LIMITS_SECTION = "streams";
constexpr const char* LIMITS_KEY = "max_streams";
}  // namespace

std::optional<InputTileData> read_input_tile(config::ConfigurationManager& manager,
                                             const QString& stream_id, bool require_name,
                                             QString* error) {
  const QString name = manager.get_configuration_stream_fullname(stream_id);
  config::RawConfigParserNotifable* document = manager.get_configuration(name);
  if (!document) {
    if (error) *error = QStringLiteral("%1 cannot be opened").arg(name);
    return std::nullopt;
  }
  const QString section = QString::fromLatin1(config::DEFAULT_SECTION);
  // With require_name false a stream without a name still yields a tile; callers that leave such
  // streams out pass true.
  if (require_name && !document->has_option(section, KEY_NAME)) {
    if (error) *error = QStringLiteral("%1 has no %2").arg(name, KEY_NAME);
    return std::nullopt;
  }
  InputTileData data;
  data.input_id = stream_id;
  data.input_name = stream_text(*document, KEY_NAME);
  data.input_type = static_cast<int>(stream_int(*document, KEY_TYPE, 0));
  // Zero means off and any other number on, so a stored 2 counts as enabled; the two recording
  // flags follow the same rule.
  data.enable = stream_int(*document, KEY_ENABLE, 0) != 0;
  data.recording = stream_int(*document, KEY_REC_ENABLE, 0) != 0;
  data.smart_recording = stream_int(*document, KEY_SMART_REC_ENABLE, 0) != 0;
  data.problem = input_has_problem(*document);
  return data;
}

// Test the result against -1, not against zero: a stored 0 is returned as 0.
int read_device_input_limit(config::ConfigurationManager& manager, QString* problem) {
  const QString name = manager.get_configuration_limits_fullname();
  // Returns the failure value as well as noting the reason, so that each check below can leave in
  // a single statement.
  const auto fail = [&](const QString& why) {
    if (problem) *problem = QStringLiteral("No input limit in %1 (%2)").arg(name, why);
    return -1;
  };
  // Checked before the manager is asked, which tells a missing file apart from one that cannot be
  // read.
  if (!QFileInfo(manager.local_cache().absolute(name)).isFile()) return fail("no such file");
  config::RawConfigParserNotifable* limits = manager.get_configuration(name);
  if (!limits) return fail("it cannot be read");
  if (!limits->has_section(LIMITS_SECTION)) return fail("no section streams");
  if (!limits->has_option(LIMITS_SECTION, LIMITS_KEY)) return fail("no key max_streams");
  try {
    return static_cast<int>(limits->getint(LIMITS_SECTION, LIMITS_KEY));
  } catch (const std::exception&) {
    // Quotes the stored text: for "ten" the reason reads max_streams is "ten", not a whole number.
    return fail(QStringLiteral("max_streams is \"%1\", not a whole number")
                    .arg(limits->get(LIMITS_SECTION, LIMITS_KEY, QString())));
  }
}

}  // namespace corvexa::inputs
