// The event-bus listener against a real mosquitto on a loopback port: what
// reaches the receivers for which subscription and payload, the connection's
// life (connect while connected, disconnect, broker gone, connecting again)
// and a broker that is not there.

#include <gtest/gtest.h>

#include <QDir>
#include <QHostAddress>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

#include "conn/eventbus_listener.h"
#include "support/temp_home.h"

namespace corvexa::conn {
namespace {

constexpr int WAIT_MS = 5000;

int free_port() {
  QTcpServer server;
  if (!server.listen(QHostAddress::LocalHost, 0)) return 0;
  return server.serverPort();
}

// A mosquitto of the test's own on 127.0.0.1:port.
class LocalBroker {
public:
  explicit LocalBroker(int port) : port_(port) {}
  ~LocalBroker() { stop(); }

  bool start() {
    const QString config = QDir::tempPath() + QStringLiteral("/mosquitto-%1.conf").arg(port_);
    const QByteArray text = QStringLiteral(
                                "listener %1 127.0.0.1\nallow_anonymous true\n"
                                "persistence false\n")
                                .arg(port_)
                                .toUtf8();
    if (!test::write_file(config, text)) return false;
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->start("mosquitto", {"-c", config});
    if (!process_->waitForStarted(WAIT_MS)) return false;
    const bool answering = QTest::qWaitFor(
        [this] {
          QTcpSocket probe;
          probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port_));
          return probe.waitForConnected(100);
        },
        WAIT_MS);
    // Another test may have taken the free port first: then mosquitto ends
    // at once (it cannot bind) and whatever answered is not our broker.
    return answering && !process_->waitForFinished(200);
  }

  void stop() {
    if (!process_) return;
    process_->terminate();
    if (!process_->waitForFinished(WAIT_MS)) process_->kill();
    process_->waitForFinished();
    process_.reset();
  }

  // Publishes one message with QoS 0 and waits until mosquitto_pub is done.
  bool publish(const QString& topic, const QByteArray& payload) const {
    QProcess pub;
    // Through standard input, so the payload's bytes go out exactly as given
    // (not as program arguments); an empty one needs -n instead.
    pub.start("mosquitto_pub", {"-h", "127.0.0.1", "-p", QString::number(port_), "-q", "0", "-t",
                                topic, payload.isEmpty() ? "-n" : "-s"});
    pub.write(payload);
    pub.closeWriteChannel();
    return pub.waitForFinished(WAIT_MS) && pub.exitCode() == 0;
  }

  int port() const { return port_; }

private:
  int port_;
  std::unique_ptr<QProcess> process_;
};

// Records every notification of one listener.
struct ListenerSpies {
  explicit ListenerSpies(EventbusListener& listener)
      : topics(&listener, &EventbusListener::topic_received),
        messages(&listener, &EventbusListener::msg_received),
        connected(&listener, &EventbusListener::connected),
        disconnected(&listener, &EventbusListener::disconnected) {}

  QStringList topic_names() const {
    QStringList names;
    for (const QList<QVariant>& call : topics) names << call.at(1).toString();
    return names;
  }

  QSignalSpy topics;
  QSignalSpy messages;
  QSignalSpy connected;
  QSignalSpy disconnected;
};

class EventbusListenerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A free port can be taken by a parallel test before mosquitto binds it.
    for (int attempt = 0; attempt < 5; ++attempt) {
      broker_ = std::make_unique<LocalBroker>(free_port());
      if (broker_->start()) return;
    }
    FAIL() << "mosquitto did not start";
  }

  // Connects and waits for the broker's acknowledgement.
  static void connect_and_wait(EventbusListener& listener, ListenerSpies& spies, int port,
                               const QStringList& topics) {
    ASSERT_EQ(listener.connect(port, topics), std::optional<bool>(true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return spies.connected.size() == 1; }, WAIT_MS));
    ASSERT_TRUE(listener.is_connected());
  }

  // A last message on a topic every case subscribes to: once it is in, all
  // that was published before it has been delivered or dropped.
  void publish_sentinel_and_wait(ListenerSpies& spies) {
    ASSERT_TRUE(broker_->publish("sentinel", R"({"end": true})"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return spies.topic_names().contains("sentinel"); }, WAIT_MS));
  }

  std::unique_ptr<LocalBroker> broker_;
};

