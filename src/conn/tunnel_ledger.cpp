/*
 * Remembers running ssh tunnels in a JSON file so that a later console can end those whose owner
 * is gone. add(), remove(), end_leftovers() and entries() go through update(), which takes the
 * mutex and then the lock file, loads the list, runs the caller's callback on it and writes it
 * back when the callback returns true. Tunnels and consoles are both identified by pid plus start
 * time, because a pid alone can be reused. A failing lock, read or write is logged and not thrown,
 * so the ledger does not stop a caller from running its tunnels.
 */
#include "conn/tunnel_ledger.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLockFile>
#include <QLoggingCategory>
#include <QSaveFile>

#include "conn/process_identity.h"
#include "core/json_format.h"
#include "core/settings.h"

#ifdef Q_OS_LINUX
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace corvexa::conn {

namespace {

Q_LOGGING_CATEGORY(lc_ledger, "app.conn.ledger")

constexpr const char* LEDGER_FILE = "tunnels.json";
// How long update() waits for another console to release the lock file before it gives up the
// change.
constexpr auto LOCK_WAIT = std::chrono::milliseconds(2000);

struct Owner {
  qint64 pid = 0;
  qint64 started = 0;
};

// Worked out once, on first use, since neither value changes while the process lives; the
// initialization of a local static is thread-safe. If the stat cannot be read, started stays 0.
const Owner& this_console() {
  static const Owner owner = [] {
    Owner me;
#ifdef Q_OS_LINUX
    me.pid = ::getpid();
    if (const auto stat = process_stat(me.pid)) me.started = stat->start_ticks;
#endif
    return me;
  }();
  return owner;
}

QJsonObject to_json(const TunnelLedgerEntry& entry) {
  return QJsonObject{{"pid", entry.pid},
                     {"started", entry.started},
                     {"program", entry.program},
                     {"forwards", QJsonArray::fromStringList(entry.forwards)},
                     {"device_id", entry.device_id},
                     {"owner_pid", entry.owner_pid},
                     {"owner_started", entry.owner_started}};
}

// Missing or mistyped fields come out as 0 or empty, so the check at the end catches them: an
// entry without "pid" has pid 0 and is dropped. Forwards, device id and owner start time may be
// absent.
std::optional<TunnelLedgerEntry> from_json(const QJsonValue& value) {
  const QJsonObject object = value.toObject();
  TunnelLedgerEntry entry;
  entry.pid = object.value("pid").toInteger();
  entry.started = object.value("started").toInteger();
  entry.program = object.value("program").toString();
  for (const QJsonValue& forward : object.value("forwards").toArray())
    entry.forwards << forward.toString();
  entry.device_id = object.value("device_id").toString();
  entry.owner_pid = object.value("owner_pid").toInteger();
  entry.owner_started = object.value("owner_started").toInteger();
  if (entry.pid <= 0 || entry.started <= 0 || entry.program.isEmpty() || entry.owner_pid <= 0)
    return std::nullopt;
  return entry;
}

bool owned_by_running_console(const TunnelLedgerEntry& entry) {
  const Owner& me = this_console();
  // Our own entries are recognized by comparison alone, without asking the system about the owner.
  if (entry.owner_pid == me.pid && entry.owner_started == me.started) return true;
  return is_same_process_running(entry.owner_pid, entry.owner_started);
}

// The process is still the recorded tunnel: same start time, same program,
// every recorded forward after a -L.
bool is_recorded_tunnel(const TunnelLedgerEntry& entry) {
  if (!is_same_process_running(entry.pid, entry.started)) return false;
  const QStringList command = process_command_line(entry.pid);
  // value(0) gives an empty text when the command line could not be read, which cannot match
  // because from_json() refuses an empty program.
  if (command.value(0) != entry.program) return false;
  for (const QString& forward : entry.forwards) {
    bool found = false;
    // Starts after the program name and stops one short of the end, because a -L needs a following
    // argument. With {ssh, -L, X}, at = 1 compares X and the loop ends.
    for (qsizetype at = 1; at + 1 < command.size() && !found; ++at)
      found = command[at] == "-L" && command[at + 1] == forward;
    if (!found) return false;
  }
  return true;
}

QString describe(const TunnelLedgerEntry& entry) {
  return QStringLiteral("pid %1 of device %2 (%3), left by console pid %4")
      .arg(entry.pid)
      .arg(entry.device_id, entry.forwards.join(QStringLiteral(", ")))
      .arg(entry.owner_pid);
}

#ifdef Q_OS_LINUX
// Through the system calls: glibc 2.36's <sys/pidfd.h> cannot be included
// from C++ (it lacks the C linkage block).
int pidfd_open(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int pidfd_send_signal(int pidfd, int sig) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
}

// Waits for the process behind the descriptor to end.
bool wait_for_end(int pidfd, std::chrono::milliseconds timeout) {
  // A pidfd becomes readable when its process ends, so poll() returns 1 on the end and 0 on
  // timeout. A wait interrupted by a signal starts again with the full timeout.
  pollfd entry{pidfd, POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return false;
  }
}

// Through a pidfd opened before the identity check, so the signals reach the
// process that was checked even if the pid were reused in between.
bool end_tunnel_process(const TunnelLedgerEntry& entry, std::chrono::milliseconds grace) {
  // Fails when no process has this pid any more; there is nothing to end then.
  const int pidfd = pidfd_open(static_cast<pid_t>(entry.pid));
  if (pidfd < 0) return false;
  bool ended = false;
  if (is_recorded_tunnel(entry)) {
    pidfd_send_signal(pidfd, SIGTERM);
    // Each signal gets its own grace time, so with 1000 ms a tunnel that ignores SIGTERM can hold
    // the caller for up to two seconds.
    ended = wait_for_end(pidfd, grace);
    if (!ended) {
      pidfd_send_signal(pidfd, SIGKILL);
      ended = wait_for_end(pidfd, grace);
    }
    if (!ended)
      qCCritical(lc_ledger).noquote() << "Leftover ssh tunnel" << describe(entry) << "did not end";
  }
  ::close(pidfd);
  return ended;
}
#endif

}  // namespace

TunnelLedger::TunnelLedger(QString path) : path_(std::move(path)) {}

QString TunnelLedger::path() const {
  return path_.isEmpty() ? get_settings_path(LEDGER_FILE) : path_;
}

QList<TunnelLedgerEntry> TunnelLedger::load() const {
  const QString file_path = path();
  QFile file(file_path);
  // No file is the normal state before the first tunnel is recorded, so it gives an empty list
  // without a warning.
  if (!file.exists()) return {};
  QJsonValue value;
  QString error;
  // A failed open skips the parser and leaves error empty; the warning then takes its reason from
  // the file instead.
  if (!file.open(QIODevice::ReadOnly) || !parse_json(file.readAll(), value, error)) {
    qCWarning(lc_ledger).noquote()
        << file_path << ":" << (error.isEmpty() ? file.errorString() : error)
        << "- tunnels an earlier console left running cannot be ended";
    return {};
  }
  const QJsonObject root = value.toObject();
  // After a reboot every recorded process is gone and its pid means nothing.
  if (root.value("boot_id").toString() != boot_id()) return {};
  QList<TunnelLedgerEntry> entries;
  for (const QJsonValue& item : root.value("tunnels").toArray())
    if (const auto entry = from_json(item)) entries << *entry;
  return entries;
}

void TunnelLedger::store(const QList<TunnelLedgerEntry>& entries) const {
  QJsonArray tunnels;
  for (const TunnelLedgerEntry& entry : entries) tunnels << to_json(entry);
  const QString file_path = path();
  // Data goes to a temporary file that replaces the ledger at commit(). A failure in any step of
  // the chain below leaves the old ledger in place, and the permissions are set before any content
  // is written.
  QSaveFile file(file_path);
  // The pids and local ports of a user's tunnels are nobody else's business.
  if (!file.open(QIODevice::WriteOnly) ||
      !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
      file.write(to_settings_json(QJsonObject{{"boot_id", boot_id()}, {"tunnels", tunnels}})) < 0 ||
      !file.commit()) {
    qCWarning(lc_ledger).noquote() << "Cannot write" << file_path << ":" << file.errorString();
  }
}

// The callback gets the loaded list, may change it, and returns whether it must be written. It is
// not called at all when the path or the lock cannot be had, so callers need a result that is
// valid without it. It must not call update() again, as the mutex is not recursive.
template <class F>
void TunnelLedger::update(F&& change) {
#ifdef Q_OS_LINUX
  const std::scoped_lock guard(lock_);
  QString file_path;
  try {
    file_path = path();
  } catch (const std::exception& error) {
    qCWarning(lc_ledger).noquote() << "No tunnel ledger:" << error.what();
    return;
  }
  // A separate file carries the lock because store() replaces the ledger itself. The lock is
  // released when this object goes out of scope, after the store.
  QLockFile other_consoles(file_path + ".lock");
  if (!other_consoles.tryLock(static_cast<int>(LOCK_WAIT.count()))) {
    qCWarning(lc_ledger).noquote() << "Cannot lock" << file_path << "- tunnel list not updated";
    return;
  }
  // Read under the lock, so entries other consoles have just written are kept when the list is
  // stored.
  QList<TunnelLedgerEntry> entries = load();
  if (change(entries)) store(entries);
#else
  Q_UNUSED(change);
#endif
}

void TunnelLedger::add(qint64 pid, const QString& program, const QStringList& forwards,
                       const QString& device_id) {
  const std::optional<ProcessStat> stat = process_stat(pid);
  // The process has already gone; without a start time it could not be told from a later one with
  // the same pid.
  if (!stat) return;
  TunnelLedgerEntry entry;
  entry.pid = pid;
  entry.started = stat->start_ticks;
  entry.program = program;
  entry.forwards = forwards;
  entry.device_id = device_id;
  entry.owner_pid = this_console().pid;
  entry.owner_started = this_console().started;
  update([&entry](QList<TunnelLedgerEntry>& entries) {
    // A pid names one process at a time, so an older entry with this pid describes a process that
    // has ended.
    entries.removeIf([&entry](const TunnelLedgerEntry& old) { return old.pid == entry.pid; });
    entries << entry;
    return true;
  });
}

void TunnelLedger::remove(qint64 pid) {
  update([pid](QList<TunnelLedgerEntry>& entries) {
    const Owner& me = this_console();
    // The owner is compared too, so an entry of another console with the same pid stays.
    // removeIf() returns the number removed; with 0 the file is not rewritten.
    return entries.removeIf([&](const TunnelLedgerEntry& entry) {
      return entry.pid == pid && entry.owner_pid == me.pid && entry.owner_started == me.started;
    }) > 0;
  });
}

QList<TunnelLedgerEntry> TunnelLedger::end_leftovers(std::chrono::milliseconds grace) {
  QList<TunnelLedgerEntry> ended;
#ifdef Q_OS_LINUX
  update([&](QList<TunnelLedgerEntry>& entries) {
    const qsizetype before = entries.size();
    entries.removeIf([&](const TunnelLedgerEntry& entry) {
      // Tunnels of running consoles, this one included, stay in the list untouched.
      if (owned_by_running_console(entry)) return false;
      if (end_tunnel_process(entry, grace)) {
        qCWarning(lc_ledger).noquote() << "Ended leftover ssh tunnel" << describe(entry);
        ended << entry;
      } else {
        qCDebug(lc_ledger).noquote()
            << "Leftover ssh tunnel" << describe(entry) << "no longer runs";
      }
      // The entry is forgotten whether or not a process was ended; the returned list holds just
      // those that were.
      return true;
    });
    return entries.size() != before;
  });
#else
  Q_UNUSED(grace);
#endif
  return ended;
}

QList<TunnelLedgerEntry> TunnelLedger::entries() {
  QList<TunnelLedgerEntry> result;
  update([&result](QList<TunnelLedgerEntry>& entries) {
    // Copied while both locks are held; returning false leaves the file unwritten.
    result = entries;
    return false;
  });
  return result;
}

}  // namespace corvexa::conn
