// The MQTT viewer's pieces without a broker: payload text safe for any
// bytes, the topic tree's items and counts, and the page's bounded ring.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "eventbus/mqtt/mqtt_message_list_model.h"
#include "eventbus/mqtt/mqtt_payload_text.h"
#include "eventbus/mqtt/mqtt_topic_tree_model.h"

namespace corvexa::eventbus {
namespace {

// A payload, the number of its bytes that may be shown, and the line expected for it. The limit
// counts payload bytes, not the characters of the escaped text.
struct LineCase {
  const char* name;
  QByteArray payload;
  qsizetype max_bytes;
  QString expected;
};

// gtest finds this by name and prints the case's name in its messages in place of the struct's
// contents.
void PrintTo(const LineCase& row, std::ostream* out) { *out << row.name; }

class PayloadLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(PayloadLineTest, IsOneEscapedLine) {
  const LineCase& c = GetParam();
  // The second argument is the size of the whole message. These cases keep all of it, so it equals
  // the payload's own size.
  const QString line = escaped_payload_line(c.payload, c.payload.size(), c.max_bytes);
  EXPECT_EQ(line.toStdString(), c.expected.toStdString());
  EXPECT_FALSE(line.contains('\n'));
  EXPECT_FALSE(line.contains(QChar(0)));
}

// Backslashes are doubled so that a real line break and the two typed characters stay distinct.
// Invalid UTF-8 is escaped byte by byte: in broken_utf8 the c3 lacks its second byte and is
// escaped, while the bracket after it stays readable. With a limit of 4, "ab" and two of the euro
// sign's three bytes remain, hence two escapes and the full size of 5.
INSTANTIATE_TEST_SUITE_P(
    Payloads, PayloadLineTest,
    ::testing::Values(
        LineCase{"json", R"({"a": 1})", 300, R"({"a": 1})"},
        LineCase{"line_breaks_and_tabs", "a\nb\r\tc\\", 300, "a\\nb\\r\\tc\\\\"},
        LineCase{"binary", QByteArray("\x00\x01\xff\x7f", 4), 300, "\\x00\\x01\\xff\\x7f"},
        LineCase{"utf8_kept", "Kj\xc3\xb8kken \xe2\x82\xac", 300,
                 QString::fromUtf8("Kj\xc3\xb8kken \xe2\x82\xac")},
        LineCase{"broken_utf8", "a\xc3(\xe2\x82", 300, "a\\xc3(\\xe2\\x82"},
        LineCase{"overlong_and_surrogate", "\xc0\xaf\xed\xa0\x80", 300,
                 "\\xc0\\xaf\\xed\\xa0\\x80"},
        // A character cut by the limit is written as bytes, never half-decoded.
        LineCase{"cut_inside_a_character", "ab\xe2\x82\xac", 4, "ab\\xe2\\x82… (5 bytes)"},
        LineCase{"long", QByteArray(1000, 'x'), 10, "xxxxxxxxxx… (1000 bytes)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The size shown must come from the argument, 50 * 1024 * 1024 = 52428800, because the kept bytes
// no longer tell it. Without a third argument the line is cut at the usual limit.
TEST(PayloadLineTest, AHugePayloadKeptInPartNamesItsWholeSize) {
  const QByteArray kept(MQTT_KEPT_PAYLOAD_MAX_BYTES, 'y');
  const QString line = escaped_payload_line(kept, 50 * 1024 * 1024);
  EXPECT_EQ(line, QString(MQTT_LINE_PAYLOAD_MAX_BYTES, 'y') + "… (52428800 bytes)");
}

TEST(PayloadJsonTest, IndentsByThreeAndRefusesWhatIsNotJson) {
  // The line break inside the string stays an escape in the output, so it cannot be mistaken for
  // the indentation's own breaks.
  EXPECT_EQ(payload_as_indented_json(R"({"a": {"b": [1, "x\ny"]}})"),
            QString("{\n   \"a\": {\n      \"b\": [\n         1,\n         \"x\\ny\"\n      ]\n"
                    "   }\n}"));
  EXPECT_EQ(payload_as_indented_json(QByteArray("\x00\xff", 2)), std::nullopt);
  EXPECT_EQ(payload_as_indented_json(R"({"a": 1)"), std::nullopt) << "a truncated payload";
  // Empty input is no JSON document either and gives no value, which differs from an empty text.
  EXPECT_EQ(payload_as_indented_json(""), std::nullopt);
}

TEST(TopicTreeTest, AddsEachLevelOnceAndCountsFullTopics) {
  MqttTopicTreeModel model;
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  // True means the tree gained items. Four levels are new, so four insertions are announced, one
  // for each parent.
  EXPECT_TRUE(model.count_message("pipelines/p1/metric/fps"));
  EXPECT_EQ(inserted.size(), 4);
  EXPECT_EQ(model.rowCount(), 1);
  const QModelIndex metric = model.index_of("pipelines/p1/metric");
  ASSERT_TRUE(metric.isValid());
  EXPECT_EQ(model.data(metric).toString(), "metric");
  EXPECT_EQ(model.data(metric, MqttTopicTreeModel::PATH_ROLE).toString(), "pipelines/p1/metric");
  EXPECT_EQ(model.message_count("pipelines/p1/metric"), 0);
  EXPECT_FALSE(model.data(model.index_of("pipelines/p1/metric", 1)).isValid())
      << "a level no message named shows no count";

  // The same topic again adds nothing and returns false. Only its count rises, to 2.
  EXPECT_FALSE(model.count_message("pipelines/p1/metric/fps"));
  EXPECT_EQ(inserted.size(), 4);
  EXPECT_EQ(model.data(model.index_of("pipelines/p1/metric/fps", 1)).toInt(), 2);

  // A level that becomes a topic of its own starts counting at 1.
  model.count_message("pipelines/p1/metric");
  EXPECT_EQ(model.message_count("pipelines/p1/metric"), 1);
  model.count_message("pipelines/p1/metric/objects");
  // The children are now fps and objects. The whole tree has five items: pipelines, p1, metric,
  // fps and objects.
  EXPECT_EQ(model.rowCount(metric), 2);
  EXPECT_EQ(model.item_count(), 5);
}

TEST(TopicTreeTest, ChoosingAnItemGivesItsPathOrItsSubtree) {
  MqttTopicTreeModel model;
  model.count_message("pipelines/p1/metric/fps");
  model.count_message("statistics");
  // A level without messages of its own gives its subtree filter, one that was itself a topic
  // gives the plain path. The rule rests on the count, so a parent can change from one to the
  // other once it gets a message.
  EXPECT_EQ(model.filter_for(model.index_of("pipelines/p1/metric")), "pipelines/p1/metric/#");
  EXPECT_EQ(model.filter_for(model.index_of("pipelines/p1/metric/fps")), "pipelines/p1/metric/fps");
  EXPECT_EQ(model.filter_for(model.index_of("statistics")), "statistics");
  // An invalid index, as when nothing is chosen, gives an empty filter.
  EXPECT_EQ(model.filter_for({}), "");
}

TEST(TopicTreeTest, CountsAreAnnouncedOncePerFlush) {
  MqttTopicTreeModel model;
  // Creates the item before the spy exists, so the loop below changes only its count.
  model.count_message("a/b");
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  for (int i = 0; i < 1000; ++i) model.count_message("a/b");
  // A burst of messages must not repaint the view each time. The model only remembers the change
  // until flush_counts.
  EXPECT_EQ(changed.size(), 0);
  model.flush_counts();
  ASSERT_EQ(changed.size(), 1);
  // The first argument of dataChanged is the top left index, here the cell in the count column.
  EXPECT_EQ(changed.at(0).at(0).toModelIndex(), model.index_of("a/b", 1));
  model.flush_counts();
  EXPECT_EQ(changed.size(), 1) << "nothing changed since";
}

// Entries whose line is their number, from first to first + count - 1 and so oldest first, the
// order the model takes them in.
std::vector<MqttMessageEntry> entries(int first, int count) {
  std::vector<MqttMessageEntry> made;
  for (int i = first; i < first + count; ++i) made.push_back({"t", QString::number(i), {}, 0});
  return made;
}

QStringList lines(const MqttMessageListModel& model) {
  QStringList shown;
  for (int row = 0; row < model.rowCount(); ++row) shown << model.entry(row).line;
  return shown;
}

// With room for five, 0 to 6 leaves 2 to 6, since the two oldest fall out.
TEST(MessageRingTest, NewestOnTopAndNeverBeyondItsCapacity) {
  MqttMessageListModel model(5);
  model.add_oldest_first(entries(0, 3));
  EXPECT_EQ(lines(model), (QStringList{"2", "1", "0"}));
  model.add_oldest_first(entries(3, 4));
  EXPECT_EQ(lines(model), (QStringList{"6", "5", "4", "3", "2"}));
  model.keep_newest(2);
  EXPECT_EQ(lines(model), (QStringList{"6", "5"}));
  // Twelve entries, 7 to 18, for five places: the older part of the batch itself is dropped too
  // and only 14 to 18 remain.
  model.add_oldest_first(entries(7, 12));  // more than the whole ring
  EXPECT_EQ(lines(model), (QStringList{"18", "17", "16", "15", "14"}));
  EXPECT_EQ(model.rowCount(), 5);
  // A limit above the number of rows removes nothing.
  model.keep_newest(10);
  EXPECT_EQ(model.rowCount(), 5);
}

}  // namespace
}  // namespace corvexa::eventbus
