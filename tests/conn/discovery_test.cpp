// Device discovery: a search from the console side of the test bed collects
// the simulated devices' replies (serial number and addresses), one search at
// a time; and, against a responder of the test's own on loopback, which
// replies count and what an undecodable one does to the search.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QSemaphore>
#include <QSet>
#include <QTest>
#include <QThreadPool>
#include <QUdpSocket>
#include <memory>

#include "conn/device_discoverer.h"
#include "support/device_testbed.h"

namespace corvexa::conn {
namespace {

using namespace std::chrono_literals;
using test::DeviceTestbed;

// What the receivers on the event-loop thread get. The loop emits on its pool
// thread, so these connections are queued, as the device tree's are.
struct DiscoveryLog {
  explicit DiscoveryLog(DeviceDiscoverer& discoverer) {
    QObject::connect(&discoverer, &DeviceDiscoverer::status, &context,
                     [this](const QString& text) { statuses << text; });
    QObject::connect(&discoverer, &DeviceDiscoverer::device_discovered, &context,
                     [this](const QString& serial, const QJsonObject& reply) {
                       discovered << std::make_pair(serial, reply);
                     });
  }
  bool search_ended() const { return !statuses.isEmpty() && statuses.last().isEmpty(); }

  QObject context;
  QStringList statuses;
  QList<std::pair<QString, QJsonObject>> discovered;
};

// Holds the pool's only thread, so that the discoverer's first search, which
// starts with the discoverer, waits until the test listens.
class HeldPool {
public:
  HeldPool() {
    pool.setMaxThreadCount(1);
    pool.start([this] { release_.acquire(); });
  }
  ~HeldPool() { release(); }
  void release() {
    if (!released_) release_.release();
    released_ = true;
  }

  QThreadPool pool;

private:
  QSemaphore release_;
  bool released_ = false;
};

// The simulator starts answering discovery only after its other start-up
// work, which may end after the test bed reported the devices up; asks on
// the bridge until every device answered.
bool wait_for_responders(const DeviceTestbed& testbed) {
  QUdpSocket probe;
  if (!probe.bind(QHostAddress(testbed.bridge_address()), 0)) return false;
  probe.setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
  QSet<QString> waiting;
  for (const test::SimulatedDevice& device : testbed.devices()) waiting.insert(device.serial);
  QElapsedTimer clock;
  clock.start();
  while (!waiting.isEmpty() && clock.elapsed() < 60000) {
    probe.writeDatagram(DISCO_MESSAGE, QHostAddress(MCAST_ADDR), MCAST_PORT);
    QTest::qWait(300);
    while (probe.hasPendingDatagrams())
      waiting.remove(QJsonDocument::fromJson(probe.receiveDatagram().data())
                         .object()
                         .value("serial_number")
                         .toString());
  }
  return waiting.isEmpty();
}

TEST(DiscoveryTestbed, SearchGetsEveryDeviceOncePerRequestWithSerialAndAddress) {
  DeviceTestbed testbed(2);
  ASSERT_TRUE(testbed.ok()) << testbed.error().toStdString();
  ASSERT_TRUE(wait_for_responders(testbed)) << "the simulated devices never answered discovery";

  HeldPool held;
  DiscoveryOptions options;
  options.interface_address = QHostAddress(testbed.bridge_address());
  // The discoverer searches as soon as it runs, with the real intervals.
  DeviceDiscoverer discoverer(&held.pool, options);
  DiscoveryLog log(discoverer);
  EXPECT_TRUE(discoverer.discovery_in_progress());
  held.release();

  ASSERT_TRUE(QTest::qWaitFor([&] { return log.statuses.contains("broadcasted"); }, 3000));
  // Asking again during the search changes nothing.
  discoverer.start_discovery();
  QTest::qWait(1000);
  discoverer.start_discovery();
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.search_ended(); }, 20000));
  EXPECT_FALSE(discoverer.discovery_in_progress());
  QTest::qWait(1500);  // longer than the flag wait: a second search would have begun

  EXPECT_EQ(log.statuses.count("broadcasted"), 5);
  EXPECT_EQ(log.statuses.count(""), 1);
  EXPECT_EQ(log.statuses.last(), "");
  EXPECT_TRUE(log.statuses.contains("searching 14s") || log.statuses.contains("searching 15s"));

  for (const test::SimulatedDevice& device : testbed.devices()) {
    SCOPED_TRACE(device.name.toStdString());
    int replies = 0;
    for (const auto& [serial, reply] : log.discovered) {
      if (serial != device.serial) continue;
      ++replies;
      EXPECT_EQ(reply.value("header").toString(), "discovered");
      EXPECT_EQ(reply.value("serial_number").toString(), device.serial);
      EXPECT_EQ(reply.value("ips").toObject().value("eth0").toObject().value("inet").toString(),
                device.ip);
    }
    EXPECT_EQ(replies, 5) << "one reply per request";
  }
  const qsizetype first_search = log.discovered.size();
  EXPECT_EQ(first_search, 10) << "replies from someone else";

  // A new request starts a new search, whose first request both answer.
  discoverer.start_discovery();
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.discovered.size() == first_search + 2; }, 2500));
  discoverer.close_all();
  EXPECT_TRUE(QTest::qWaitFor([&] { return held.pool.activeThreadCount() == 0; }, 2000))
      << "close_all did not end the search within a second";
}

