/*
 * Supplies the factory for live windows and registers it under the live window class, so that
 * openers can create one from a record. The factory derives the title, picks the player variant
 * from the settings and falls back to the live icon.
 */
#include "playback/live_window/live_window_classes.h"

#include "core/resource_names.h"
#include "core/settings.h"
#include "playback/live_window/live_stream_filtered.h"
#include "shell/window_openers.h"

namespace corvexa::playback {

QString live_window_title(const QJsonObject& record) {
  const QJsonValue stream =
      record.contains("stream") ? record.value("stream") : record.value("pipeline");
  // A record named Gate with stream main gives "Gate main - live". Both values are filled in by
  // one call, so a "%2" inside the name is not replaced.
  return QStringLiteral("%1 %2 - live")
      .arg(record.value("name").toVariant().toString(), stream.toVariant().toString());
}

shell::MainAreaWindow* make_live_window(const shell::AppServices& services,
                                        const QJsonObject& config, const QString& icon) {
  LiveWindowOptions options;
  // Read at each creation, so a changed setting applies to windows opened later, not to those
  // already open.
  if (get_settings_ui_value("live_alternative_player", false).toBool())
    options.variant = LiveVariant::ALTERNATIVE;
  // The player's "Archive" button gets a copy of the record of its own.
  const QJsonObject archive_link = config;
  return new LiveStreamFiltered(services, config, icon.isEmpty() ? QString(LIVE_ICON) : icon,
                                nullptr, live_window_title(config), archive_link,
                                std::move(options));
}

void register_live_window_classes() {
  shell::register_window_class(shell::LIVE_WINDOW_CLASS, &make_live_window);
}

}  // namespace corvexa::playback
