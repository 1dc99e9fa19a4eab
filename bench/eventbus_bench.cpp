// Event-bus listener under a burst: 20,000 QoS 0 messages sent by
// mosquitto_pub as fast as it can to a local mosquitto must all reach the
// listener's receivers, in order, while the event loop keeps turning. Prints
// the messages received, the time they took, the longest event-loop stall
// (a 10 ms timer measuring its own lateness) and, as the reference,
// mosquitto_sub receiving the same burst in the same run.
//
//   eventbus_bench [MESSAGES]     (run under scripts/netns-run)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "conn/eventbus_listener.h"

namespace {

constexpr int DEFAULT_MESSAGES = 20000;
constexpr int TICK_MS = 10;
constexpr int QUIET_END_MS = 3000;  // no message for this long: the burst is over
const QString TOPIC = QStringLiteral("pipelines/bench/metric/fps");

// Runs the event loop until done() holds or timeout_ms passed.
template <class F>
bool spin_until(F done, int timeout_ms) {
  // Polls done() before looking at the clock, so a condition that already holds returns true
  // without running the event loop. The time limit is checked only between calls: a slow done(),
  // such as port_open with its 100 ms wait, can overrun it by one call.
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

int free_port() {
  // Port 0 lets the system pick an unused port. The server closes on return, which leaves the
  // number for mosquitto to bind; 0 comes back when listening failed.
  QTcpServer server;
  return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

bool port_open(int port) {
  QTcpSocket probe;
  probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
  return probe.waitForConnected(100);
}

int fail(const char* what) {
  std::fprintf(stderr, "eventbus_bench: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int messages = argc > 1 ? std::atoi(argv[1]) : DEFAULT_MESSAGES;
  // atoi gives 0 for text that is not a number, so such an argument ends here too.
  if (messages <= 0) return fail("MESSAGES must be positive");

  QTemporaryDir folder;
  const int port = free_port();
  const QString config = folder.filePath("mosquitto.conf");
  {
    // The enclosing block closes the file, and so flushes it, before mosquitto is started and
    // reads it.
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return fail("cannot write the broker's configuration");
    file.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n")
                   .arg(port)
                   .toUtf8());
  }
  QProcess broker;
  broker.setStandardOutputFile(QProcess::nullDevice());
  broker.setStandardErrorFile(QProcess::nullDevice());
  broker.start("mosquitto", {"-c", config});
  // A started process is not yet a listening broker, so the port is tried until it accepts a
  // connection.
  if (!broker.waitForStarted() || !spin_until([&] { return port_open(port); }, 5000))
    return fail("mosquitto did not start");

  corvexa::conn::EventbusListener listener(false, "bench");
  int received = 0;
  int out_of_order = 0;
  int topics = 0;
  QElapsedTimer since_last;
  QObject::connect(&listener, &corvexa::conn::EventbusListener::topic_received, &app,
                   [&](const QString&, const QString&) { ++topics; });
  QObject::connect(&listener, &corvexa::conn::EventbusListener::msg_received, &app,
                   [&](const QString&, const QString&, const QJsonObject& payload) {
                     // The payloads are numbered from 0, so the next one must carry the count
                     // received so far. A single loss shifts all that follow: without number 5,
                     // number 6 arrives while received is 5, and it and every later message count
                     // as out of order.
                     if (payload.value("seq").toInt() != received) ++out_of_order;
                     ++received;
                     since_last.start();
                   });
  bool connected = false;
  QObject::connect(&listener, &corvexa::conn::EventbusListener::connected, &app,
                   [&](const QString&) { connected = true; });
  // The handlers above are attached before this call, so no signal it leads to is missed.
  if (listener.connect(port, {TOPIC}) != std::optional<bool>(true) ||
      !spin_until([&] { return connected; }, 5000))
    return fail("the listener did not connect");

  // The reference subscriber ends by itself after the whole burst.
  QProcess reference;
  reference.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  reference.start("mosquitto_sub", {"-h", "127.0.0.1", "-p", QString::number(port), "-t", TOPIC,
                                    "-q", "0", "-C", QString::number(messages)});
  if (!reference.waitForStarted()) return fail("mosquitto_sub did not start");
  QByteArray reference_output;
  QObject::connect(&reference, &QProcess::readyReadStandardOutput, &app,
                   [&] { reference_output += reference.readAllStandardOutput(); });
  // The condition never holds, which makes this a plain 500 ms pause with the event loop running.
  spin_until([] { return false; }, 500);  // its subscription is in place by then

  // Built before the clocks start, so that formatting is not timed. With -l mosquitto_pub sends
  // each line as one message, hence the newline after each payload; message 37 carries val 27 and
  // seq 37.
  QByteArray burst;
  for (int i = 0; i < messages; ++i)
    burst += QStringLiteral(
                 R"({"_data": {"tags": {"pipeline": "bench"}, "fields": {"val": %1}}, "seq": %2})")
                 .arg(20 + i % 10)
                 .arg(i)
                 .toUtf8() +
             '\n';

  qint64 longest_stall_ms = 0;
  QElapsedTimer tick_clock;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, &app, [&] {
    // restart() gives the time since the previous tick: a tick arriving after 35 ms counts as a
    // stall of 25 ms.
    longest_stall_ms = std::max(longest_stall_ms, tick_clock.restart() - TICK_MS);
  });
  tick_clock.start();
  ticker.start(TICK_MS);

  QElapsedTimer clock;
  clock.start();
  QElapsedTimer reference_clock;
  reference_clock.start();
  qint64 reference_ms = -1;
  QObject::connect(&reference, &QProcess::finished, &app,
                   [&] { reference_ms = reference_clock.elapsed(); });
  QProcess publisher;
  publisher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  publisher.start("mosquitto_pub",
                  {"-h", "127.0.0.1", "-p", QString::number(port), "-t", TOPIC, "-q", "0", "-l"});
  if (!publisher.waitForStarted()) return fail("mosquitto_pub did not start");
  publisher.write(burst);
  // The channel closes once the buffered burst is written; mosquitto_pub then reads the end of its
  // input and exits, which the quiet check below relies on.
  publisher.closeWriteChannel();
  // Started here as well, so the quiet time is measured even when no message arrives at all.
  since_last.start();
  spin_until(
      [&] {
        // Silence ends the wait only after the publisher has exited, so a pause while it is still
        // sending does not cut the burst short.
        return received >= messages ||
               (publisher.state() == QProcess::NotRunning && since_last.elapsed() > QUIET_END_MS);
      },
      120000);
  // After a loss the wait ran on through the quiet time, which is taken off again: a last message
  // at 800 ms ends the wait at about 3800 ms and gives 800.
  const qint64 elapsed_ms = received >= messages ? clock.elapsed() : clock.elapsed() - QUIET_END_MS;
  ticker.stop();
  spin_until([&] { return reference.state() == QProcess::NotRunning; }, 5000);
  // With -C it exits only after the full count, so a lost message leaves it running until it is
  // killed here; reference_ms then includes that waiting.
  if (reference.state() != QProcess::NotRunning) reference.kill();
  reference.waitForFinished();
  reference_output += reference.readAllStandardOutput();
  // mosquitto_sub prints one line per message and the payloads hold no newline, so lines equal
  // messages.
  const int reference_received = static_cast<int>(reference_output.count('\n'));
  publisher.waitForFinished();

  listener.disconnect();
  broker.terminate();
  broker.waitForFinished();

  std::printf(
      "eventbus listener: %d of %d messages (%d topics), %d out of order, in %lld ms"
      " (%.0f messages/s)\n",
      received, messages, topics, out_of_order, static_cast<long long>(elapsed_ms),
      elapsed_ms > 0 ? received * 1000.0 / static_cast<double>(elapsed_ms) : 0.0);
  std::printf("event loop: longest stall %lld ms beyond the %d ms tick\n",
              static_cast<long long>(longest_stall_ms), TICK_MS);
  std::printf("reference mosquitto_sub: %d of %d messages in %lld ms\n", reference_received,
              messages, static_cast<long long>(reference_ms));
  std::printf("target: no message lost (%s)\n", received == messages ? "met" : "MISSED");
  // Exit code 2 means the burst was lost in part or reordered, 1 that the setup failed; the
  // reference's result does not affect it.
  return received == messages && out_of_order == 0 ? 0 : 2;
}
