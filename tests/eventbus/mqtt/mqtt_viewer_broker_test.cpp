// The MQTT viewer against a real mosquitto: topics and counts in the tree, a
// page per filter with only its messages, STOP and START, the bounded list,
// and payloads that are binary, huge or JSON.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "config/config_text_editor.h"
#include "eventbus/mqtt/mqtt_filter_page.h"
#include "eventbus/mqtt/mqtt_payload_text.h"
#include "eventbus/mqtt/mqtt_topic_tree_model.h"
#include "eventbus/mqtt/mqtt_viewer.h"
#include "support/local_broker.h"

namespace corvexa::eventbus {
namespace {

using std::chrono::milliseconds;

// An upper limit, not a pause: the waits that use it return as soon as their condition holds.
constexpr int WAIT_MS = 10000;

// Each test gets a new broker and a new viewer, so topics and counts never carry over. Tests open
// the viewer, publish, wait for arrival and then call refresh before they look at the lists.
class MqttViewerBrokerTest : public ::testing::Test {
protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no case runs without a broker.
  void SetUp() override { ASSERT_TRUE(broker_.start()) << broker_.output().toStdString(); }

  // The refresh is the test's to call, so a case sees the list between two.
  void open(bool with_port = true) {
    MqttViewerOptions options;
    // Copies the port into the callback. Without this callback the viewer has no port to connect
    // to, which is how a test gets a viewer that stays offline.
    if (with_port) options.mqtt_port = [port = broker_.port()] { return std::optional<int>(port); };
    options.start_delay = milliseconds(0);
    // One hour, far longer than a test, so the viewer's own timer does not move messages into the
    // list between two checks.
    options.refresh_interval = milliseconds(3600000);
    viewer_ = std::make_unique<MQTTViewer>(QJsonObject{{"id", "dev1"}, {"name", "Gate"}}, options);
    viewer_->resize(900, 500);
    viewer_->show();
    if (!with_port) return;
    // An ordinary message published before the subscription is in place would not be delivered, so
    // open returns only once the broker can route to the viewer.
    QSignalSpy subscribed(viewer_.get(), &MQTTViewer::topics_subscribed);
    ASSERT_TRUE(subscribed.wait(WAIT_MS));
  }
  MqttFilterPage* open_page(const QString& filter) {
    MqttFilterPage* page = viewer_->show_filter(filter);
    QSignalSpy subscribed(page, &MqttFilterPage::subscribed);
    // An EXPECT, since gtest's fatal assertions need a function returning void and this one hands
    // back the page.
    EXPECT_TRUE(subscribed.wait(WAIT_MS)) << filter.toStdString();
    return page;
  }
  void publish(const QString& topic, const QByteArray& payload) {
    ASSERT_TRUE(broker_.publish(topic, payload));
  }
  // Many messages through one mosquitto_pub, one line each. Its line mode
  // sometimes never exits after the end of its input (a race at disconnect in
  // the client), so the test waits for the messages, not for the process;
  // TearDown ends whatever is left.
  void publish_lines(const QString& topic, int first, int count) {
    // The payloads are the numbers from first to first + count - 1, so the text of a row tells its
    // place in the sequence.
    QByteArray lines;
    for (int i = first; i < first + count; ++i) lines += QByteArray::number(i) + '\n';
    auto& pub = publishers_.emplace_back(std::make_unique<QProcess>());
    pub->start("mosquitto_pub", {"-h", "127.0.0.1", "-p", QString::number(broker_.port()), "-q",
                                 "0", "-t", topic, "-l"});
    ASSERT_TRUE(pub->waitForStarted(WAIT_MS));
    pub->write(lines);
    // Ends the client's input after the lines written above, so no further message can follow.
    pub->closeWriteChannel();
  }
  void TearDown() override {
    for (auto& pub : publishers_) {
      // Kills without checking for an exit first, then waits, so that no QProcess object is
      // destroyed while its process still runs.
      pub->kill();
      pub->waitForFinished(WAIT_MS);
    }
  }
  // The payload part of each row, top row first. Only the text before the first separator, the
  // time, is cut off, so a payload that contains " | " itself stays whole.
  static QStringList payload_lines(const MqttFilterPage* page) {
    QStringList shown;
    for (int row = 0; row < page->model()->rowCount(); ++row)
      shown << page->model()->entry(row).line.section(" | ", 1);
    return shown;
  }
  // Scrolls first because the rectangle of a row outside the visible part would put the click
  // outside the viewport. The event goes to the viewport since that is the widget that receives
  // mouse input in an item view.
  static void click(QAbstractItemView* view, const QModelIndex& index) {
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
  }

