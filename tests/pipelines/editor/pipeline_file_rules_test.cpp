// The pipeline file as the editor keeps it: the inputs list, the values set
// and removed on load, the rule that detection off turns the classifiers and
// the analytics off, the input check and the values the lists offer.

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "config/configuration_manager.h"
#include "config/raw_config_parser_notifable.h"
#include "pipelines/deferred_refresh.h"
#include "pipelines/editor/pipeline_default_values_and_rules.h"
#include "pipelines/editor/pipeline_inputs_check.h"
#include "pipelines/editor/pipeline_offered_values.h"
#include "pipelines/editor/pipeline_sources.h"
#include "support/temp_home.h"

// Sits in the global namespace because gtest looks for PrintTo beside the printed type, and
// QString is declared there. With it a failed comparison shows the text in quotes.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
  *out << '[' << texts.join(", ").toStdString() << ']';
}

namespace corvexa::pipelines {
namespace {

using corvexa::test::write_file;

const QString PIPELINE = "etc/ai/deepstream_multi/entrance/pipeline.ini";
const QString ANALYTICS = "etc/ai/deepstream_multi/entrance/analytics.ini";

// Each test gets its own manager and rules, so documents opened by one test are not seen by the
// next.
class PipelineFileTest : public ::testing::Test {
protected:
  // Puts the files into the cache as a download would, then opens the
  // pipeline file (which announces it) with the rules listening.
  config::RawConfigParserNotifable* open(const QMap<QString, QByteArray>& files) {
    // Every file has to be on disk before the pipeline document is opened, because the rules run
    // during that opening. The write is checked with EXPECT since ASSERT cannot be used in a
    // function that returns a value.
    for (auto it = files.begin(); it != files.end(); ++it)
      EXPECT_TRUE(write_file(manager_.local_cache().absolute(it.key()), it.value()));
    return manager_.get_configuration(PIPELINE);
  }
  config::RawConfigParserNotifable* document(const QString& name) {
    return manager_.get_configuration(name);
  }

