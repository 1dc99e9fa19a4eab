// The performance tab: which messages count, one chart per stream listed by
// name, values that arrive through the listener's signal, zero values, the
// 500 ms redraw and stop.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "conn/eventbus_listener.h"
#include "playback/panel/performance_message.h"
#include "playback/panel/pipeline_performance_widget_charted.h"
#include "playback/realtime_chart.h"
#include "playback/realtime_chart_area.h"
#include "support/log_capture.h"

using namespace corvexa::playback;

namespace {

// Text that does not parse gives an empty object and no error, so a typing mistake in a case would
// look like a message without "_data".
QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

// A rate report as the device's pipelines send it.
QJsonObject rate(const QString& source, double fps) {
  return {{"_data", QJsonObject{{"tags", QJsonObject{{"source", source}, {"pipeline", "entrance"}}},
                                {"fields", QJsonObject{{"val", fps}}}}},
          {"_timestamp", 1790000000000.0}};
}

// The log test also looks for this text in the error message, so a failure can be traced to its
// topic.
const QString TOPIC = "pipelines/entrance/metric/fps";

// The stream and rate have defaults because only the RATE cases compare them; the other outcomes
// leave them out.
struct MessageCase {
  const char* name;
  const char* message;
  // RATE means a value is returned, IGNORED an empty optional, and FAILURE an
  // std::invalid_argument.
  enum { RATE, IGNORED, FAILURE } outcome;
  const char* stream = "";
  double fps = 0;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class PerformanceMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(PerformanceMessageTest, ReadsOnlyRateReports) {
  const MessageCase& c = GetParam();
  const QJsonObject message = json(c.message);
  switch (c.outcome) {
    case MessageCase::RATE: {
      const std::optional<StreamRate> read = read_performance_message(message);
      // The checks below dereference the optional, so the test must end here when it is empty.
      ASSERT_TRUE(read);
      EXPECT_EQ(read->stream, c.stream);
      EXPECT_EQ(read->fps, c.fps);
      break;
    }
    case MessageCase::IGNORED: EXPECT_FALSE(read_performance_message(message)); break;
    case MessageCase::FAILURE:
      EXPECT_THROW(read_performance_message(message), std::invalid_argument);
      break;
  }
}

// The line between the two refusals is the shape of the message. Without "_data", "tags" or
// "fields" as objects it is some other message and is ignored; with all of them present but no
// source, or a value that is not a number, it is a broken rate report and throws. A rate of 0 is
// read as a normal value here, and the tab decides later not to record it.
INSTANTIATE_TEST_SUITE_P(
    PanelMessages, PerformanceMessageTest,
    ::testing::Values(
        MessageCase{"rate", R"({"_data":{"tags":{"source":"cam1"},"fields":{"val":24.5}}})",
                    MessageCase::RATE, "cam1", 24.5},
        MessageCase{"zero_rate", R"({"_data":{"tags":{"source":"cam1"},"fields":{"val":0}}})",
                    MessageCase::RATE, "cam1", 0},
        MessageCase{"no_data", R"({"tags":{"source":"cam1"},"fields":{"val":1}})",
                    MessageCase::IGNORED},
        MessageCase{"data_not_an_object", R"({"_data":[1,2]})", MessageCase::IGNORED},
        MessageCase{"no_tags", R"({"_data":{"fields":{"val":1}}})", MessageCase::IGNORED},
        MessageCase{"no_fields", R"({"_data":{"tags":{"source":"cam1"}}})", MessageCase::IGNORED},
        MessageCase{"no_source", R"({"_data":{"tags":{"name":"x"},"fields":{"val":1}}})",
                    MessageCase::FAILURE},
        MessageCase{"value_as_text",
                    R"({"_data":{"tags":{"source":"cam1"},"fields":{"val":"25"}}})",
                    MessageCase::FAILURE},
        MessageCase{"no_value", R"({"_data":{"tags":{"source":"cam1"},"fields":{}}})",
                    MessageCase::FAILURE}),
    [](const auto& info) { return std::string(info.param.name); });

// A stepped wall clock for the charts.
struct SteppedClock {
  // Starting 0.2 s into a second keeps the small steps of the tests inside that second: 0.3 more
  // gives .5 and 0.4 more gives .6.
  double now = 1790000000.2;
  ChartClock clock() {
    // The function reads the member at each call, so a test moves the time of the charts by
    // changing "now".
    return [this] { return now; };
  }
};

class PerformanceTabTest : public ::testing::Test {
protected:
  PerformanceTabTest() {
    // Set before any message arrives, so that charts made later do not start on the real time.
    tab_.set_clock(time_.clock());
    tab_.resize(500, 600);
  }
  // The stream titles of the list, in order, and whether a stretch ends it.
  QStringList listed() const {
    QStringList titles;
    QVBoxLayout* list = tab_.chart_list();
    // The layout is read item by item, so the result shows the order on screen and not the order
    // of the map of charts.
    for (int i = 0; i < list->count(); ++i) {
      if (auto* chart = qobject_cast<RealtimeChart*>(list->itemAt(i)->widget()))
        titles << chart->title();
      else if (list->itemAt(i)->spacerItem())
        titles << "<stretch>";
    }
    return titles;
  }

