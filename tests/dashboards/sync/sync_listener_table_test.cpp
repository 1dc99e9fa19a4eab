// The synchroniser's listeners against a real mosquitto: one listener per
// serial shared by the dashboards following it, its messages and ends told
// with the serial, and a listener that lost its broker ready to be connected
// again.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "dashboards/sync/sync_listener_table.h"
#include "support/free_port.h"
#include "support/local_broker.h"

namespace corvexa::dashboards {
namespace {

// Each test registers dashboards in one SyncListenerTable, connects the listener of a serial and
// watches the result through QSignalSpy objects, with a broker owned by the fixture at the other
// end. Connection results and messages arrive through the event loop, so the tests wait for them
// with a limit. A spy records only what is emitted after its construction, so it is created before
// the action it watches. The received signal carries serial, topic and payload in that order.
constexpr int WAIT_MS = 10000;
// A plus matches exactly one topic level and the trailing hash whatever follows, so
// pipelines/entrance/alert/zone passes the first filter while pipelines/entrance/state/zone would
// pass none.
const QStringList ALERT_TOPICS{"pipelines/+/alert/#", "streams/+/alert/#", "statistics/+/alert/#"};

class SyncListenerTableTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(broker_.start()) << broker_.output().toStdString(); }

  // True only if the first connection reported within the limit is for this serial. wait() looks
  // for a new emission, so a signal sent from inside connect_listener itself would end in a
  // timeout.
  bool connect_and_wait(const QString& serial) {
    QSignalSpy connected(&table_, &SyncListenerTable::listener_connected);
    table_.connect_listener(serial, broker_.port());
    return connected.wait(WAIT_MS) && connected.at(0).at(0).toString() == serial;
  }
  // Whether a message published now reaches the table, and with which serial.
  QString delivered_to(const QString& topic) {
    QSignalSpy received(&table_, &SyncListenerTable::message_received);
    EXPECT_TRUE(broker_.publish(topic, R"({"_data_ts": 1709647629123, "title": "Door"})"));
    // The empty string stands for nothing arriving within two seconds, which is how a test shows
    // that a listener is gone.
    if (!received.wait(2000)) return {};
    EXPECT_EQ(received.at(0).at(1).toString(), topic);
    EXPECT_EQ(received.at(0).at(2).toJsonObject().value("title").toString(), "Door");
    return received.at(0).at(0).toString();
  }

  // Declared before the table, so the broker is still running while the table is destroyed.
  test::LocalBroker broker_;
  SyncListenerTable table_{ALERT_TOPICS};
};

TEST_F(SyncListenerTableTest, TwoDashboardsShareOneListenerUntilTheLastLeaves) {
  EXPECT_TRUE(table_.add("SN-1", "1_default"));
  // Only the first follower of a serial gets true; a later one joins the existing entry.
  EXPECT_FALSE(table_.add("SN-1", "1_second"));
  ASSERT_TRUE(connect_and_wait("SN-1"));
  EXPECT_EQ(table_.port_of("SN-1"), broker_.port());
  EXPECT_EQ(delivered_to("pipelines/entrance/alert/zone"), "SN-1");

  QSignalSpy disconnected(&table_, &SyncListenerTable::listener_disconnected);
  // remove returns the serials left without followers, and 1_second still follows SN-1.
  EXPECT_TRUE(table_.remove("1_default").isEmpty());
  EXPECT_TRUE(table_.is_connected("SN-1"));
  EXPECT_EQ(delivered_to("streams/cam1/alert/tampering"), "SN-1");
  EXPECT_TRUE(disconnected.isEmpty());

  EXPECT_EQ(table_.remove("1_second"), QStringList({"SN-1"}));
  EXPECT_FALSE(table_.contains("SN-1"));
  // Checked without waiting, so the signal has to be emitted before remove returns.
  ASSERT_EQ(disconnected.size(), 1);
  EXPECT_EQ(disconnected.at(0).at(0).toString(), "SN-1");
  EXPECT_EQ(delivered_to("pipelines/entrance/alert/zone"), QString());
}

TEST_F(SyncListenerTableTest, ConnectingTwiceToTheSamePortKeepsOneConnection) {
  table_.add("SN-1", "1_default");
  ASSERT_TRUE(connect_and_wait("SN-1"));
  QSignalSpy connected(&table_, &SyncListenerTable::listener_connected);
  QSignalSpy disconnected(&table_, &SyncListenerTable::listener_disconnected);
  table_.connect_listener("SN-1", broker_.port());
  EXPECT_FALSE(connected.wait(500));
  EXPECT_TRUE(disconnected.isEmpty());
  EXPECT_TRUE(table_.is_connected("SN-1"));
}

TEST_F(SyncListenerTableTest, AnotherPortMovesTheListener) {
  test::LocalBroker second;
  ASSERT_TRUE(second.start()) << second.output().toStdString();
  table_.add("SN-1", "1_default");
  ASSERT_TRUE(connect_and_wait("SN-1"));
  QSignalSpy connected(&table_, &SyncListenerTable::listener_connected);
  QSignalSpy disconnected(&table_, &SyncListenerTable::listener_disconnected);
  table_.connect_listener("SN-1", second.port());
  ASSERT_TRUE(connected.wait(WAIT_MS));
  EXPECT_EQ(disconnected.size(), 1);
  EXPECT_EQ(table_.port_of("SN-1"), second.port());
  QSignalSpy received(&table_, &SyncListenerTable::message_received);
  // Only the second broker gets this message, so its arrival proves that the topics were
  // subscribed again after the move.
  ASSERT_TRUE(second.publish("statistics/cpu/alert/high", R"({"_data_ts": 1})"));
  EXPECT_TRUE(received.wait(2000));
}

TEST_F(SyncListenerTableTest, ListenerThatLostOrNeverFoundItsBrokerCanConnectAgain) {
  table_.add("SN-1", "1_default");
  QSignalSpy failed(&table_, &SyncListenerTable::listener_failed);
  table_.connect_listener("SN-1", test::free_port());
  ASSERT_TRUE(failed.wait(WAIT_MS));
  EXPECT_EQ(failed.at(0).at(0).toString(), "SN-1");
  // A failed attempt leaves no port behind, while the serial stays registered and needs no second
  // add.
  EXPECT_FALSE(table_.port_of("SN-1"));

  ASSERT_TRUE(connect_and_wait("SN-1"));
  QSignalSpy disconnected(&table_, &SyncListenerTable::listener_disconnected);
  broker_.stop();
  ASSERT_TRUE(disconnected.wait(WAIT_MS));
  EXPECT_FALSE(table_.port_of("SN-1"));
  EXPECT_TRUE(table_.contains("SN-1"));

  ASSERT_TRUE(broker_.start()) << broker_.output().toStdString();
  // The port is read from the broker again here, so the restart may use a different one.
  ASSERT_TRUE(connect_and_wait("SN-1"));
  EXPECT_EQ(delivered_to("pipelines/p/alert/a"), "SN-1");
}

TEST_F(SyncListenerTableTest, ClosingEndsEveryListener) {
  table_.add("SN-1", "1_default");
  table_.add("SN-2", "1_default");
  ASSERT_TRUE(connect_and_wait("SN-1"));
  ASSERT_TRUE(connect_and_wait("SN-2"));
  QSignalSpy disconnected(&table_, &SyncListenerTable::listener_disconnected);
  table_.close_all();
  // Both ends must have been told by the time close_all returns.
  EXPECT_EQ(disconnected.size(), 2);
  EXPECT_TRUE(table_.serials().isEmpty());
}

}  // namespace
}  // namespace corvexa::dashboards
