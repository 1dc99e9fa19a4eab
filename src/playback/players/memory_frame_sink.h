#pragma once
// Takes libVLC's decoded pictures in memory (32-bit RGB at the source size)
// where the platform has no native window libVLC can draw into, such as the
// offscreen platform: keeps the newest picture for painting and counts them.
//
// Threads: libVLC calls the format, lock, unlock, display and cleanup
// callbacks on its video output thread; latest_frame, frames_shown and the
// setters may be called from any thread. mutex_ guards the buffer, the
// newest picture, the observer and the notification. The sink must outlive
// the media player it was attached to (release the player first).

#include <QImage>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

struct libvlc_media_player_t;

namespace corvexa::playback {

class MemoryFrameSink {
public:
  // Called on libVLC's thread after each picture; it may only post.
  using Notify = std::function<void()>;
  using Observer = std::function<void(const QImage& frame)>;

  void attach(libvlc_media_player_t* player);
  void set_notify(Notify notify);
  // Sees every picture as it is shown (measurements).
  void set_observer(Observer observer);

  QImage latest_frame() const;
  qint64 frames_shown() const { return frames_; }

private:
  static unsigned format(void** opaque, char* chroma, unsigned* width, unsigned* height,
                         unsigned* pitches, unsigned* lines);
  static void cleanup(void* opaque);
  static void* lock(void* opaque, void** planes);
  static void unlock(void* opaque, void* picture, void* const* planes);
  static void display(void* opaque, void* picture);

  mutable std::mutex mutex_;
  std::vector<uchar> buffer_;
  int width_ = 0;
  int height_ = 0;
  QImage latest_;
  Notify notify_;
  Observer observer_;
  std::atomic<qint64> frames_{0};
};

}  // namespace corvexa::playback
