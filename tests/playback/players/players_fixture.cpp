/*
 * Builds what the player tests play from, by running ffmpeg for a file and a child process for a
 * live stream, and reads this process's threads, descriptors and connections from /proc, so it
 * works on Linux only. Waiting polls a condition while delivering Qt events by hand, and the RTSP
 * server uses the same polling to find out when it is ready. The inspection functions take a
 * momentary picture, so let pending deletions run and idle pool threads end before comparing
 * counts.
 */
#include "players_fixture.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTcpSocket>
#include <QThread>
#include <QThreadPool>

#include "support/device_testbed.h"
#include "support/free_port.h"

namespace corvexa::playback::test {

// Blocks for up to 60 s and overwrites an existing file. Width and height must be even, because
// libx264 refuses odd sizes with yuv420p. The faststart flag puts the index at the front of the
// file, so a reader needs no jump to the end.
bool make_test_video(const QString& path, QSize size, int seconds, int rate) {
  QProcess ffmpeg;
  ffmpeg.start(
      "ffmpeg",
      {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
       QStringLiteral("testsrc=size=%1x%2:rate=%3").arg(size.width()).arg(size.height()).arg(rate),
       "-t", QString::number(seconds), "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
       "yuv420p", "-movflags", "+faststart", path});
  return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 && QFile::exists(path);
}

// The condition is tested before the clock, so one that already holds succeeds without turning the
// loop, and the last events delivered still get a test before the wait gives up.
bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Outside a running event loop deleteLater waits for this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // processEvents returns at once when nothing is pending; the sleep keeps the polling from
    // occupying a core.
    QThread::msleep(5);
  }
  return true;
}

void spin(int milliseconds) {
  wait_until([] { return false; }, milliseconds);
}

void end_idle_pool_threads() { QThreadPool::globalInstance()->waitForDone(); }

int thread_count() {
  return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

QStringList thread_names() {
  QStringList names;
  // A thread may end between the listing and the open; it is then left out.
  for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm("/proc/self/task/" + task + "/comm");
    if (comm.open(QIODevice::ReadOnly)) names << QString::fromUtf8(comm.readAll()).trimmed();
  }
  return names;
}

QStringList open_descriptors() {
  QStringList targets;
  // Sockets, pipes and eventfds link to names that are not paths, so they look like broken links,
  // which QDir lists only with the System filter.
  for (const QString& fd : QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System)) {
    char target[512] = {};
    const QByteArray link = QStringLiteral("/proc/self/fd/%1").arg(fd).toLocal8Bit();
    // readlink adds no terminator and gives -1 on failure, for example when the descriptor has
    // been closed since the listing; that entry then keeps an empty target.
    const ssize_t length = ::readlink(link.constData(), target, sizeof(target) - 1);
    targets << fd + "=" + QString::fromLocal8Bit(target, length > 0 ? length : 0);
  }
  return targets;
}

int open_descriptor_count() {
  return QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System).size();
}

int tcp_connections_to(int port) {
  // Sockets of this process by inode, then the connections whose remote end
  // is the port and whose state is ESTABLISHED (01).
  QSet<QString> inodes;
  for (const QString& fd : QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System)) {
    char target[256] = {};
    const QByteArray link = QStringLiteral("/proc/self/fd/%1").arg(fd).toLocal8Bit();
    const ssize_t length = ::readlink(link.constData(), target, sizeof(target) - 1);
    const QString text = QString::fromLocal8Bit(target, length > 0 ? length : 0);
    // "socket:[12345]" gives "12345".
    if (text.startsWith("socket:[")) inodes << text.section('[', 1).section(']', 0, 0);
  }
  // This table covers IPv4 and lists sockets of other processes too, hence the match by inode. An
  // unreadable table gives -1, which differs from no connections.
  QFile table("/proc/self/net/tcp");
  if (!table.open(QIODevice::ReadOnly)) return -1;
  int count = 0;
  // The kernel writes ports as four upper-case hex digits: 554 is searched as ":022A".
  const QString remote_port = QStringLiteral(":%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
  for (const QByteArray& line : table.readAll().split('\n').mid(1)) {
    const QStringList fields = QString::fromLatin1(line).simplified().split(' ');
    if (fields.size() < 10) continue;
    if (fields[2].endsWith(remote_port) && fields[3] == "01" && inodes.contains(fields[9])) ++count;
  }
  return count;
}

LocalRtspServer::LocalRtspServer(const QString& mount) : mount_(mount) {
  const QString program =
      corvexa::test::DeviceTestbed::build_dir() + "/tools/devsim/rtsp/devsim_rtsp";
  // The port is picked before the server binds it, so another process can take it in between; a
  // new attempt picks a new port.
  for (int attempt = 0; attempt < 5 && !ok_; ++attempt) {
    port_ = corvexa::test::free_port();
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->start(program, {"--port", QString::number(port_), "--bind", "127.0.0.1", "--mount",
                              "/" + mount_});
    // A program that cannot be started will not start on another port either, so this ends the
    // attempts.
    if (!process_->waitForStarted(5000)) {
      error_ = "cannot start " + program + ": " + process_->errorString();
      return;
    }
    // Started does not mean listening. Each poll tries a fresh connection, and the first one
    // accepted shows that the server is ready.
    ok_ = wait_until(
        [&] {
          QTcpSocket probe;
          probe.connectToHost("127.0.0.1", static_cast<quint16>(port_));
          return probe.waitForConnected(100);
        },
        5000);
    if (!ok_) {
      error_ = QString::fromUtf8(process_->readAll());
      process_->kill();
      process_->waitForFinished();
    }
  }
}

LocalRtspServer::~LocalRtspServer() { kill(); }

QString LocalRtspServer::url() const {
  return QStringLiteral("rtsp://127.0.0.1:%1/%2").arg(port_).arg(mount_);
}

// Can be called repeatedly, and the destructor relies on that after a test has already ended the
// server. ok() keeps telling how the start went.
void LocalRtspServer::kill() {
  if (!process_ || process_->state() == QProcess::NotRunning) return;
  process_->kill();
  process_->waitForFinished(5000);
}

}  // namespace corvexa::playback::test
