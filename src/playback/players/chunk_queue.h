#pragma once
// A bounded queue of byte chunks between one producing thread and one
// reading thread. The producer never waits: past the capacity the oldest
// whole chunks are dropped, because for a live picture fresh data matters
// more than complete data. The reader waits until there is something to read.
//
// Threads: every member may be called from any thread; one mutex guards the
// chunks and the flags, and one condition wakes the waiting reader.

#include <QByteArray>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace corvexa::playback {

class ChunkQueue {
public:
  explicit ChunkQueue(qsizetype capacity_bytes);

  // Ignored once finished or interrupted.
  void push(QByteArray chunk);
  // Waits for data; copies at most `max` bytes. 0 means the end: finished and
  // drained, or interrupted.
  qsizetype read(char* out, qsizetype max);
  // No more data will come; the reader gets what is left, then 0.
  void finish();
  // The reader gets 0 at once; what was queued is dropped.
  void interrupt();
  // Empty again, neither finished nor interrupted, for a new session.
  void reopen();
  // Drops what is queued (counted as dropped).
  void clear();

  qsizetype queued_bytes() const;
  qint64 dropped_bytes() const;
  bool interrupted() const;

private:
  void drop_oldest_locked();

  const qsizetype capacity_;
  mutable std::mutex mutex_;
  std::condition_variable readable_;
  std::deque<QByteArray> chunks_;
  qsizetype head_offset_ = 0;  // bytes of the first chunk already read
  qsizetype queued_ = 0;       // unread bytes
  qint64 dropped_ = 0;
  bool finished_ = false;
  bool interrupted_ = false;
};

}  // namespace corvexa::playback