  config::ConfigurationManager manager_{QJsonObject{{"id", "dev1"}, {"pipeline", "entrance"}},
                                        nullptr,
                                        "multipipeline_v1",
                                        nullptr,
                                        nullptr,
                                        "entrance"};
  // Declared after the manager because it is built with the manager's address. Members are
  // destroyed in reverse order, so the rules go first, while the manager they listen to still
  // exists.
  PipelineDefaultValuesAndRules rules_{&manager_};
};

// -- the inputs list

TEST(SourceList, AnySeparatorBlanksAndEmptyItems) {
  struct Row {
    const char* stored;
    QStringList ids;
  };
  // The third row mixes everything: blanks and the line break around the ids are trimmed, and the
  // empty items from ";;" and the trailing comma are dropped, which leaves three ids. The stored
  // order is kept, not sorted.
  const Row rows[] = {
      {"stream1,stream2", {"stream1", "stream2"}},
      {"stream2; stream1", {"stream2", "stream1"}},
      {" stream3 ,\n stream1;;stream2, ", {"stream3", "stream1", "stream2"}},
      {"", {}},
  };
  for (const Row& row : rows) EXPECT_EQ(parse_source_list(row.stored), row.ids) << row.stored;
  // Reading accepts commas and semicolons, but joining writes plain commas without blanks, so
  // "stream2; stream1" would be stored as "stream2,stream1" after a round trip.
  EXPECT_EQ(join_source_list({"stream1", "stream2"}), "stream1,stream2");
  EXPECT_TRUE(get_source_list_from_config(nullptr).isEmpty());
}

// -- values set and removed on load

TEST_F(PipelineFileTest, LoadingSetsTheFixedValuesQuietlyAndKeepsEverythingElse) {
  // The text has no tracker, log or analytics section, so the checks below also show that missing
  // sections are created. It does hold two options that loading removes, and a vendor section that
  // the rules must leave alone.
  auto* pipeline = open({{PIPELINE,
                          "[streammux]\nwidth = 1280\nbatch-size = 4\n"
                          "[nvosd]\nhw-blend-color-attr = 0,1,0,0,1\n"
                          "[pgie]\nenabled = 1\n"
                          "[vendor]\nhint = kept\n"}});
  ASSERT_NE(pipeline, nullptr);
  EXPECT_EQ(pipeline->changes(), 0) << "the fixed values are set without a notification";
  EXPECT_EQ(pipeline->get("tracker", "tracker-width"), "640");
  EXPECT_EQ(pipeline->get("tracker", "tracker-height"), "384");
  EXPECT_EQ(pipeline->get("log", "logdir"), "/var/log/ai/deepstream");
  EXPECT_EQ(pipeline->get("analytics", "config-file-path"), "analytics.ini");
  EXPECT_EQ(pipeline->get("streammux", "enable-padding"), "1");
  EXPECT_FALSE(pipeline->has_option("streammux", "batch-size"));
  EXPECT_FALSE(pipeline->has_option("nvosd", "hw-blend-color-attr"));
  EXPECT_EQ(pipeline->get("streammux", "width"), "1280");
  EXPECT_EQ(pipeline->get("vendor", "hint"), "kept");
}

// -- detection off turns the classifiers and the analytics off

TEST_F(PipelineFileTest, DetectionOffTurnsTheClassifiersAndTheAnalyticsOff) {
  struct Row {
    const char* name;
    const char* pgie;  // the pgie section's lines
    bool turned_off;
  };
  // The middle row has a pgie section without an enabled option: a missing value counts as off,
  // just like 0.
  const Row rows[] = {
      {"detection off", "enabled = 0\n", true},
      {"detection absent", "interval = 5\n", true},
      {"detection on", "enabled = 1\n", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Drops the documents of the previous row; otherwise open would hand back the one already
    // loaded and not the text of this row.
    manager_.clear_cached_configs();
    // Connected before the files are opened, because the rule changes the classifiers and notifies
    // while the document loads.
    QSignalSpy notified(&manager_, &config::ConfigurationManager::configuration_changed);
    auto* pipeline = open({{PIPELINE, QByteArray("[pgie]\n") + row.pgie +
                                          "[sgie1]\nenable = 1\n[sgie2]\nenable = 0\n"
                                          "[sgie3]\nenable = 1\n"},
                           {ANALYTICS, "[property]\nenable = 1\n"}});
    ASSERT_NE(pipeline, nullptr);
    auto* analytics = document(ANALYTICS);
    ASSERT_NE(analytics, nullptr);
    // sgie1 and sgie3 start at 1 and follow the row. sgie2 starts at 0, so it reads 0 in each row
    // and must not appear among the notified sections, since nothing changed in it.
    const QString on = row.turned_off ? "0" : "1";
    EXPECT_EQ(pipeline->get("sgie1", "enable"), on);
    EXPECT_EQ(pipeline->get("sgie2", "enable"), "0");
    EXPECT_EQ(pipeline->get("sgie3", "enable"), on);
    EXPECT_EQ(analytics->get("property", "enable"), on);
    QStringList sections;
    // The second argument of the signal is the section name. The list is compared in order: the
    // classifiers first, then the property section of the analytics file.
    for (const QList<QVariant>& signal : notified) sections << signal.at(1).toString();
    EXPECT_EQ(sections,
              row.turned_off ? QStringList({"sgie1", "sgie3", "property"}) : QStringList{})
        << "only what was turned off is notified";
  }
}

TEST_F(PipelineFileTest, TurningDetectionOffLaterActsOnItsNotification) {
  auto* pipeline = open({{PIPELINE, "[pgie]\nenabled = 1\n[sgie1]\nenable = 1\n"}});
  ASSERT_NE(pipeline, nullptr);
  // The rule reacts to the notification, so the new value has to be stored before notify_changed
  // is called.
  pipeline->set("pgie", "enabled", "0");
  pipeline->notify_changed("pgie", nullptr);
  EXPECT_EQ(pipeline->get("sgie1", "enable"), "0");
  // The rule works in one direction: it does not remember that sgie1 was on before detection was
  // turned off.
  pipeline->set("pgie", "enabled", "1");
  pipeline->notify_changed("pgie", nullptr);
  EXPECT_EQ(pipeline->get("sgie1", "enable"), "0") << "turning it on again changes nothing else";
}

// -- the input check

TEST_F(PipelineFileTest, TheInputCheckNamesWhatKeepsAnInputFromRunning) {
  struct Row {
    const char* name;
    QByteArray stream;  // empty: no stream file
    QStringList warnings;
    QStringList errors;
  };
  // Type 4 needs a uri and type 0 does not. A disabled input is a warning, everything else here is
  // an error. Without a stream file both enable and type are undefined, so one input gives two
  // errors.
  const Row rows[] = {
      {"fine", "[DEFAULT]\nenable = 1\ntype = 4\nuri = rtsp://cam/1\n", {}, {}},
      {"rtsp without uri", "[DEFAULT]\nenable = 1\ntype = 4\n", {}, {"s1 - uri not defined"}},
      {"black signal without uri", "[DEFAULT]\nenable = 1\ntype = 0\n", {}, {}},
      {"not enabled", "[DEFAULT]\nenable = 0\ntype = 0\n", {"s1 not enabled"}, {}},
      {"unknown type", "[DEFAULT]\nenable = 1\ntype = 7\n", {}, {"s1 - unknown input_type"}},
      {"no file", "", {}, {"s1 - enable not defined", "s1 - input_type not defined"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    manager_.clear_cached_configs();
    QMap<QString, QByteArray> files{{PIPELINE, "[source]\nsources = s1\n[pgie]\nenabled = 1\n"}};
    // The cache folder is shared by the rows, so a row without a stream file deletes the one an
    // earlier row wrote; otherwise the check could read that older text.
    if (!row.stream.isEmpty())
      files["etc/ai/streams/s1"] = row.stream;
    else
      QFile::remove(manager_.local_cache().absolute("etc/ai/streams/s1"));
    open(files);
    const InputCheckResult result = check_pipeline_inputs_configuration(&manager_);
    EXPECT_EQ(result.warnings, row.warnings);
    EXPECT_EQ(result.errors, row.errors);
  }
  // The last case has no source section at all, which gives a single warning and no error.
  manager_.clear_cached_configs();
  open({{PIPELINE, "[pgie]\nenabled = 1\n"}});
  EXPECT_EQ(check_pipeline_inputs_configuration(&manager_),
            (InputCheckResult{{"No inputs selected"}, {}}));
}

// -- offered values

TEST(OfferedValues, FpsRatesSharingATimeOutShowTheLargerOne) {
  const QList<OfferedValue> values = fastest_input_fps_values();
  // Each value is the time of one frame in microseconds, cut down to whole thousands. 36 fps gives
  // 27777 and 37 gives 27027, both 27000, so 37 stands for the two; 39 and 40 share 25000 in the
  // same way. The 36 rates from 5 to 40 lose two entries, which leaves 34.
  ASSERT_EQ(values.size(), 34);
  EXPECT_EQ(values.first(), (OfferedValue{200000, "5"}));
  QStringList labels;
  for (const OfferedValue& value : values) labels << value.label;
  EXPECT_EQ(labels.indexOf("37"), labels.indexOf("35") + 1);
  EXPECT_EQ(labels.indexOf("40"), labels.indexOf("38") + 1);
  EXPECT_EQ(values.at(labels.indexOf("25")).value, 40000);
  EXPECT_EQ(values.at(labels.indexOf("37")).value, 27000);
  EXPECT_EQ(values.at(labels.indexOf("30")).value, 33000);
  // The label goes the other way, a million divided by the time: 1000000 / 33333 is 30, and
  // 1000000 / 20 is 50000, although neither time is in the list.
  EXPECT_EQ(fastest_input_fps_label(33333), "30");
  EXPECT_EQ(fastest_input_fps_label(20), "50000");
}

TEST(OfferedValues, BitratesAndTheLabelOfAnotherValue) {
  const QList<OfferedValue> values = bitrate_values();
  ASSERT_EQ(values.size(), 12);
  // Units are binary: 756 * 1024 is 774144 and 1024 * 1024 is 1048576. A value outside the list
  // gets three decimals, so 3000000 / 1048576 reads 2.861.
  EXPECT_EQ(values.at(2), (OfferedValue{774144, "756 kbps"}));
  EXPECT_EQ(values.at(3), (OfferedValue{1048576, "1 Mbps"}));
  EXPECT_EQ(values.last(), (OfferedValue{9437184, "9 Mbps"}));
  EXPECT_EQ(bitrate_mbps_label(3000000), "2.861 Mbps");
}

// -- refreshing views once per burst of notifications

TEST(DeferredRefreshTest, ABurstOfRequestsRefreshesOnceAndFlushRunsItAtOnce) {
  QObject owner;
  int refreshes = 0;
  DeferredRefresh refresh([&refreshes] { ++refreshes; }, &owner);
  for (int i = 0; i < 300; ++i) refresh.request();
  EXPECT_EQ(refreshes, 0) << "nothing runs inside the burst";
  EXPECT_TRUE(QTest::qWaitFor([&refreshes] { return refreshes > 0; }, 1000));
  // Gives a second queued refresh the chance to run, so that the count of 1 really shows the 300
  // requests were merged.
  QCoreApplication::processEvents();
  EXPECT_EQ(refreshes, 1);
  refresh.request();
  // The count rises without going back to the event loop, and the request is used up, so nothing
  // is left pending afterwards.
  refresh.flush();
  EXPECT_EQ(refreshes, 2);
  EXPECT_FALSE(refresh.pending());
  refresh.flush();
  EXPECT_EQ(refreshes, 2) << "a flush without a request runs nothing";
}

}  // namespace
}  // namespace corvexa::pipelines