TEST_F(EventbusListenerTest, TopicsOnlyModeOnHashReportsEveryTopicWithoutDecoding) {
  EventbusListener listener(true, "SN-7");
  ListenerSpies spies(listener);
  connect_and_wait(listener, spies, broker_->port(), {"#"});
  EXPECT_EQ(spies.connected.at(0).at(0).toString(), "SN-7");

  const QStringList published{"pipelines/entrance/metric/fps", "statistics/cpu", "a/b/c/d"};
  ASSERT_TRUE(broker_->publish(published[0], R"({"_data": {"fields": {"val": 25}}})"));
  ASSERT_TRUE(broker_->publish(published[1], "not json at all"));
  ASSERT_TRUE(broker_->publish(published[2], ""));
  publish_sentinel_and_wait(spies);

  EXPECT_EQ(spies.topic_names(), published + QStringList{"sentinel"});
  for (const QList<QVariant>& call : spies.topics) EXPECT_EQ(call.at(0).toString(), "SN-7");
  EXPECT_EQ(spies.messages.size(), 0) << "topics-only mode decoded payloads";
}

struct PayloadCase {
  const char* name;
  QString subscribed;
  QString published_topic;
  QByteArray payload;
  bool topic_expected;
  bool message_expected;
};

TEST_F(EventbusListenerTest, DeliversWhatTheSubscriptionsMatchAndDropsUndecodablePayloads) {
  const QString fps = eventbus_pipeline_fps_topics("entrance").value(0);
  ASSERT_EQ(fps, "pipelines/entrance/metric/fps");
  const QList<PayloadCase> cases{
      {"json object on exact topic", fps, fps, R"({"_data": {"fields": {"val": 25}}, "n": 1})",
       true, true},
      {"not json", "garbage/one", "garbage/one", "{\"n\": 2", true, false},
      {"json array", "garbage/two", "garbage/two", "[1, 2, 3]", true, false},
      {"invalid utf-8", "garbage/three", "garbage/three", "{\"n\": \"\xff\xfe\"}", true, false},
      {"single-level wildcard", "pipelines/+/detection", "pipelines/parking/detection",
       R"({"n": 5})", true, true},
      {"multi-level wildcard", "statistics/#", "statistics/cpu", R"({"n": 6})", true, true},
      {"topic nobody subscribed", fps, "pipelines/parking/metric/fps", R"({"n": 7})", false, false},
  };
  QStringList subscriptions{"sentinel"};
  for (const PayloadCase& row : cases)
    if (!subscriptions.contains(row.subscribed)) subscriptions << row.subscribed;

  EventbusListener listener(false, "device-1");
  ListenerSpies spies(listener);
  connect_and_wait(listener, spies, broker_->port(), subscriptions);
  EXPECT_EQ(listener.topics(), subscriptions);
  for (const PayloadCase& row : cases)
    ASSERT_TRUE(broker_->publish(row.published_topic, row.payload)) << row.name;
  publish_sentinel_and_wait(spies);

  const QStringList topics = spies.topic_names();
  QMap<QString, QJsonObject> messages;
  for (const QList<QVariant>& call : spies.messages) {
    EXPECT_EQ(call.at(0).toString(), "device-1");
    messages.insert(call.at(1).toString(), call.at(2).toJsonObject());
  }
  for (const PayloadCase& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(topics.contains(row.published_topic), row.topic_expected);
    EXPECT_EQ(messages.contains(row.published_topic), row.message_expected);
    if (row.message_expected) {
      EXPECT_EQ(messages.value(row.published_topic), QJsonDocument::fromJson(row.payload).object());
    }
  }
  // The decodable sentinel after the garbage still came through whole.
  EXPECT_EQ(messages.value("sentinel").value("end"), QJsonValue(true));
}

TEST_F(EventbusListenerTest, TopicReceivedComesBeforeMsgReceivedForEachMessage) {
  EventbusListener listener(false, "SN-1");
  QStringList order;
  QObject::connect(&listener, &EventbusListener::topic_received, &listener,
                   [&](const QString&, const QString& topic) { order << "topic " + topic; });
  QObject::connect(
      &listener, &EventbusListener::msg_received, &listener,
      [&](const QString&, const QString& topic, const QJsonObject&) { order << "msg " + topic; });
  ListenerSpies spies(listener);
  connect_and_wait(listener, spies, broker_->port(), {"a", "b", "sentinel"});
  ASSERT_TRUE(broker_->publish("a", "{}"));
  ASSERT_TRUE(broker_->publish("b", "{}"));
  publish_sentinel_and_wait(spies);
  EXPECT_EQ(order, (QStringList{"topic a", "msg a", "topic b", "msg b", "topic sentinel",
                                "msg sentinel"}));
}