  // Members are destroyed in reverse order, so the viewer goes while the broker it connects to
  // still exists.
  test::LocalBroker broker_;
  std::unique_ptr<MQTTViewer> viewer_;
  std::vector<std::unique_ptr<QProcess>> publishers_;
};

TEST_F(MqttViewerBrokerTest, TopicsAppearLevelByLevelWithTheirCounts) {
  open();
  publish("pipelines/p1/metric/fps", "{}");
  publish("pipelines/p1/metric/fps", "{}");
  publish("statistics/cpu", "{}");
  MqttTopicTreeModel* tree = viewer_->topic_model();
  // Waits on the last message published and then checks the earlier topic too.
  QTRY_COMPARE_WITH_TIMEOUT(tree->message_count("statistics/cpu"), 1, WAIT_MS);
  viewer_->refresh();
  // Column 1 holds the count. It is read after refresh because the view's counts are brought up to
  // date there.
  EXPECT_EQ(tree->data(tree->index_of("pipelines/p1/metric/fps", 1)).toInt(), 2);
  for (const char* level : {"pipelines", "pipelines/p1", "pipelines/p1/metric"})
    EXPECT_EQ(tree->message_count(level), 0) << level;
  EXPECT_EQ(tree->rowCount(), 2);

  // Items below a collapsed parent have no rectangle to click on.
  viewer_->topic_view()->expandAll();
  click(viewer_->topic_view(), tree->index_of("pipelines/p1/metric"));
  ASSERT_NE(viewer_->current_page(), nullptr);
  // No message named this level itself, so choosing it means its whole subtree. The next click is
  // on a topic that had a message and gives that exact topic.
  EXPECT_EQ(viewer_->current_page()->filter(), "pipelines/p1/metric/#");
  click(viewer_->topic_view(), tree->index_of("statistics/cpu"));
  EXPECT_EQ(viewer_->current_page()->filter(), "statistics/cpu");
  click(viewer_->topic_view(), tree->index_of("pipelines/p1/metric"));
  EXPECT_EQ(viewer_->pages().size(), 2) << "the page made at the first choice is shown again";
}

TEST_F(MqttViewerBrokerTest, EachPageGetsOnlyItsFiltersMessagesEachOnce) {
  open();
  // Both pages are subscribed before anything is published, so a missing message cannot be blamed
  // on a late subscription.
  MqttFilterPage* metrics = open_page("pipelines/p1/#");
  MqttFilterPage* cpu = open_page("statistics/cpu");
  publish("pipelines/p1/metric/fps", "1");
  publish("pipelines/p1", "2");  // the filter's own level belongs to it too
  publish("pipelines/p2/metric/fps", "3");
  publish("statistics/cpu", "4");
  publish("statistics/mem", "5");
  // This count comes from the viewer's topic listener. The pages listen on their own, so its
  // arrival there does not prove that they are done, hence the extra pause.
  QTRY_VERIFY_WITH_TIMEOUT(viewer_->topic_model()->message_count("statistics/mem") == 1, WAIT_MS);
  QTest::qWait(200);  // anything wrongly delivered would be in by now
  viewer_->refresh();
  // Newest on top: "2" was published after "1". The message for p2 is absent although it differs
  // only in the second level.
  EXPECT_EQ(payload_lines(metrics), (QStringList{"2", "1"}));
  EXPECT_EQ(payload_lines(cpu), QStringList{"4"});
}

TEST_F(MqttViewerBrokerTest, StopUnsubscribesAndStartListsEachLaterMessageOnce) {
  open();
  MqttFilterPage* page = open_page("a/#");
  publish("a/x", "before");
  QTRY_COMPARE_WITH_TIMEOUT(page->received_count(), 1, WAIT_MS);

  page->stop_button()->click();
  EXPECT_EQ(page->stop_button()->text(), "START");
  EXPECT_FALSE(page->listener()->is_connected());
  publish("a/x", "while stopped");
  // The topic listener keeps running and counts both messages. That shows the second one did reach
  // the viewer's side and that the page missed it only because it was stopped.
  QTRY_VERIFY_WITH_TIMEOUT(viewer_->topic_model()->message_count("a/x") == 2, WAIT_MS);

  // Created before the click so the new subscription cannot be missed. The same spy serves both
  // restarts, since wait looks for a further emission each time.
  QSignalSpy subscribed(page, &MqttFilterPage::subscribed);
  page->stop_button()->click();
  EXPECT_EQ(page->stop_button()->text(), "STOP");
  ASSERT_TRUE(subscribed.wait(WAIT_MS));
  // Twice round, so a listener subscribed twice would show.
  page->stop_button()->click();
  page->stop_button()->click();
  ASSERT_TRUE(subscribed.wait(WAIT_MS));
  publish("a/x", "after");
  QTRY_COMPARE_WITH_TIMEOUT(page->received_count(), 2, WAIT_MS);
  // A second subscription would deliver "after" twice. The pause gives such a copy time to arrive
  // before the list is read.
  QTest::qWait(200);
  viewer_->refresh();
  EXPECT_EQ(payload_lines(page), (QStringList{"after", "before"}));
}

TEST_F(MqttViewerBrokerTest, TheListKeepsTheNewestHundredPlusWhatCameSinceTheLastRefresh) {
  open();
  MqttFilterPage* page = open_page("burst");
  publish_lines("burst", 0, 100);
  QTRY_COMPARE_WITH_TIMEOUT(page->received_count(), 100, WAIT_MS);
  viewer_->refresh();
  publish_lines("burst", 100, 150);
  QTRY_COMPARE_WITH_TIMEOUT(page->received_count(), 250, WAIT_MS);
  // Arrivals are counted at once but listed only by refresh, so 250 are received while the rows
  // still number 100.
  EXPECT_EQ(page->model()->rowCount(), 100);
  viewer_->refresh();
  // The refresh keeps the 100 rows already there and adds the 150 new ones, so nothing that
  // arrived since the last look is dropped.
  EXPECT_EQ(page->model()->rowCount(), 250);
  EXPECT_EQ(payload_lines(page).first(), "249");
  EXPECT_EQ(payload_lines(page).last(), "0");

  publish_lines("burst", 250, 5);
  QTRY_COMPARE_WITH_TIMEOUT(page->received_count(), 255, WAIT_MS);
  viewer_->refresh();
  const QStringList shown = payload_lines(page);
  // The 250 rows are first cut to the newest 100, which are 150 to 249, and then the 5 new ones go
  // on top: 105 rows from 254 down to 150.
  ASSERT_EQ(shown.size(), 105);
  EXPECT_EQ(shown.first(), "254");
  EXPECT_EQ(shown.last(), "150");
}

TEST_F(MqttViewerBrokerTest, BinaryAndHugePayloadsAreShownEscapedAndCut) {
  open();
  MqttFilterPage* page = open_page("raw/#");
  // The length is given because the data starts with a zero byte, at which a plain C string would
  // end.
  const QByteArray binary("\x00\xff\n{\x01", 5);
  const QByteArray huge = QByteArray(4 * 1024 * 1024, 'h');
  publish("raw/binary", binary);
  publish("raw/huge", huge);
  publish("raw/json", R"({"fields": {"val": 3}})");
  QTRY_COMPARE_WITH_TIMEOUT(page->received_count(), 3, WAIT_MS);
  viewer_->refresh();
  ASSERT_EQ(page->model()->rowCount(), 3);
  // Rows run from newest to oldest, the reverse of the publishing order above.
  const MqttMessageEntry& json = page->model()->entry(0);
  const MqttMessageEntry& big = page->model()->entry(1);
  const MqttMessageEntry& bytes = page->model()->entry(2);
  EXPECT_EQ(bytes.line.section(" | ", 1), "\\x00\\xff\\n{\\x01");
  EXPECT_EQ(big.line.section(" | ", 1),
            QString(MQTT_LINE_PAYLOAD_MAX_BYTES, 'h') + "… (4194304 bytes)");
  // The size is that of the whole message, 4 * 1024 * 1024 = 4194304, while the kept payload is
  // shorter. Code that needs the true length must not take it from the payload.
  EXPECT_EQ(big.size, huge.size());
  EXPECT_EQ(big.payload.size(), MQTT_KEPT_PAYLOAD_MAX_BYTES) << "only the start is kept";
  // The time has six decimals, and the pattern also fixes the separator on which payload_lines
  // relies.
  EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6} \| )")
                  .match(json.line)
                  .hasMatch())
      << json.line.toStdString();

  click(page->list(), page->model()->index(2));
  EXPECT_EQ(viewer_->json_view()->text(), "Wrong data");
  // The previous click left the same text in the view, so this one checks that a large payload
  // that is not JSON is refused as well.
  click(page->list(), page->model()->index(1));
  EXPECT_EQ(viewer_->json_view()->text(), "Wrong data");
  click(page->list(), page->model()->index(0));
  EXPECT_EQ(viewer_->json_view()->text(), "{\n   \"fields\": {\n      \"val\": 3\n   }\n}");

  // For a JSON message the clipboard gets the indented text, for any other the escaped payload
  // without its time.
  ASSERT_TRUE(viewer_->copy_selected_message());
  EXPECT_EQ(QApplication::clipboard()->text(), viewer_->json_view()->text());
  click(page->list(), page->model()->index(2));
  ASSERT_TRUE(viewer_->copy_selected_message());
  EXPECT_EQ(QApplication::clipboard()->text(), "\\x00\\xff\\n{\\x01");
}

