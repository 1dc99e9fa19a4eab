#include "support/private_keyring.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace corvexa::test {

::testing::AssertionResult start_private_keyring() {
  // Without the session a test would pass or fail for the wrong reason.
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
    return ::testing::AssertionFailure()
           << "no D-Bus session: this test must run under dbus-run-session (ctest does that)";
  if (QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty())
    return ::testing::AssertionFailure()
           << "gnome-keyring-daemon is not installed (package gnome-keyring)";
  QProcess daemon;
  daemon.start("gnome-keyring-daemon", {"--unlock", "--components=secrets"});
  if (!daemon.waitForStarted(5000))
    return ::testing::AssertionFailure() << "gnome-keyring-daemon did not start";
  daemon.write("test-keyring-password");
  daemon.closeWriteChannel();
  if (!daemon.waitForFinished(10000) || daemon.exitCode() != 0)
    return ::testing::AssertionFailure()
           << "gnome-keyring-daemon failed: " << daemon.readAllStandardError().toStdString();
  // The daemon registers on the bus after its starter has exited. A store
  // request before that would have the bus start a second, locked daemon of
  // its own, outside this test's HOME.
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  if (!bus) return ::testing::AssertionFailure() << "no session bus interface";
  if (!QTest::qWaitFor(
          [bus] { return bus->isServiceRegistered("org.freedesktop.secrets").value(); }, 10000))
    return ::testing::AssertionFailure()
           << "the keyring daemon never registered on the session bus";
  return ::testing::AssertionSuccess();
}

}  // namespace corvexa::test
