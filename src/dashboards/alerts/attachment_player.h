#pragma once
// Plays the selected alert's video attachment: a stack of the attachment
// state's picture and the small embedded player in file mode. A loaded alert
// starts playing (looped) when it is still selected a moment later; any
// other state pauses the player and shows the picture.
// Event-loop thread only.

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <chrono>

#include "dashboards/alerts/alert_record_view.h"
#include "playback/mini_player.h"
#include "shell/app_services.h"

namespace corvexa::dashboards {

// A picture kept in proportion to the space it gets.
class StatePicture : public QLabel {
  Q_OBJECT
public:
  using QLabel::QLabel;
  void set_picture(const QString& base_name);
  // A picture file instead of a state's icon; a file that is not a picture
  // leaves the icon of the loaded state.
  void set_image_file(const QString& path);
  QString picture() const { return base_name_; }
  QString image_file() const { return image_file_; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void redraw();
  QString base_name_;
  QString image_file_;
  QImage image_;
};

class AttachmentPlayer : public QStackedWidget {
  Q_OBJECT
public:
  AttachmentPlayer(const shell::AppServices& services, std::chrono::milliseconds start_delay,
                   QWidget* parent = nullptr);

  // A new current row: loaded ones start after the delay if still current.
  void show_row(const QSqlRecord& record);
  // The current row's data changed: switch at once.
  void row_changed(const QSqlRecord& record);
  void clear();
  // Stops the player at once and releases it.
  void stop();

  StatePicture* picture() const { return picture_; }
  playback::MiniPlayer* player() const { return player_; }
  // The file last given to the player (empty when none).
  QString playing_file() const { return playing_file_; }
  bool showing_player() const;

private:
  void show_state(const QSqlRecord& record);
  void start_playing(const QSqlRecord& record);
  void pause_player();
  playback::MiniPlayer* ensure_player();

  shell::AppServices services_;
  std::chrono::milliseconds start_delay_;
  StatePicture* picture_;
  QPointer<playback::MiniPlayer> player_;
  AlertKey current_;
  QString playing_file_;
  bool stopped_ = false;
};

}  // namespace corvexa::dashboards
