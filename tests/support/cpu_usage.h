#pragma once
// CPU time of this process, of one of its threads or of a child, from
// /proc, and ffmpeg decoding an RTSP stream to nowhere as the yardstick the
// live benchmarks hold our decoding against. Linux only; any thread.

#include <QProcess>
#include <QString>

namespace corvexa::test {

// User plus system seconds from a /proc/.../stat file; -1 when unreadable.
double cpu_seconds(const QString& stat_path);
double process_cpu_seconds();
// The stat file of this process's first thread with that name, "" for none.
QString thread_stat(const QString& name);

// `ffmpeg -rtsp_transport tcp -i <url> -f null -`, ended with the object.
class ReferenceDecoder {
public:
  explicit ReferenceDecoder(const QString& url);
  ~ReferenceDecoder();
  ReferenceDecoder(const ReferenceDecoder&) = delete;
  ReferenceDecoder& operator=(const ReferenceDecoder&) = delete;

  bool running() const { return process_.state() == QProcess::Running; }
  double cpu_seconds() const;

private:
  QProcess process_;
};

}  // namespace corvexa::test
