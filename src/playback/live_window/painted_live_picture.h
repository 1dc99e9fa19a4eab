#pragma once
// The alternative live picture: FFmpeg decoding on the worker's own thread
// into the painted player, through LivePlayback, which already turns the
// worker's reports into the status, the live mark and the hatch, and the
// frames' capture times into cursor moves at most once a second. The
// worker retries a failed stream on its own, so no retry is asked for.
//
// Event-loop thread only; the worker's notifications reach LivePlayback
// queued.

#include <QPointer>
#include <functional>
#include <memory>

#include "playback/live/buffered_video_worker.h"
#include "playback/live/player_widget.h"
#include "playback/live_window/live_picture.h"

namespace corvexa::playback {

class LivePlayback;

class PaintedLivePicture : public LivePicture {
  Q_OBJECT
public:
  PaintedLivePicture(DecodingTiming timing, std::function<qint64()> clock,
                     QObject* parent = nullptr);
  ~PaintedLivePicture() override;

  QWidget* widget() const override;
  PlayerWidget* player_widget() const { return player_; }
  LivePlayback& playback() { return *playback_; }
  void open(const QString& url) override;
  // Repaints end, the worker stops playback and is told to finish; its
  // thread ends on its own shortly after (the destructor waits for it).
  void stop() override;

private:
  QPointer<PlayerWidget> player_;
  std::unique_ptr<LivePlayback> playback_;
};

}  // namespace corvexa::playback
