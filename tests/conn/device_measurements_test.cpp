// Latency measurement by ICMP echo: the echo itself on loopback with each
// socket kind, the measurement of the test bed's devices (registered and
// discovered ids, a device that answers no echo, a device that left the
// registry) and the split of many devices over workers.

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <set>
#include <stdexcept>

#include "conn/device_measurements.h"
#include "core/settings.h"
#include "support/device_testbed.h"

namespace corvexa::conn {
namespace {

using namespace std::chrono_literals;
using test::DeviceTestbed;

const char* kind_name(IcmpSocketKind kind) {
  return kind == IcmpSocketKind::Datagram ? "datagram" : "raw";
}

TEST(IcmpEcho, LoopbackAnswersThroughEverySocketKindTheSystemAllows) {
  struct Row {
    const char* name;
    IcmpSocketChoice choice;
    std::optional<IcmpSocketKind> kind;  // none: whichever the system allows
  };
  const QList<Row> rows{
      {"automatic", IcmpSocketChoice::Automatic, std::nullopt},
      {"datagram", IcmpSocketChoice::DatagramOnly, IcmpSocketKind::Datagram},
      {"raw", IcmpSocketChoice::RawOnly, IcmpSocketKind::Raw},
  };
  int answered = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EchoReply reply;
    try {
      reply = icmp_echo("127.0.0.1", 1000ms, row.choice);
    } catch (const std::runtime_error& error) {
      // Only a forced kind may be refused by the system, never both.
      EXPECT_NE(row.choice, IcmpSocketChoice::Automatic) << error.what();
      std::printf("[ %s ] refused here: %s\n", row.name, error.what());
      continue;
    }
    ++answered;
    ASSERT_TRUE(reply.seconds.has_value());
    EXPECT_GT(*reply.seconds, 0.0);
    EXPECT_LT(*reply.seconds, 1.0);
    if (row.kind) {
      EXPECT_EQ(reply.socket_kind, *row.kind);
    }
    std::printf("[ %s ] answered through a %s socket\n", row.name, kind_name(reply.socket_kind));
  }
  EXPECT_GE(answered, 2) << "automatic and at least one forced kind must work";
}

TEST(IcmpEcho, HostsThatCannotBePingedRaise) {
  // No names: resolving one could send a query off this machine.
  for (const char* host : {"", "   "}) {
    SCOPED_TRACE(host);
    EXPECT_THROW(icmp_echo(host, 200ms), std::runtime_error);
  }
}

QString registry_id(const QJsonArray& records, const QString& ip) {
  for (const QJsonValue& value : records)
    if (value.toObject().value("ip").toString() == ip)
      return value.toObject().value("id").toString();
  return {};
}

// Results per id, as the receivers see them.
struct PingLog {
  explicit PingLog(DeviceMeasurements& measurements) {
    QObject::connect(&measurements, &DeviceMeasurements::tcp_ping, &measurements,
                     [this](const QString& id, double seconds) { by_id[id] << seconds; });
  }
  bool has_answer(const QString& id) const {
    for (double seconds : by_id.value(id))
      if (seconds > 0) return true;
    return false;
  }
  QMap<QString, QList<double>> by_id;
};

class MeasurementsTestbed : public ::testing::Test {
protected:
  static PingTimings fast_timings() {
    PingTimings timings;
    timings.timeout = 500ms;
    timings.interval = 400ms;
    return timings;
  }
};

TEST_F(MeasurementsTestbed, MeasuresUpDevicesAndDropsThoseThatLeftTheRegistry) {
  // The registry the measurement reads is the one the test bed writes.
  DeviceTestbed testbed(2, get_settings_dir());
  ASSERT_TRUE(testbed.ok()) << testbed.error().toStdString();
  const QJsonArray registry = get_database();
  const test::SimulatedDevice& first = testbed.device(1);
  const test::SimulatedDevice& second = testbed.device(2);
  const QString first_id = registry_id(registry, first.ip);
  const QString second_id = registry_id(registry, second.ip);
  ASSERT_FALSE(first_id.isEmpty());
  ASSERT_FALSE(second_id.isEmpty());

  QMap<QString, QString> connection_ips;  // empty: before the first attempt
  DeviceMeasurements measurements(
      {.registry = {},
       .connection_ip = [&](const QString& id) { return connection_ips.value(id); },
       .timings = fast_timings(),
       .echo = {}});
  PingLog log(measurements);

  measurements.on_connection_status_changed(first_id);
  measurements.on_connection_status_changed(second_id);
  const QString discovered_id = second.serial + ":eth0";
  measurements.on_device_discovered(
      second.serial, QJsonObject{{"header", "discovered"},
                                 {"serial_number", second.serial},
                                 {"ips", QJsonObject{{"eth0", QJsonObject{{"inet", second.ip}}}}}});
  // The same id again changes nothing.
  measurements.on_connection_status_changed(first_id);
  EXPECT_EQ(measurements.measured_ids(),
            (QList<QStringList>{{first_id, second_id, discovered_id}}));

  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return log.has_answer(first_id) && log.has_answer(second_id) &&
               log.has_answer(discovered_id);
      },
      10000))
      << "registry host and discovered address were not both measured";
  for (const QString& id : {first_id, second_id, discovered_id})
    for (double seconds : log.by_id.value(id)) {
      EXPECT_GT(seconds, 0.0) << id.toStdString();
      EXPECT_LT(seconds, 0.5) << id.toStdString();
    }

  // A device that answers no echo reads -1.
  ASSERT_EQ(testbed.exec(1, {"sysctl", "-q", "-w", "net.ipv4.icmp_echo_ignore_all=1"}), 0);
  log.by_id.clear();
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.by_id.value(first_id).contains(-1.0); }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return log.has_answer(second_id); }, 5000));

  // A changed connection address replaces the host: the first device's id
  // now measures the second device, which answers.
  connection_ips[first_id] = second.ip;
  measurements.on_connection_status_changed(first_id);
  log.by_id.clear();
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.has_answer(first_id); }, 10000));

  // The second device leaves the registry: its id and the discovered address
  // are dropped, the first device stays.
  QJsonArray edited;
  for (const QJsonValue& value : registry)
    if (value.toObject().value("id").toString() != second_id) edited.append(value);
  save_database(edited);
  measurements.on_database_changed();
  EXPECT_EQ(measurements.measured_ids(), (QList<QStringList>{{first_id}}));
  QTest::qWait(1000);  // an echo already under way may still report
  log.by_id.clear();
  QTest::qWait(2000);
  EXPECT_FALSE(log.by_id.contains(second_id));
  EXPECT_FALSE(log.by_id.contains(discovered_id));
  EXPECT_TRUE(log.by_id.contains(first_id));

  measurements.close_all();
  EXPECT_TRUE(measurements.measured_ids().isEmpty());
}

