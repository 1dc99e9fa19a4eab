#pragma once
// The ssh tunnels a console has running, kept in a small file of the settings
// folder (tunnels.json, mode 0600), so that a console started after one that
// was killed can end the tunnels the killed one left running. Consoles may
// share a settings folder: every entry names the console that owns it, and
// only entries of consoles that no longer run are acted on.
//
// Threads: any. One mutex makes each call whole within the process, a lock
// file beside the ledger across processes. It reads /proc, so on other
// systems than Linux every call does nothing.

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <mutex>

namespace corvexa::conn {

struct TunnelLedgerEntry {
  qint64 pid = 0;
  qint64 started = 0;  // the tunnel's start time, clock ticks after boot
  QString program;
  QStringList forwards;  // its -L texts, which hold the local ports
  QString device_id;
  qint64 owner_pid = 0;
  qint64 owner_started = 0;
};

class TunnelLedger {
public:
  // Empty path: tunnels.json in the settings folder.
  explicit TunnelLedger(QString path = {});

  // Records a tunnel of this console that is running now (its start time is
  // read here, while it is still our unreaped child).
  void add(qint64 pid, const QString& program, const QStringList& forwards,
           const QString& device_id);
  void remove(qint64 pid);

  // Ends the recorded tunnels of consoles that no longer run, and forgets
  // their entries. A recorded pid is only signalled while it still is that
  // tunnel (same start time, program and forwards), so a reused pid is never
  // hit. SIGTERM, then SIGKILL after the grace time. Returns what it ended.
  QList<TunnelLedgerEntry> end_leftovers(
      std::chrono::milliseconds grace = std::chrono::milliseconds(1000));

  QList<TunnelLedgerEntry> entries();
  QString path() const;

private:
  template <class F>
  void update(F&& change);
  QList<TunnelLedgerEntry> load() const;
  void store(const QList<TunnelLedgerEntry>& entries) const;

  QString path_;
  std::mutex lock_;
};

}  // namespace corvexa::conn
