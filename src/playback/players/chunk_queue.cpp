/*
 * Carries byte chunks from a producer to a blocking reader. push appends and then trims old chunks
 * to the capacity; read copies across chunk borders, with head_offset_ marking how far the first
 * chunk is used, and queued_ counts only unread bytes. After finish or interrupt, pushes are
 * ignored until reopen resets the flags.
 */
#include "playback/players/chunk_queue.h"

#include <cstring>

namespace corvexa::playback {

ChunkQueue::ChunkQueue(qsizetype capacity_bytes) : capacity_(capacity_bytes) {}

void ChunkQueue::push(QByteArray chunk) {
  if (chunk.isEmpty()) return;
  {
    std::lock_guard lock(mutex_);
    if (finished_ || interrupted_) return;
    queued_ += chunk.size();
    chunks_.push_back(std::move(chunk));
    drop_oldest_locked();
  }
  // Notified after the lock is released, so the woken reader does not run straight into a held
  // mutex.
  readable_.notify_one();
}

void ChunkQueue::drop_oldest_locked() {
  // A chunk the reader has begun stays whole, so the reader never sees a
  // chunk cut in the middle; the newest chunk always stays.
  size_t index = head_offset_ > 0 ? 1 : 0;
  // With a capacity of 100 and untouched chunks of 60, 30 and 40, the 60 goes and 70 bytes stay. A
  // single chunk larger than the capacity is kept.
  while (queued_ > capacity_ && index + 1 < chunks_.size()) {
    const qsizetype size = chunks_[index].size();
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(index));
    queued_ -= size;
    dropped_ += size;
  }
}

qsizetype ChunkQueue::read(char* out, qsizetype max) {
  std::unique_lock lock(mutex_);
  readable_.wait(lock, [this] { return interrupted_ || finished_ || !chunks_.empty(); });
  if (interrupted_) return 0;
  qsizetype copied = 0;
  // The wait happens only once, so the reader gets what is there now, possibly fewer than max
  // bytes.
  while (copied < max && !chunks_.empty()) {
    const QByteArray& head = chunks_.front();
    const qsizetype take = std::min(max - copied, head.size() - head_offset_);
    std::memcpy(out + copied, head.constData() + head_offset_, static_cast<size_t>(take));
    copied += take;
    head_offset_ += take;
    queued_ -= take;
    if (head_offset_ == head.size()) {
      chunks_.pop_front();
      head_offset_ = 0;
    }
  }
  return copied;
}

void ChunkQueue::finish() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  readable_.notify_all();
}

void ChunkQueue::interrupt() {
  {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
    chunks_.clear();
    head_offset_ = 0;
    queued_ = 0;
  }
  readable_.notify_all();
}

void ChunkQueue::reopen() {
  std::lock_guard lock(mutex_);
  chunks_.clear();
  head_offset_ = 0;
  queued_ = 0;
  finished_ = false;
  interrupted_ = false;
}

void ChunkQueue::clear() {
  std::lock_guard lock(mutex_);
  // queued_ already excludes what the reader took from the first chunk, so only unread bytes count
  // as dropped.
  dropped_ += queued_;
  chunks_.clear();
  head_offset_ = 0;
  queued_ = 0;
}

qsizetype ChunkQueue::queued_bytes() const {
  std::lock_guard lock(mutex_);
  return queued_;
}

qint64 ChunkQueue::dropped_bytes() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

bool ChunkQueue::interrupted() const {
  std::lock_guard lock(mutex_);
  return interrupted_;
}

}  // namespace corvexa::playback