TEST(MeasurementsWorkers, SixteenDevicesUseTwoWorkersAndEveryOneIsMeasured) {
  PingTimings timings;
  timings.interval = 600ms;
  DeviceMeasurements measurements({.registry = [] { return QJsonArray(); },
                                   .connection_ip = {},
                                   .timings = timings,
                                   .echo = {}});
  PingLog log(measurements);
  QJsonObject interfaces;
  QStringList ids;
  for (int i = 0; i < 16; ++i) {
    const QString name = QStringLiteral("if%1").arg(i, 2, 10, QLatin1Char('0'));
    interfaces.insert(name, QJsonObject{{"inet", "127.0.0.1"}});
    ids << "SN-LOOP:" + name;
  }
  measurements.on_device_discovered("SN-LOOP", QJsonObject{{"ips", interfaces}});

  const QList<QStringList> workers = measurements.measured_ids();
  ASSERT_EQ(workers.size(), 2);
  EXPECT_EQ(workers[0], ids.mid(0, 15));
  EXPECT_EQ(workers[1], ids.mid(15));

  // Each worker goes through its own cycle: by the time the lone device of
  // the second one was measured three times, every one of the fifteen was
  // measured too.
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.by_id.value(ids.last()).size() >= 3; }, 10000));
  for (const QString& id : ids) EXPECT_TRUE(log.has_answer(id)) << id.toStdString();

  // An empty registry drops discovered addresses too.
  measurements.on_database_changed();
  EXPECT_EQ(measurements.measured_ids(), (QList<QStringList>{{}, {}}));
}

}  // namespace
}  // namespace corvexa::conn
