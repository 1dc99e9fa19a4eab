// The performance tab fed end to end: frame-rate reports published on a
// real mosquitto in the device's message format reach the charts through a
// real event-bus listener subscribed to the pipeline's topic.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "conn/eventbus_listener.h"
#include "playback/panel/pipeline_performance_widget_charted.h"
#include "playback/realtime_chart.h"
#include "support/local_broker.h"

using namespace corvexa::playback;

namespace {

constexpr int WAIT_MS = 10000;

TEST(PerformanceOverTheBus, RateReportsOfEachStreamReachTheirCharts) {
  corvexa::test::LocalBroker broker;
  ASSERT_TRUE(broker.start()) << broker.output().toStdString();
  corvexa::conn::EventbusListener listener(false, "live-entrance");
  PipelinePerformanceWidgetCharted tab(&listener);
  QSignalSpy connected(&listener, &corvexa::conn::EventbusListener::connected);
  ASSERT_EQ(listener.connect(broker.port(), corvexa::conn::eventbus_pipeline_fps_topics("entrance"),
                             "127.0.0.1"),
            std::optional<bool>(true));
  ASSERT_TRUE(QTest::qWaitFor([&] { return connected.size() == 1; }, WAIT_MS));

  // As the device's pipeline sends them: tags with the stream and its
  // display name, the rate in fields.val, a time stamp in ms.
  const auto report = [](const char* source, double fps) {
    return QStringLiteral(R"({"_data":{"tags":{"pipeline":"entrance","source":"%1",)"
                          R"("source_name":"Stream %1"},"fields":{"val":%2}},)"
                          R"("_timestamp":1790000000000})")
        .arg(source)
        .arg(fps)
        .toUtf8();
  };
  ASSERT_TRUE(broker.publish("pipelines/entrance/metric/fps", report("stream2", 12.4)));
  ASSERT_TRUE(broker.publish("pipelines/entrance/metric/fps", report("stream1", 24.6)));
  // Another pipeline's rate is not subscribed to.
  ASSERT_TRUE(broker.publish("pipelines/parking/metric/fps", report("stream9", 30)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tab.charts().size() == 2; }, WAIT_MS));
  EXPECT_EQ(tab.charts().at("stream1")->value_text(), "025");
  EXPECT_EQ(tab.charts().at("stream2")->value_text(), "012");
  EXPECT_EQ(tab.charts().count("stream9"), 0u);
  listener.disconnect();
}

}  // namespace
