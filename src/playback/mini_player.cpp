/*
 * Makes mini players, either through a maker set beforehand or by asking the video library's
 * function table for a widget of the mini player class. Each way the library can fail to deliver
 * one ends in a reason, which is logged and handed back with a null result.
 */
#include "playback/mini_player.h"

#include <QJsonObject>
#include <QLoggingCategory>

#include "playback/video_library_api.h"
#include "playback/video_windows.h"

namespace corvexa::playback {

namespace {

Q_LOGGING_CATEGORY(lc_mini_player, "app.playback.library")

MiniPlayerMaker& custom_maker() {
  // Being local to the function, the maker is constructed on first use, whatever the order of
  // static initialisation.
  static MiniPlayerMaker maker;
  return maker;
}

MiniPlayer* from_library(const shell::AppServices& services, const MiniPlayerOptions& options,
                         QWidget* parent, QString* error) {
  const shell::WindowLibraryApi* table = video_library().api();
  QString reason;
  if (!table)
    reason = video_library().error();
  else if (!table->create_widget)
    reason = QStringLiteral("the video library makes no players");
  if (reason.isEmpty()) {
    const QJsonObject description{{"device_id", options.device_id},
                                  {"stream_name", options.stream_name}};
    QWidget* widget = table->create_widget(MINI_PLAYER_WIDGET_CLASS, services, description, parent);
    if (auto* player = qobject_cast<MiniPlayer*>(widget)) return player;
    // A widget of another class is useless to the caller and is deleted here; when the library
    // returned null, the delete does nothing.
    delete widget;
    reason = QStringLiteral("the video library makes no %1").arg(MINI_PLAYER_WIDGET_CLASS);
  }
  qCWarning(lc_mini_player).noquote() << "No mini player:" << reason;
  if (error) *error = reason;
  return nullptr;
}

}  // namespace

MiniPlayer* make_mini_player(const shell::AppServices& services, const MiniPlayerOptions& options,
                             QWidget* parent, QString* error) {
  // The result of a custom maker is final: when it is null, the library is not tried and *error
  // stays untouched.
  if (custom_maker()) return custom_maker()(services, options, parent);
  return from_library(services, options, parent, error);
}

void set_mini_player_maker(MiniPlayerMaker maker) { custom_maker() = std::move(maker); }

}  // namespace corvexa::playback
