#pragma once
// What the system says about a process by its id (Linux: /proc): its state,
// parent and start time, and its command line. A pid alone is reused by the
// system, so a process is only ever taken for one recorded earlier when its
// start time matches too.
//
// Threads: plain functions, any thread. Elsewhere than Linux they know
// nothing and return none or an empty list.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace corvexa::conn {

struct ProcessStat {
  char state = '?';  // 'R', 'S', 'Z' (ended, not yet reaped), ...
  qint64 parent = 0;
  qint64 start_ticks = 0;  // clock ticks after boot
};

// None when there is no such process.
std::optional<ProcessStat> process_stat(qint64 pid);

// The arguments the process was started with, its program first.
QStringList process_command_line(qint64 pid);

// Changes with every boot; empty when unknown.
QString boot_id();

// True when `pid` runs (not ended) and started at `start_ticks`.
bool is_same_process_running(qint64 pid, qint64 start_ticks);

}  // namespace corvexa::conn
