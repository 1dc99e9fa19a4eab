#pragma once
// Plays an RTSP session into a libVLC that has no RTSP client: a reader
// thread receives the session with libavformat (RTSP over TCP) and remuxes
// its audio and video packets, without decoding, into an MPEG-TS byte
// stream that libVLC reads through a callback media.
//
// Threads: made, paused, interrupted and destroyed on the event-loop thread.
// libVLC calls the media's open, read and close callbacks on its input
// thread: open starts a session (the bridge's reader thread), read takes
// from the chunk queue, close ends the session and joins the reader thread.
// session_lock_ serialises starting and ending a session between libVLC's
// input thread and the destructor; the flags and counters are atomics; the
// reader thread touches nothing but its own libavformat contexts, the queue
// and the counters. The bridge must outlive every media made from it.

#include <QString>
#include <atomic>
#include <mutex>
#include <thread>

#include "playback/players/chunk_queue.h"

struct AVFormatContext;
struct libvlc_instance_t;
struct libvlc_media_t;

namespace corvexa::playback {

class RtspBridge {
public:
  struct Options {
    qsizetype buffer_bytes = 4 * 1024 * 1024;
    // A session that neither connects nor delivers for this long ends.
    int io_timeout_ms = 5000;
  };

  struct Counters {
    qint64 sessions = 0;  // started so far
    qint64 packets = 0;   // remuxed
    qint64 bytes = 0;     // of MPEG-TS handed to libVLC's queue
    qint64 dropped_bytes = 0;
    bool session_running = false;
  };

  explicit RtspBridge(QString url);
  RtspBridge(QString url, Options options);
  ~RtspBridge();
  RtspBridge(const RtspBridge&) = delete;
  RtspBridge& operator=(const RtspBridge&) = delete;

  // A media reading this bridge, with its demultiplexer named so that
  // libVLC does not probe; none when libVLC could not make one.
  libvlc_media_t* new_media(libvlc_instance_t* instance);

  // libVLC's reads return at once and the session ends. Call it before
  // stopping or replacing the media, whose stop waits for libVLC's input
  // thread, which may be waiting in a read.
  void interrupt();

  // Told when libVLC is paused and resumed: the connection stays up, and
  // playing resumes at the live picture (from its next key frame) instead
  // of behind it.
  void set_paused(bool paused);

  const QString& url() const { return url_; }
  Counters counters() const;

private:
  static int open_media(void* opaque, void** data, uint64_t* size);
  static ptrdiff_t read_media(void* data, unsigned char* buffer, size_t length);
  static void close_media(void* data);
  static int interrupt_requested(void* opaque);

  void start_session();
  void end_session();
  void run_session();
  void remux(AVFormatContext* input);
  void push_output(const uint8_t* data, int size);

  const QString url_;
  const Options options_;
  ChunkQueue queue_;

  std::mutex session_lock_;
  std::thread reader_;
  std::atomic<bool> abort_{false};
  std::atomic<bool> paused_{false};
  std::atomic<bool> resync_{false};  // skip to the next video key frame
  std::atomic<bool> interrupted_{false};

  std::atomic<qint64> sessions_{0};
  std::atomic<qint64> packets_{0};
  std::atomic<qint64> bytes_{0};
  std::atomic<bool> session_running_{false};
};

}  // namespace corvexa::playback