// Answers every discovery request with the next datagram of its script.
class ScriptedResponder {
public:
  explicit ScriptedResponder(QList<QList<QByteArray>> script) : script_(std::move(script)) {
    socket_.bind(QHostAddress::LocalHost, 0);
    QObject::connect(&socket_, &QUdpSocket::readyRead, &socket_, [this] {
      while (socket_.hasPendingDatagrams()) {
        QHostAddress sender;
        quint16 sender_port = 0;
        QByteArray request(static_cast<int>(socket_.pendingDatagramSize()), '\0');
        socket_.readDatagram(request.data(), request.size(), &sender, &sender_port);
        requests_ << request;
        for (const QByteArray& reply : script_.value(requests_.size() - 1))
          socket_.writeDatagram(reply, sender, sender_port);
      }
    });
  }
  quint16 port() const { return socket_.localPort(); }
  const QList<QByteArray>& requests() const { return requests_; }

private:
  QList<QList<QByteArray>> script_;  // the replies to each request, in order
  QUdpSocket socket_;
  QList<QByteArray> requests_;
};

DiscoveryOptions loopback_options(quint16 port, std::chrono::milliseconds search,
                                  std::chrono::milliseconds broadcast) {
  DiscoveryOptions options;
  options.interface_address = QHostAddress::LocalHost;
  options.group = QHostAddress::LocalHost;
  options.port = port;
  options.search_interval = search;
  options.broadcast_interval = broadcast;
  options.receive_timeout = 200ms;
  return options;
}

TEST(DiscoveryReplies, OnlyDiscoveredRepliesWithASerialNumberAreReported) {
  struct Reply {
    const char* name;
    QByteArray datagram;
    bool reported;
  };
  const QList<Reply> replies{
      {"full reply", R"({"header": "discovered", "serial_number": "SN-A", "ips": {}})", true},
      {"no serial_number", R"({"header": "discovered", "ips": {"eth0": {"inet": "10.0.0.9"}}})",
       false},
      {"other header", R"({"header": "discovery", "serial_number": "SN-B"})", false},
      {"no header", R"({"serial_number": "SN-C"})", false},
      {"not an object", R"(["discovered", "SN-D"])", false},
      {"extra members passed on", R"({"header": "discovered", "serial_number": "SN-E", "x": 1})",
       true},
  };
  QList<QByteArray> first_request;
  for (const Reply& reply : replies) first_request << reply.datagram;
  ScriptedResponder responder({first_request});

  HeldPool held;
  DeviceDiscoverer discoverer(&held.pool, loopback_options(responder.port(), 1500ms, 5000ms));
  DiscoveryLog log(discoverer);
  held.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.search_ended(); }, 5000));

  EXPECT_EQ(responder.requests(), QList<QByteArray>{R"({"header": "discovery"})"});
  QMap<QString, QJsonObject> reported;
  for (const auto& [serial, reply] : log.discovered) reported.insert(serial, reply);
  for (const Reply& reply : replies) {
    SCOPED_TRACE(reply.name);
    const QJsonObject object = QJsonDocument::fromJson(reply.datagram).object();
    const QString serial = object.value("serial_number").toString();
    EXPECT_EQ(reported.contains(serial) && reported.value(serial) == object, reply.reported);
  }
  EXPECT_EQ(log.discovered.size(), 2);
}

TEST(DiscoveryReplies, UndecodableReplyEndsTheStepAndANewSearchBegins) {
  ScriptedResponder responder({{"{not json"}, {}});
  QThreadPool pool;
  // Requests 10 s apart: a second one within a few seconds can only come
  // from a new search.
  DeviceDiscoverer discoverer(&pool, loopback_options(responder.port(), 20000ms, 10000ms));
  DiscoveryLog log(discoverer);
  ASSERT_TRUE(QTest::qWaitFor([&] { return responder.requests().size() == 2; }, 5000));
  EXPECT_TRUE(discoverer.discovery_in_progress());
  EXPECT_FALSE(log.statuses.contains("")) << "the broken search ended as if normally";
  discoverer.close_all();
}

}  // namespace
}  // namespace corvexa::conn
