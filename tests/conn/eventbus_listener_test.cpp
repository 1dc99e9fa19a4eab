// The event-bus listener against a real mosquitto on a loopback port: what
// reaches the receivers for which subscription and payload, the connection's
// life (connect while connected, disconnect, broker gone, connecting again)
// and a broker that is not there.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <memory>

#include "conn/eventbus_listener.h"
#include "support/free_port.h"
#include "support/local_broker.h"

namespace corvexa::conn {
namespace {

constexpr int WAIT_MS = 5000;

using test::free_port;
using test::LocalBroker;

// A broker that says only what a case needs it to say, on a port of the
// system's choosing: acknowledges or refuses the connection, or never
// answers; acknowledges the subscription, refuses it or holds it back.
class ScriptedBroker {
public:
  enum class Suback { ANSWER, HOLD, REFUSE };
  struct Script {
    std::optional<int> connack;  // return code; none: never answer CONNECT
    Suback suback = Suback::ANSWER;
    int close_after_ms = -1;  // close the connection this long after CONNECT
  };

  explicit ScriptedBroker(Script script) : script_(script) {
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      // socket_ is the newest connection and replies go there, so a broker serves one client at a
      // time.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket_ = socket;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] { read(); });
      }
    });
    server_.listen(QHostAddress::LocalHost, 0);
  }

  int port() const { return server_.serverPort(); }
  bool got_subscribe() const { return !held_suback_.isEmpty() || subscribes_ > 0; }
  // Sends the held answer once; a second call finds it cleared and does nothing.
  void release_suback() {
    if (socket_ && !held_suback_.isEmpty()) socket_->write(held_suback_);
    held_suback_.clear();
  }

private:
  void read() {
    // TCP keeps no packet borders: one read may bring half a packet or several. The buffer carries
    // an unfinished rest over to the next read, and the loop takes out every complete packet.
    buffer_ += socket_->readAll();
    for (;;) {
      // Fixed header: type, then the remaining length in 7-bit groups.
      int length = 0, shift = 0, at = 1;
      // The high bit says that another length byte follows. For 0x85 0x01 the first gives 5, the
      // second 1 << 7 = 128, together 133. The break comes before the increment, so `at` ends on
      // the last length byte and the body starts at at + 1.
      for (; at < buffer_.size() && at <= 4; ++at) {
        length |= (quint8(buffer_[at]) & 0x7f) << shift;
        shift += 7;
        if (!(quint8(buffer_[at]) & 0x80)) break;
      }
      // Either the length bytes or the body are not all here yet. Nothing has been removed, so the
      // next read starts over at the same packet.
      if (at >= buffer_.size() || buffer_.size() < at + 1 + length) return;
      // The low four bits are flags and must go: SUBSCRIBE arrives as 0x82 and is matched as 0x80
      // below.
      const quint8 type = quint8(buffer_[0]) & 0xf0;
      const QByteArray body = buffer_.mid(at + 1, length);
      buffer_.remove(0, at + 1 + length);
      handle(type, body);
    }
  }

  void handle(quint8 type, const QByteArray& body) {
    if (type == 0x10) {  // CONNECT
      // Counted from CONNECT, whatever else is answered meanwhile; a negative value leaves the
      // connection open. The socket as context cancels the timer if the socket is destroyed first.
      if (script_.close_after_ms >= 0)
        QTimer::singleShot(script_.close_after_ms, socket_,
                           [socket = socket_] { socket->close(); });
      // The explicit size is needed, as the header ends in a zero byte that would otherwise be cut
      // off.
      if (script_.connack) socket_->write(QByteArray("\x20\x02\x00", 3) + char(*script_.connack));
    } else if (type == 0x80) {  // SUBSCRIBE: packet id, then (length, filter, QoS) each
      ++subscribes_;
      QByteArray codes;
      // Starts behind the two-byte packet id. A filter takes two length bytes, its text and one
      // QoS byte, so with "a/#" and "b" `at` runs 2, 8, 12. Each one adds a return code: 0x80
      // refuses it, 0x00 grants QoS 0.
      for (int at = 2; at + 2 <= body.size();) {
        at += 2 + (quint8(body[at]) << 8 | quint8(body[at + 1])) + 1;
        codes += script_.suback == Suback::REFUSE ? '\x80' : '\x00';
      }
      // The id is copied from the request so the client can match the answer. The length fits one
      // byte for up to 125 filters; two filters give 0x90 0x04, the id and two codes.
      const QByteArray suback =
          QByteArray(1, '\x90') + char(2 + codes.size()) + body.left(2) + codes;
      if (script_.suback == Suback::HOLD)
        held_suback_ = suback;
      else
        socket_->write(suback);
    } else if (type == 0xc0) {  // PINGREQ
      socket_->write(QByteArray("\xd0\x00", 2));
    }
  }

  Script script_;
  QTcpServer server_;
  // Not owned: sockets from nextPendingConnection() are children of the server and go with it.
  QTcpSocket* socket_ = nullptr;
  QByteArray buffer_;
  QByteArray held_suback_;
  int subscribes_ = 0;
};

