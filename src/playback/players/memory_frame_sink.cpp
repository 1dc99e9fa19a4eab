/*
 * Gives libVLC a single pixel buffer to draw into and turns each finished picture into a QImage of
 * its own. After attach, format sizes the buffer, lock and unlock bracket the writing of a
 * picture, and display copies it into latest_, counts it and calls first the observer, then the
 * notification. The one mutex keeps readers from seeing a half-written picture.
 */
#include "playback/players/memory_frame_sink.h"

#include <vlc/vlc.h>

#include <cstring>

namespace corvexa::playback {

void MemoryFrameSink::attach(libvlc_media_player_t* player) {
  libvlc_video_set_callbacks(player, &MemoryFrameSink::lock, &MemoryFrameSink::unlock,
                             &MemoryFrameSink::display, this);
  libvlc_video_set_format_callbacks(player, &MemoryFrameSink::format, &MemoryFrameSink::cleanup);
}

void MemoryFrameSink::set_notify(Notify notify) {
  std::lock_guard lock(mutex_);
  notify_ = std::move(notify);
}

void MemoryFrameSink::set_observer(Observer observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

QImage MemoryFrameSink::latest_frame() const {
  std::lock_guard lock(mutex_);
  return latest_;
}

unsigned MemoryFrameSink::format(void** opaque, char* chroma, unsigned* width, unsigned* height,
                                 unsigned* pitches, unsigned* lines) {
  auto* self = static_cast<MemoryFrameSink*>(*opaque);
  std::memcpy(chroma, "RV32", 4);
  std::lock_guard lock(self->mutex_);
  self->width_ = static_cast<int>(*width);
  self->height_ = static_cast<int>(*height);
  pitches[0] = *width * 4;
  lines[0] = *height;
  // A 1920 x 1080 picture has a pitch of 7680 bytes, so the buffer takes 8294400 bytes.
  self->buffer_.assign(static_cast<size_t>(pitches[0]) * lines[0], 0);
  return 1;
}

void MemoryFrameSink::cleanup(void* opaque) {
  auto* self = static_cast<MemoryFrameSink*>(opaque);
  std::lock_guard lock(self->mutex_);
  // An empty buffer makes display return early; latest_ stays, so the last picture can still be
  // painted.
  self->buffer_.clear();
  self->width_ = self->height_ = 0;
}

void* MemoryFrameSink::lock(void* opaque, void** planes) {
  auto* self = static_cast<MemoryFrameSink*>(opaque);
  // Held until unlock: libVLC writes the picture into the buffer meanwhile.
  self->mutex_.lock();
  planes[0] = self->buffer_.data();
  return nullptr;
}

void MemoryFrameSink::unlock(void* opaque, void*, void* const*) {
  static_cast<MemoryFrameSink*>(opaque)->mutex_.unlock();
}

void MemoryFrameSink::display(void* opaque, void*) {
  auto* self = static_cast<MemoryFrameSink*>(opaque);
  // The notification runs under the lock, so that whoever clears it knows
  // that no call is under way any more.
  std::lock_guard lock(self->mutex_);
  if (self->buffer_.empty()) return;
  // This QImage only wraps buffer_, which the next picture overwrites, hence the deep copy.
  self->latest_ = QImage(self->buffer_.data(), self->width_, self->height_, self->width_ * 4,
                         QImage::Format_RGB32)
                      .copy();
  ++self->frames_;
  // mutex_ is not recursive: neither callback may call latest_frame or a setter.
  if (self->observer_) self->observer_(self->latest_);
  if (self->notify_) self->notify_();
}

}  // namespace corvexa::playback
