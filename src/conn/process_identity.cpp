#include "conn/process_identity.h"

#include <QFile>

namespace corvexa::conn {

namespace {

QByteArray read_proc_file(qint64 pid, const char* name) {
  QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace

std::optional<ProcessStat> process_stat(qint64 pid) {
#ifdef Q_OS_LINUX
  if (pid <= 0) return std::nullopt;
  const QByteArray text = read_proc_file(pid, "stat");
  // The program name (field 2) is in parentheses and may itself hold blanks
  // and parentheses, so the fields are counted from the last ')'.
  const qsizetype close = text.lastIndexOf(')');
  if (close < 0) return std::nullopt;
  const QList<QByteArray> fields = text.mid(close + 2).split(' ');
  // fields[0] is field 3 (state); field 4 is the parent, field 22 the start time.
  if (fields.size() < 20) return std::nullopt;
  bool parent_ok = false;
  bool start_ok = false;
  ProcessStat stat;
  stat.state = fields[0].isEmpty() ? '?' : fields[0].at(0);
  stat.parent = fields[1].toLongLong(&parent_ok);
  stat.start_ticks = fields[19].toLongLong(&start_ok);
  if (!parent_ok || !start_ok) return std::nullopt;
  return stat;
#else
  Q_UNUSED(pid);
  return std::nullopt;
#endif
}

QStringList process_command_line(qint64 pid) {
#ifdef Q_OS_LINUX
  if (pid <= 0) return {};
  QStringList parts = QString::fromLocal8Bit(read_proc_file(pid, "cmdline")).split(QChar(0));
  if (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
  return parts;
#else
  Q_UNUSED(pid);
  return {};
#endif
}

QString boot_id() {
#ifdef Q_OS_LINUX
  QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromLatin1(file.readAll()).trimmed();
#else
  return {};
#endif
}

bool is_same_process_running(qint64 pid, qint64 start_ticks) {
  const std::optional<ProcessStat> stat = process_stat(pid);
  return stat && stat->state != 'Z' && stat->state != 'X' && stat->start_ticks == start_ticks;
}

}  // namespace corvexa::conn