// Records every notification of one listener.
struct ListenerSpies {
  // Spies record from here on, so this has to be built before connect() is called. Argument 0 of
  // each signal is the listener's id; topics and messages carry the topic at 1, and failed the
  // reason.
  explicit ListenerSpies(EventbusListener& listener)
      : topics(&listener, &EventbusListener::topic_received),
        messages(&listener, &EventbusListener::msg_received),
        connected(&listener, &EventbusListener::connected),
        failed(&listener, &EventbusListener::connection_failed),
        disconnected(&listener, &EventbusListener::disconnected) {}

  QStringList topic_names() const {
    QStringList names;
    for (const QList<QVariant>& call : topics) names << call.at(1).toString();
    return names;
  }

  QSignalSpy topics;
  QSignalSpy messages;
  QSignalSpy connected;
  QSignalSpy failed;
  QSignalSpy disconnected;
};

class EventbusListenerTest : public ::testing::Test {
protected:
  void SetUp() override {
    broker_ = std::make_unique<LocalBroker>();
    ASSERT_TRUE(broker_->start()) << "mosquitto did not start: " << broker_->output().toStdString();
  }

  // Connects and waits for the broker's acknowledgement.
  static void connect_and_wait(EventbusListener& listener, ListenerSpies& spies, int port,
                               const QStringList& topics) {
    // connect() has three answers: true means the attempt has started, false that there was no
    // port to connect to, and an empty optional that the call was ignored because a connection is
    // up or starting. Whether the attempt succeeds is told later by a signal.
    ASSERT_EQ(listener.connect(port, topics), std::optional<bool>(true));
    // Expects the first connection of these spies. The counts add up, so tests that reconnect wait
    // for 2 themselves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spies.connected.size() == 1; }, WAIT_MS));
    ASSERT_TRUE(listener.is_connected());
  }

