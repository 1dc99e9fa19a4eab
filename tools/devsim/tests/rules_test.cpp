// The device's alerter: rules uploaded through the configuration API judge
// what the device publishes and raise alerts on the alert topics, as the
// console's dashboard and channels will see them.
#include <gtest/gtest.h>
#include <httplib.h>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <set>
#include <thread>

#include "alert_listener.h"
#include "broker_process.h"
#include "devsim.h"
#include "options.h"
#include "rule_engine.h"

namespace {

using corvexa::devsim::RuleEngine;

const QString kFolder = "etc/ai/eventbus/base/alerter/rules/";
const QString kRoiTopic = "pipelines/entrance/metric/detection.objects_in_roi.max5s";

using Received = AlertListener::Received;

// Gives "begin", "continue" or "end" for the alerts raised here, and an empty string when any
// level of the record is missing.
QString kind_of(const Received& r) {
  return r.record["_data"].toObject()["tags"].toObject()["event_type"].toString();
}

// The condition is tested before the clock, so it is tried at least once and again after the last
// sleep. The wait can overrun the limit by about one sleep plus the time the condition takes.
bool wait_until(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > timeout_ms) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// The defaults suit a test that wants a single alert: mode 1 sends the beginning only, and 600
// seconds between repeats outlasts the test. Tests that need repeats pass a frequency of 1.
QJsonObject rule_doc(const QString& topic, const QJsonObject& condition, int mode = 1,
                     int frequency = 600, int timeout = 60, bool enabled = true) {
  return {{"topic", topic},
          {"rule", condition},
          {"type_spec", "zone_person"},
          {"title", "Test rule"},
          {"per_pipeline", false},
          {"event_mode", mode},
          {"frequency", QJsonArray{frequency}},
          {"timeout", timeout},
          {"user_tags", QJsonObject{{"desk", "north"}}},
          {"enabled", enabled},
          {"gui_basic_mode", false}};
}

QJsonObject equals(const QString& var, const QString& value) {
  return {{"==", QJsonArray{QJsonObject{{"var", var}}, value}}};
}

// The broker, listener and device are shared by all tests of a suite, and uploaded rules stay
// active after their test. Each test therefore uses its own rule name and looks only at that
// rule's alerts. The derived parameterised suites run the set-up again for themselves.
class RulesTest : public ::testing::Test {
public:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<QTemporaryDir>();
    broker_ = std::make_unique<BrokerProcess>();
    ASSERT_TRUE(broker_->start(dir_->path())) << "mosquitto did not start";
    // The listener connects after the broker is up and before the device starts, so no early alert
    // is missed.
    listener_ = std::make_unique<AlertListener>("rules-test");
    ASSERT_TRUE(listener_->start(broker_->url()));
    corvexa::devsim::Options options;
    options.root = dir_->filePath("root");
    options.seed = true;
    // Port 0 lets the system pick free ports; oper() and guest() ask the device which ones it got.
    options.guest_port = options.oper_port = options.admin_port = 0;
    options.mqtt_url = broker_->url();
    options.serial = "SN-RULES-1";
    device_ = std::make_unique<corvexa::devsim::Devsim>(options);
    ASSERT_TRUE(device_->start());
  }
  static void TearDownTestSuite() {
    // Taken down in reverse: the device and listener go while the broker still runs, and the
    // directory goes last because the broker and device were given paths inside it.
    device_.reset();
    listener_->stop();
    listener_.reset();
    broker_->stop();
    broker_.reset();
    dir_.reset();
  }

protected:
  static httplib::Client oper() {
    httplib::Client c("127.0.0.1", device_->oper_port());
    c.set_read_timeout(10, 0);
    return c;
  }
  static httplib::Client guest() {
    httplib::Client c("127.0.0.1", device_->guest_port());
    c.set_read_timeout(10, 0);
    return c;
  }
  static void upload(const QString& file, const QByteArray& content) {
    const httplib::MultipartFormDataItems part{
        {"config_file", content.toStdString(), file.section('/', -1).toStdString(), "text/plain"}};
    // The target path carries the folder and file name, while the form part carries only the last
    // section of the name.
    auto result = oper().Post(("/api/conf/" + kFolder + file).toStdString(), part);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;
  }
  // Templates first: the rule comes alive when its document arrives.
  static void upload_rule(const QString& name, const QJsonObject& doc, const QString& beg = "B\n",
                          const QString& con = "C\n", const QString& end = "E\n") {
    upload(name + ".beg", beg.toUtf8());
    upload(name + ".con", con.toUtf8());
    upload(name + ".end", end.toUtf8());
    upload(name + ".json", QJsonDocument(doc).toJson());
  }
  static QString alerter_log() {
    QFile file(dir_->filePath(QString("root/") + RuleEngine::kLog));
    // A log that cannot be opened reads as empty, so a test expecting no entry also passes before
    // the log exists.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  static std::unique_ptr<QTemporaryDir> dir_;
  static std::unique_ptr<BrokerProcess> broker_;
  static std::unique_ptr<AlertListener> listener_;
  static std::unique_ptr<corvexa::devsim::Devsim> device_;
};

std::unique_ptr<QTemporaryDir> RulesTest::dir_;
std::unique_ptr<BrokerProcess> RulesTest::broker_;
std::unique_ptr<AlertListener> RulesTest::listener_;
std::unique_ptr<corvexa::devsim::Devsim> RulesTest::device_;

// ---------------------------------------------------------------- raising

struct RaiseCase {
  const char* name;
  const char* topic;
  QJsonObject condition;
  const char* beg;
  bool single_template;  // the older layout: one file N for every kind
  const char* alert_topic;
  const char* message;  // a regular expression the whole message matches
};

// Text between @! and !@ is an expression over the message: an idle value of 92.5 makes the
// cpu_idle rule say "Load 7.50%". The alert topic comes from the topic the message arrived on, not
// from the filter, so a rule on "statistics/+" raises under "statistics/tegrastats".
const RaiseCase kRaiseCases[] = {
    {"roi_region", "pipelines/entrance/metric/detection.objects_in_roi.max5s",
     equals("_data.tags.roi_name", "door"),
     "In @!data[\"_data\"][\"tags\"][\"roi_name\"]!@ of @!data[\"_data\"][\"tags\"][\"pipeline\"]!@"
     ": @!data[\"_data\"][\"fields\"][\"val\"]!@ <b>\n",
     false, "pipelines/entrance/alert/", R"(In door of entrance: \d+ <b>)"},
    {"cpu_idle", "statistics/cpu", equals("_data.tags.name", "idle"),
     "Load @!\"%.2f\"%(100-data[\"_data\"][\"fields\"][\"val\"])!@%\n", false,
     "statistics/cpu/alert/", R"(Load \d+\.\d\d%)"},
    {"temperature_wildcard", "statistics/+", equals("_data.tags.name", "TMP_CPU"),
     "Hot @!data[\"_data\"][\"fields\"][\"val\"]!@\n", false, "statistics/tegrastats/alert/",
     R"(Hot \d+)"},
    {"line_hash_wildcard", "pipelines/parking/#", equals("_data.tags.lc_name", "exit"),
     "Line @!data[\"_data\"][\"tags\"][\"lc_name\"]!@\n", false, "pipelines/parking/alert/",
     "Line exit"},
    {"evaluation_time", "pipelines/entrance/metric/detection.objects_in_roi.max5s",
     QJsonObject{{">=", QJsonArray{QJsonObject{{"var", "_data.dt.year"}}, 2024}}},
     "Year @!data[\"_data\"][\"dt\"][\"year\"]!@\n", true, "pipelines/entrance/alert/",
     R"(Year 20\d\d)"},
};

class RaiseTest : public RulesTest, public ::testing::WithParamInterface<RaiseCase> {};

TEST_P(RaiseTest, UploadedRuleRaisesItsRenderedAlert) {
  const RaiseCase& c = GetParam();
  const QString name = QString("alert-raise-") + c.name;
  // Taken before the upload, so that the pull further down, which asks from this time on, includes
  // the alert.
  const qint64 before = QDateTime::currentMSecsSinceEpoch();
  if (c.single_template) {
    // In the older layout the template's file name is the rule's name with no extension.
    upload(name, c.beg);
    upload(name + ".json", QJsonDocument(rule_doc(c.topic, c.condition)).toJson());
  } else {
    upload_rule(name, rule_doc(c.topic, c.condition), c.beg);
  }
  // Has to be fatal, as front() on an empty list is undefined.
  ASSERT_TRUE(wait_until([&] { return !listener_->of_rule(name).empty(); }, 8000))
      << "no alert for " << qPrintable(name);
  const Received first = listener_->of_rule(name).front();
  EXPECT_EQ(first.topic, c.alert_topic + name);
  EXPECT_EQ(kind_of(first), "begin");
  EXPECT_EQ(first.record["title"].toString(), "Test rule");
  EXPECT_EQ(first.record["_type_spec"].toString(), "zone_person");
  EXPECT_EQ(first.record["_data"].toObject()["user_tags"].toObject()["desk"].toString(), "north");
  const QString message = first.record["message"].toString();
  // The anchors make the pattern cover the whole message, so an expression left unrendered at
  // either end fails the match.
  EXPECT_TRUE(QRegularExpression("^" + QString(c.message) + "$").match(message).hasMatch())
      << qPrintable(message);

  // The same record is kept for the alerts pull.
  auto pulled =
      guest().Get("/api/shared_data/list/alerts?read=1&timestamp=" + std::to_string(before));
  ASSERT_TRUE(pulled);
  bool kept = false;
  for (const QJsonValue& item :
       QJsonDocument::fromJson(QByteArray::fromStdString(pulled->body))["_items"].toArray())
    kept = kept || item.toObject() == first.record;
  EXPECT_TRUE(kept) << pulled->body;
}

INSTANTIATE_TEST_SUITE_P(Rules, RaiseTest, ::testing::ValuesIn(kRaiseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- event modes

struct ModeCase {
  int mode;
  bool continues;
  bool ends;
};

// Every mode sends the beginning; mode 2 adds repeats, mode 3 adds the end, and mode 4 adds both.
const ModeCase kModeCases[] = {
    {1, false, false}, {2, true, false}, {3, false, true}, {4, true, true}};

TEST_F(RulesTest, EventModesDecideWhichMessagesArrive) {
  // True for three seconds in every eight of the device's clock: each event
  // begins, may repeat every second and is over two seconds after its last
  // true message.
  const QJsonObject second_mod = {{"%", QJsonArray{QJsonObject{{"var", "_data.dt.second"}}, 8}}};
  const QJsonObject condition{{"and", QJsonArray{equals("_data.tags.roi_name", "door"),
                                                 QJsonObject{{"<", QJsonArray{second_mod, 3}}}}}};
  // All four rules are uploaded before the single wait, so they judge the same messages and the
  // test sleeps once instead of four times.
  for (const ModeCase& c : kModeCases)
    upload_rule(QString("alert-mode-%1").arg(c.mode), rule_doc(kRoiTopic, condition, c.mode, 1, 2),
                "begin\n", "continue\n", "end\n");
  // Two cycles of eight seconds and one to spare, so a whole event, with its end, fits in wherever
  // the clock stands at the start.
  std::this_thread::sleep_for(std::chrono::seconds(17));
  for (const ModeCase& c : kModeCases) {
    std::set<QString> kinds;
    for (const Received& r : listener_->of_rule(QString("alert-mode-%1").arg(c.mode))) {
      kinds.insert(kind_of(r));
      // Each template holds the name of its own kind, so this shows that the right one was
      // rendered. It also shows that the template's final newline is not part of the message.
      EXPECT_EQ(r.record["message"].toString(), kind_of(r)) << "mode " << c.mode;
    }
    EXPECT_TRUE(kinds.count("begin")) << "mode " << c.mode;
    EXPECT_EQ(kinds.count("continue") == 1, c.continues) << "mode " << c.mode;
    EXPECT_EQ(kinds.count("end") == 1, c.ends) << "mode " << c.mode;
  }
}

// ---------------------------------------------------------------- silence

struct SilentCase {
  const char* name;
  // Raw bytes rather than a JSON object, so that a case can hold a document that does not parse.
  QByteArray document;
  const char* logged;  // what the alerter's log says, empty when nothing
};

// A disabled rule is a valid choice and leaves no log entry, whereas a document the alerter cannot
// use must be logged with its reason. Mode 7 lies outside the four modes tested above.
const SilentCase kSilentCases[] = {
    {"disabled",
     QJsonDocument(rule_doc(kRoiTopic, equals("_data.tags.roi_name", "door"), 1, 600, 60, false))
         .toJson(),
     ""},
    {"not_json", "{\"topic\": \"pipelines/entrance/#\", \"rule\": {", "is not JSON"},
    {"unknown_operator",
     QJsonDocument(rule_doc(kRoiTopic, QJsonObject{{"no_such_op", QJsonArray{1}}})).toJson(),
     "does not compile"},
    {"bad_event_mode",
     QJsonDocument(rule_doc(kRoiTopic, equals("_data.tags.roi_name", "door"), 7)).toJson(),
     "event_mode 7"},
};

class SilentTest : public RulesTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentTest, RaisesNothing) {
  const SilentCase& c = GetParam();
  const QString name = QString("alert-silent-") + c.name;
  // The template is in place first, so that silence is not merely due to a missing message text.
  upload(name + ".beg", "B\n");
  upload(name + ".json", c.document);
  // Long enough for four rounds of the region messages the rule watches.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  EXPECT_TRUE(listener_->of_rule(name).empty());
  const QString log = alerter_log();
  if (*c.logged) {
    // The dot does not match a newline, so the reason must stand on the same log line as the
    // rule's name. Both are inserted into the pattern unescaped, so a new case must avoid special
    // characters or mean them.
    EXPECT_TRUE(log.contains(QRegularExpression("ERROR rule " + name + " skipped: .*" + c.logged)))
        << qPrintable(log);
  } else {
    EXPECT_FALSE(log.contains("rule " + name)) << qPrintable(log);
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, SilentTest, ::testing::ValuesIn(kSilentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RulesTest, DeletedRuleRaisesNoMore) {
  const QString name = "alert-deleted";
  // Mode 2 with a frequency of 1 keeps repeating while the region reports, so silence after the
  // deletion means something.
  upload_rule(name, rule_doc(kRoiTopic, equals("_data.tags.roi_name", "door"), 2, 1, 60));
  ASSERT_TRUE(wait_until([&] { return listener_->of_rule(name).size() >= 2; }, 8000));
  // Only the document is deleted; the templates stay on the device and must not keep the rule
  // alive.
  auto removed = oper().Delete(("/api/conf/" + kFolder + name + ".json").toStdString());
  ASSERT_TRUE(removed);
  ASSERT_EQ(removed->status, 200);
  // What was on its way when the rule went is allowed to arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const size_t seen = listener_->of_rule(name).size();
  // At one repeat a second, a rule still alive would raise about three more alerts in this time.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_EQ(listener_->of_rule(name).size(), seen);
}

// ---------------------------------------------------------------- topics

struct TopicCase {
  const char* filter;
  const char* topic;
  bool matches;
};

// A plus sign stands for exactly one level, so "statistics/+" does not reach
// "statistics/cpu/alert/x", while a hash takes all the levels that follow. A filter without
// wildcards matches only the same topic, not those below it.
const TopicCase kTopicCases[] = {
    {"statistics/cpu", "statistics/cpu", true},
    {"statistics/+", "statistics/cpu", true},
    {"statistics/+", "statistics/cpu/alert/x", false},
    {"pipelines/+/metric/fps", "pipelines/entrance/metric/fps", true},
    {"pipelines/#", "pipelines/entrance/metric/fps", true},
    {"#", "statistics/status", true},
    {"pipelines/entrance", "pipelines/entrance/detection", false},
    {"pipelines/+/detection", "pipelines/parking/metric/fps", false},
};

TEST(RuleTopicTest, MqttWildcardsMatchAsTheBrokerDoes) {
  for (const TopicCase& c : kTopicCases)
    EXPECT_EQ(RuleEngine::topic_matches(c.filter, c.topic), c.matches)
        << c.filter << " against " << c.topic;
}

// Topics under pipelines and streams keep their first two levels and drop the rest before
// "/alert/" and the rule's name are added. Statistics topics are kept whole, and a topic outside
// these families gives an empty string.
TEST(RuleTopicTest, AlertTopicFollowsTheWatchedTopic) {
  EXPECT_EQ(RuleEngine::alert_topic("pipelines/p1/metric/fps", "r"), "pipelines/p1/alert/r");
  EXPECT_EQ(RuleEngine::alert_topic("statistics/tegrastats", "r"), "statistics/tegrastats/alert/r");
  EXPECT_EQ(RuleEngine::alert_topic("streams/s1/status", "r"), "streams/s1/alert/r");
  EXPECT_EQ(RuleEngine::alert_topic("other/x", "r"), "");
}

}  // namespace