TEST_F(MqttViewerBrokerTest, WithoutAConnectionTheViewerStaysEmpty) {
  open(false);
  MqttFilterPage* page = viewer_->show_filter("#");
  // The broker is running and accepts the message, so an empty viewer is due to its missing
  // connection and not to a lack of traffic.
  publish("pipelines/p1/metric/fps", "{}");
  // Nothing is expected to arrive, so there is no condition to wait for and the time has to be
  // fixed.
  QTest::qWait(300);
  viewer_->refresh();
  EXPECT_FALSE(viewer_->topic_listener()->is_connected());
  EXPECT_EQ(viewer_->topic_model()->rowCount(), 0);
  EXPECT_EQ(page->received_count(), 0);
}

TEST_F(MqttViewerBrokerTest, StopDisconnectsEveryListener) {
  open();
  MqttFilterPage* page = open_page("#");
  // One call on the viewer must reach the page's listener as well as the one behind the tree.
  viewer_->stop();
  EXPECT_FALSE(viewer_->topic_listener()->is_connected());
  EXPECT_FALSE(page->listener()->is_connected());
  publish("a", "after stop");
  QTest::qWait(300);
  viewer_->refresh();
  EXPECT_EQ(viewer_->topic_model()->rowCount(), 0);
  EXPECT_EQ(page->model()->rowCount(), 0);
}

}  // namespace
}  // namespace corvexa::eventbus