  // Declared before the tab that holds a pointer to it, so it is built first and destroyed last.
  corvexa::conn::EventbusListener listener_{false, "live-1"};
  PipelinePerformanceWidgetCharted tab_{&listener_};
  SteppedClock time_;
};

TEST_F(PerformanceTabTest, ValuesArriveThroughTheListenersSignal) {
  // The signal is emitted directly, so the test covers the tab's connection to the listener
  // without a broker.
  Q_EMIT listener_.msg_received("live-1", TOPIC, rate("cam1", 24.6));
  ASSERT_EQ(tab_.charts().size(), 1u);
  RealtimeChart* chart = tab_.charts().at("cam1");
  EXPECT_EQ(chart->title(), "cam1");
  EXPECT_EQ(chart->unit_text(), "fps");
  // 24.6 is rounded to 25 and padded to three digits. With a single sample the lowest and highest
  // rates are the same.
  EXPECT_EQ(chart->value_text(), "025");
  EXPECT_EQ(chart->min_text(), "025");
  EXPECT_EQ(chart->max_text(), "025");
  // Rate charts wait for the timer: no picture per message.
  EXPECT_TRUE(chart->area()->picture().isNull());
}

TEST_F(PerformanceTabTest, ChartsAreListedByNameAndReused) {
  // "b" comes first so that "a" has to be inserted above an existing chart; appending new charts
  // would give the wrong order.
  tab_.on_message("live-1", TOPIC, rate("b", 10));
  RealtimeChart* b = tab_.charts().at("b");
  tab_.on_message("live-1", TOPIC, rate("a", 20));
  EXPECT_EQ(listed(), (QStringList{"a", "b", "<stretch>"}));
  time_.now += 0.3;
  tab_.on_message("live-1", TOPIC, rate("b", 12));
  tab_.on_message("live-1", TOPIC, rate("c", 5));
  EXPECT_EQ(listed(), (QStringList{"a", "b", "c", "<stretch>"}));
  EXPECT_EQ(tab_.charts().at("b"), b) << "a stream's chart keeps its history";
  // The samples 10 and 12, taken 0.3 s apart, are both kept, which gives the lowest and highest
  // texts below.
  EXPECT_EQ(b->area()->raw_count(), 2);
  EXPECT_EQ(b->min_text(), "010");
  EXPECT_EQ(b->max_text(), "012");
}

TEST_F(PerformanceTabTest, ZeroIsNotRecordedAndTheLastRateStaysShown) {
  tab_.on_message("live-1", TOPIC, rate("cam1", 24));
  RealtimeChart* chart = tab_.charts().at("cam1");
  time_.now += 0.4;
  // The zero passes the reader but is dropped before the chart, so one sample and the text "024"
  // remain.
  tab_.on_message("live-1", TOPIC, rate("cam1", 0));
  EXPECT_EQ(chart->value_text(), "024");
  EXPECT_EQ(chart->area()->raw_count(), 1);

  // Three seconds on, the newest one-second group is empty; the timer's
  // redraw keeps the last rate rather than dropping to zero.
  time_.now += 3;
  ASSERT_TRUE(tab_.timer().isActive());
  EXPECT_EQ(tab_.timer().interval(), 500);
  // The timer runs on real time while the charts' clock stands still at 3.4 s after the first
  // sample, so the wait ends with a redraw at a known moment.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !chart->area()->picture().isNull(); }, 2000))
      << "the timer redraws the charts";
  EXPECT_EQ(chart->value_text(), "024");
  EXPECT_EQ(chart->area()->bar_heights(time_.now).size(), 1u) << "the earlier bar stays";
}

TEST_F(PerformanceTabTest, MalformedMessagesAreIgnoredAndFailuresLogged) {
  corvexa::test::LogCapture log;
  // Neither message has the shape of a rate report, so neither makes a chart nor writes to the
  // log.
  tab_.on_message("live-1", TOPIC, json(R"({"_data":{"fields":{"val":3}}})"));
  tab_.on_message("live-1", TOPIC, json(R"({"status":"running"})"));
  EXPECT_TRUE(tab_.charts().empty());
  EXPECT_TRUE(log.messages("app.playback.panel").isEmpty());

  // Here "tags" exists but names no source, so the reader throws. The tab must catch that and log
  // it, since an exception must not leave a Qt slot.
  tab_.on_message("live-1", TOPIC, json(R"({"_data":{"tags":{},"fields":{"val":3}}})"));
  EXPECT_TRUE(tab_.charts().empty());
  const QStringList errors = log.messages("app.playback.panel", QtCriticalMsg);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].contains(TOPIC));
  EXPECT_TRUE(errors[0].contains("the rate report names no source")) << errors[0].toStdString();
  EXPECT_TRUE(errors[0].contains("invalid_argument")) << "the trace names the failure";

  // A good report afterwards still gets its chart.
  tab_.on_message("live-1", TOPIC, rate("cam2", 12));
  EXPECT_EQ(tab_.charts().size(), 1u);
}

TEST_F(PerformanceTabTest, HeaderAndStop) {
  const QList<QLabel*> labels = tab_.findChildren<QLabel*>();
  // The caption is picked out by its text among all labels of the tab, so changing its wording
  // breaks this test.
  const auto caption = std::find_if(labels.begin(), labels.end(), [](const QLabel* label) {
    return label->text() == "Detector performance FPS/stream";
  });
  ASSERT_NE(caption, labels.end());
  EXPECT_TRUE((*caption)->wordWrap());
  EXPECT_EQ(tab_.chart_list()->spacing(), 0);
  tab_.stop();
  EXPECT_FALSE(tab_.timer().isActive());
}

TEST(PanelPerformanceTab, WithoutAListenerStaysEmpty) {
  PipelinePerformanceWidgetCharted tab(nullptr);
  // Longer than the 500 ms interval, so a redraw with no charts falls within the wait.
  QTest::qWait(600);
  EXPECT_TRUE(tab.charts().empty());
}

}  // namespace