TEST_F(EventbusListenerTest, ConnectWhileConnectedIsIgnoredAndKeepsTheFirstTopics) {
  EventbusListener listener;
  ListenerSpies spies(listener);
  connect_and_wait(listener, spies, broker_->port(), {"first", "sentinel"});

  EXPECT_EQ(listener.connect(broker_->port(), {"second"}), std::nullopt);
  EXPECT_EQ(listener.topics(), (QStringList{"first", "sentinel"}));
  ASSERT_TRUE(broker_->publish("second", "{}"));
  ASSERT_TRUE(broker_->publish("first", "{}"));
  publish_sentinel_and_wait(spies);
  EXPECT_EQ(spies.topic_names(), (QStringList{"first", "sentinel"}));
  EXPECT_EQ(spies.connected.size(), 1);
  // No id given: the notifications carry none.
  EXPECT_TRUE(spies.connected.at(0).at(0).toString().isNull());
}

TEST_F(EventbusListenerTest, DisconnectEndsTheConnectionOnceAndConnectStartsANewOne) {
  EventbusListener listener(false, "SN-2");
  ListenerSpies spies(listener);
  connect_and_wait(listener, spies, broker_->port(), {"old", "sentinel"});

  listener.disconnect();
  EXPECT_FALSE(listener.is_connected());
  EXPECT_TRUE(listener.topics().isEmpty());
  listener.disconnect();  // nothing left to end
  QTest::qWait(200);
  EXPECT_EQ(spies.disconnected.size(), 1);
  EXPECT_EQ(spies.disconnected.at(0).at(0).toString(), "SN-2");

  ASSERT_EQ(listener.connect(broker_->port(), {"new", "sentinel"}), std::optional<bool>(true));
  ASSERT_TRUE(QTest::qWaitFor([&] { return spies.connected.size() == 2; }, WAIT_MS));
  ASSERT_TRUE(broker_->publish("old", "{}"));
  ASSERT_TRUE(broker_->publish("new", "{}"));
  publish_sentinel_and_wait(spies);
  EXPECT_EQ(spies.topic_names(), (QStringList{"new", "sentinel"}));
}

TEST_F(EventbusListenerTest, BrokerGoneEmitsDisconnectedOnceAndTheOwnerCanReconnect) {
  EventbusListener listener(false, "SN-3");
  ListenerSpies spies(listener);
  connect_and_wait(listener, spies, broker_->port(), {"sentinel"});

  broker_->stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return spies.disconnected.size() == 1; }, WAIT_MS));
  EXPECT_FALSE(listener.is_connected());
  QTest::qWait(500);
  EXPECT_EQ(spies.disconnected.size(), 1);

  // It does not come back by itself; with the broker up again the owner's
  // connect starts a new connection.
  ASSERT_TRUE(broker_->start());
  QTest::qWait(300);
  EXPECT_EQ(spies.connected.size(), 1);
  ASSERT_EQ(listener.connect(broker_->port(), {"sentinel"}), std::optional<bool>(true));
  ASSERT_TRUE(QTest::qWaitFor([&] { return spies.connected.size() == 2; }, WAIT_MS));
  publish_sentinel_and_wait(spies);
  EXPECT_TRUE(listener.is_connected());
}

TEST_F(EventbusListenerTest, NoBrokerOnThePortMakesConnectFailWithoutNotifications) {
  const int closed_port = free_port();
  EventbusListener listener(false, "SN-4");
  ListenerSpies spies(listener);
  EXPECT_EQ(listener.connect(closed_port, {"#"}), std::optional<bool>(false));
  EXPECT_FALSE(listener.is_connected());
  QTest::qWait(300);
  EXPECT_EQ(spies.connected.size() + spies.disconnected.size(), 0);

  // A failed attempt leaves nothing behind: the next one goes through.
  ASSERT_EQ(listener.connect(broker_->port(), {"sentinel"}), std::optional<bool>(true));
  ASSERT_TRUE(QTest::qWaitFor([&] { return spies.connected.size() == 1; }, WAIT_MS));
}

TEST_F(EventbusListenerTest, PortSourceGivesThePortOrMakesConnectFail) {
  std::optional<int> port;
  EventbusListener listener(false, "SN-5", [&port] { return port; });
  ListenerSpies spies(listener);
  EXPECT_EQ(listener.connect(QStringList{"sentinel"}), std::optional<bool>(false));
  port = broker_->port();
  ASSERT_EQ(listener.connect(QStringList{"sentinel"}), std::optional<bool>(true));
  ASSERT_TRUE(QTest::qWaitFor([&] { return spies.connected.size() == 1; }, WAIT_MS));
  publish_sentinel_and_wait(spies);
}

}  // namespace
}  // namespace corvexa::conn