  // A last message on a topic every case subscribes to: once it is in, all
  // that was published before it has been delivered or dropped.
  void publish_sentinel_and_wait(ListenerSpies& spies) {
    // Good for one use per ListenerSpies: the names pile up, so a second call would find the
    // earlier sentinel and not wait.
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

  // Published with valid JSON, plain text and an empty payload: the topic must be reported
  // whatever comes with it.
  const QStringList published{"pipelines/entrance/metric/fps", "statistics/cpu", "a/b/c/d"};
  ASSERT_TRUE(broker_->publish(published[0], R"({"_data": {"fields": {"val": 25}}})"));
  ASSERT_TRUE(broker_->publish(published[1], "not json at all"));
  ASSERT_TRUE(broker_->publish(published[2], ""));
  publish_sentinel_and_wait(spies);

  // An exact comparison is possible because `#` does not match topics starting with `$`, such as
  // the broker's own `$SYS` ones.
  EXPECT_EQ(spies.topic_names(), published + QStringList{"sentinel"});
  for (const QList<QVariant>& call : spies.topics) EXPECT_EQ(call.at(0).toString(), "SN-7");
  EXPECT_EQ(spies.messages.size(), 0) << "topics-only mode decoded payloads";
}

struct PayloadCase {
  const char* name;
  QString subscribed;
  QString published_topic;
  QByteArray payload;
  // A topic can be reported without a message: topic_received needs just a matching subscription,
  // msg_received also a payload that decodes to a JSON object.
  bool topic_expected;
  bool message_expected;
};

TEST_F(EventbusListenerTest, DeliversWhatTheSubscriptionsMatchAndDropsUndecodablePayloads) {
  // value(0) gives an empty string for an empty list, so a missing topic shows up in the next
  // check and not as a crash.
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
  // Keyed by topic, so each row needs a published topic of its own; a repeated one would overwrite
  // the earlier message.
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
  // One list filled by both signals shows how they interleave, which separate spies cannot.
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

  // The ignored call must change neither the reported topics nor the subscriptions at the broker.
  // Publishing to "second" ahead of "first" tests the latter: it would show up before the
  // sentinel.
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
  // Checked without a wait: the state has to be cleared when disconnect() returns.
  EXPECT_FALSE(listener.is_connected());
  EXPECT_TRUE(listener.topics().isEmpty());
  listener.disconnect();  // nothing left to end
  QTest::qWait(200);
  EXPECT_EQ(spies.disconnected.size(), 1);
  EXPECT_EQ(spies.disconnected.at(0).at(0).toString(), "SN-2");

  ASSERT_EQ(listener.connect(broker_->port(), {"new", "sentinel"}), std::optional<bool>(true));
  ASSERT_TRUE(QTest::qWaitFor([&] { return spies.connected.size() == 2; }, WAIT_MS));
  // Nobody subscribed to "old" on the new connection, so its arrival would mean topics were
  // carried over.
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

// Every started connection ends in exactly one of connected and
// connection_failed, and only a connected one in disconnected.
struct FailureCase {
  const char* name;
  std::optional<ScriptedBroker::Script> script;  // none: nobody listens
  // Looked for without regard to case. An empty string is contained in any reason and so leaves
  // the wording open.
  const char* reason_part;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Based on EventbusListenerTest to have a working broker beside the scripted one, for the retry at
// the end of the test.
class EventbusFailureTest : public EventbusListenerTest,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(EventbusFailureTest, ReportsAConnectionFailureAndNeverADisconnection) {
  std::unique_ptr<ScriptedBroker> scripted;
  int port = free_port();
  if (GetParam().script) {
    scripted = std::make_unique<ScriptedBroker>(*GetParam().script);
    port = scripted->port();
  }
  EventbusListener listener(false, "SN-4");
  ListenerSpies spies(listener);
  // Even with nobody listening the call itself succeeds; the failure comes as a signal.
  EXPECT_EQ(listener.connect(port, {"#"}), std::optional<bool>(true));
  ASSERT_TRUE(QTest::qWaitFor([&] { return spies.failed.size() == 1; }, WAIT_MS));
  EXPECT_EQ(spies.failed.at(0).at(0).toString(), "SN-4");
  const QString reason = spies.failed.at(0).at(1).toString();
  EXPECT_TRUE(reason.contains(GetParam().reason_part, Qt::CaseInsensitive)) << reason.toStdString();
  EXPECT_FALSE(listener.is_connected());
  // Time for a stray further signal. One failure must not be followed by a second or by
  // `disconnected`, since the connection was not up.
  QTest::qWait(300);
  EXPECT_EQ(spies.connected.size(), 0);
  EXPECT_EQ(spies.disconnected.size(), 0);
  EXPECT_EQ(spies.failed.size(), 1);

  // A failed attempt leaves nothing behind: the next one goes through.
  ASSERT_EQ(listener.connect(broker_->port(), {"sentinel"}), std::optional<bool>(true));
  ASSERT_TRUE(QTest::qWaitFor([&] { return spies.connected.size() == 1; }, WAIT_MS));
  publish_sentinel_and_wait(spies);
}

using Suback = ScriptedBroker::Suback;
// The script reads CONNACK code, SUBACK behaviour, close delay. {0, HOLD, 300} accepts the
// connection, keeps back the subscription answer and closes after 300 ms. That counts as a failed
// connection and not as a lost one, because `connected` is not sent before the SUBACK.
INSTANTIATE_TEST_SUITE_P(
    Brokers, EventbusFailureTest,
    ::testing::Values(FailureCase{"nobody_listens", std::nullopt, ""},
                      FailureCase{"not_authorised", ScriptedBroker::Script{5, Suback::ANSWER, -1},
                                  "authorised"},
                      FailureCase{"closed_before_the_answer",
                                  ScriptedBroker::Script{std::nullopt, Suback::ANSWER, 300}, ""},
                      FailureCase{"subscription_refused",
                                  ScriptedBroker::Script{0, Suback::REFUSE, -1}, "Subscribing"},
                      FailureCase{"closed_before_the_subscription_answer",
                                  ScriptedBroker::Script{0, Suback::HOLD, 300}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The owner's event loop keeps running while the broker takes its time.
TEST_F(EventbusListenerTest, ConnectReturnsBeforeTheBrokerAnswers) {
  // Accepts the TCP connection but leaves CONNECT unanswered, so a connect() that waited for the
  // answer could not return in time.
  ScriptedBroker silent(ScriptedBroker::Script{std::nullopt, Suback::ANSWER, -1});
  EventbusListener listener(false, "SN-8");
  ListenerSpies spies(listener);
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(listener.connect(silent.port(), {"#"}), std::optional<bool>(true));
  EXPECT_LT(timer.elapsed(), 500);
  EXPECT_EQ(listener.connect(silent.port(), {"other"}), std::nullopt) << "already starting";
  QTest::qWait(500);
  EXPECT_EQ(spies.connected.size() + spies.failed.size() + spies.disconnected.size(), 0);
  // Giving up a connection that never came up tells nobody anything.
  listener.disconnect();
  QTest::qWait(200);
  EXPECT_EQ(spies.connected.size() + spies.failed.size() + spies.disconnected.size(), 0);
}

// A message published right after `connected` must arrive, so connected
// waits for the broker to take the subscriptions.
TEST_F(EventbusListenerTest, ConnectedComesOnlyOnceTheSubscriptionsAreAcknowledged) {
  ScriptedBroker slow(ScriptedBroker::Script{0, Suback::HOLD, -1});
  EventbusListener listener(false, "SN-9");
  ListenerSpies spies(listener);
  ASSERT_EQ(listener.connect(slow.port(), {"a/#", "b"}), std::optional<bool>(true));
  // Wait for the SUBSCRIBE first; otherwise the checks below could pass simply because the
  // handshake had not got that far.
  ASSERT_TRUE(QTest::qWaitFor([&] { return slow.got_subscribe(); }, WAIT_MS));
  QTest::qWait(300);
  EXPECT_EQ(spies.connected.size(), 0) << "connected before the subscriptions were taken";
  EXPECT_FALSE(listener.is_connected());
  slow.release_suback();
  ASSERT_TRUE(QTest::qWaitFor([&] { return spies.connected.size() == 1; }, WAIT_MS));
  EXPECT_TRUE(listener.is_connected());
  listener.disconnect();
  // No wait in between: `disconnected` has to be emitted before disconnect() returns.
  EXPECT_EQ(spies.disconnected.size(), 1);
}

TEST_F(EventbusListenerTest, PortSourceGivesThePortOrMakesConnectFail) {
  // Captured by reference, so setting it later changes what the source returns. A connect()
  // without a port takes it from the source: empty gives false, and the failed call does not stop
  // the next one.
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
