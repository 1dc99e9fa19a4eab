#pragma once
// The standard live picture: the libVLC Player with the "Archive" button of
// the stream, its state texts and codes turned into the window's status,
// live mark and retries, and its media time (from the playback start time)
// into a timeline cursor at most once a second.
//
// Event-loop thread only (the Player's notifications arrive there).

#include <QPointer>
#include <functional>
#include <optional>

#include "playback/live_window/live_picture.h"
#include "playback/players/player.h"

namespace corvexa::playback {

class VlcLivePicture : public LivePicture {
  Q_OBJECT
public:
  VlcLivePicture(const shell::AppServices& services, PlayerConfig config,
                 std::function<qint64()> clock, QObject* parent = nullptr);
  ~VlcLivePicture() override;

  QWidget* widget() const override { return player_; }
  Player* player() const override { return player_; }
  void open(const QString& url) override;
  // Disconnects the player, stops it at once and schedules its deletion.
  void stop() override;

private:
  void on_state_code(int code);
  void on_media_time(qint64 media_time_ms);

  QPointer<Player> player_;
  std::function<qint64()> clock_;
  std::optional<qint64> last_cursor_ms_;
  bool stopped_ = false;
};

}  // namespace corvexa::playback
