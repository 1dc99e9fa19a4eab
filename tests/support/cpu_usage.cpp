/*
 * Turns the tick counters of /proc stat files into seconds, with one parser for the process, a
 * thread and the ffmpeg child.
 */
#include "support/cpu_usage.h"

#include <unistd.h>

#include <QDir>
#include <QFile>

namespace corvexa::test {

double cpu_seconds(const QString& stat_path) {
  QFile stat(stat_path);
  if (stat_path.isEmpty() || !stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray text = stat.readAll();
  // The command name may hold blanks; the fields after it are fixed.
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  // Counted from the state as field 0, user time is field 11 and system time field 12; 250 and 50
  // ticks at 100 a second make 3.0.
  if (fields.size() < 13) return -1;
  return (fields[11].toDouble() + fields[12].toDouble()) /
         static_cast<double>(sysconf(_SC_CLK_TCK));
}

double process_cpu_seconds() { return cpu_seconds(QStringLiteral("/proc/self/stat")); }

QString thread_stat(const QString& name) {
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    // The kernel ends comm with a newline and cuts thread names to 15 characters, so a longer name
    // finds nothing.
    QFile comm(tasks.filePath(task + "/comm"));
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.toUtf8())
      return tasks.filePath(task + "/stat");
  }
  return {};
}

ReferenceDecoder::ReferenceDecoder(const QString& url) {
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-rtsp_transport",
                                            "tcp", "-i", url, "-f", "null", "-"});
  process_.waitForStarted(5000);
}

ReferenceDecoder::~ReferenceDecoder() {
  process_.terminate();
  if (!process_.waitForFinished(3000)) process_.kill();
}

double ReferenceDecoder::cpu_seconds() const {
  // Without test:: the name would mean this member, which takes no path.
  return test::cpu_seconds(QStringLiteral("/proc/%1/stat").arg(process_.processId()));
}

}  // namespace corvexa::test
