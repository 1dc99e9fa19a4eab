// The event-bus window against the device simulator: the download brings the
// device's rules and notifier files, and "Save" deletes a rule deleted since
// opening in the same batch that sends the other rules and the notifier files.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "api/api_oper_async_comunicator.h"
#include "config/configuration_manager.h"
#include "config/status_messages_widget.h"
#include "core/settings.h"
#include "eventbus/rules/alert_rule_store.h"
#include "eventbus/window/eventbus_header.h"
#include "eventbus/window/eventbus_management_window.h"
#include "inputs/editor/busy_push_button.h"
#include "support/config_batch.h"
#include "support/devsim_fixture.h"
#include "support/temp_home.h"

namespace corvexa::eventbus {
namespace {

using corvexa::test::read_file;
using std::chrono::milliseconds;

// An upper bound for each wait, not a delay: the waits return as soon as the signal comes.
constexpr int WAIT_MS = 20000;
const QString RULES = "etc/ai/eventbus/base/alerter/rules/";
// Two rules the simulated device already holds. The save test deletes CPU and keeps ZONE, so the
// two must stay different.
const QString ZONE = "alert-2024_05_01-08_00_00";
const QString CPU = "alert-2024_05_02-09_30_00";
const QString CHANNELS = "etc/ai/eventbus/base/notifier_channels.ini";
const QString FAILED = "etc/ai/eventbus/base/notifier_failed.ini";

// SetUp opens the window and waits for the download, so each test starts with a filled cache and a
// finished load.
class EventbusDevsimTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Without a port the simulator is not running; failing here saves the long wait below.
    ASSERT_GT(device_.ports().oper, 0);
    EventbusWindowOptions options;
    options.busy_minimum = milliseconds(0);
    options.collision_check_delay = milliseconds(0);
    // An empty callback takes the place of the collision check.
    options.collisions = [](QWidget*, const QJsonObject&) {};
    // An hour's delay, far longer than any test, keeps the MQTT viewer from starting its
    // connection.
    options.mqtt.start_delay = milliseconds(3600000);
    // The journal, where the upload's outcome goes, is an expert tab.
    set_settings_ui_value("expert_mode", true);
    // Settings are cached, so the new mode counts only after this reset, which must come before
    // the window is built.
    reset_settings_caches();
    window_ = std::make_unique<EventbusManagementWindow>(record_, &oper_, nullptr, "settings.svg",
                                                         shell::AppServices{}, options);
    // The tabs have been chosen by now. The mode is put back at once so that it does not leak into
    // other tests in the process.
    set_settings_ui_value("expert_mode", false);
    reset_settings_caches();
    // Created after the window, so this relies on the load finishing later, from the event loop
    // that wait() runs.
    QSignalSpy loaded(window_.get(), &EventbusManagementWindow::configuration_loaded);
    ASSERT_TRUE(loaded.wait(WAIT_MS)) << journal().toStdString();
  }
  QString journal() const { return window_ ? window_->journal()->text() : QString(); }
  // Looks at the simulator's own directory, so it shows what really happened on the device and not
  // what the cache believes.
  bool on_device(const QString& name) const {
    return QFileInfo::exists(device_.root() + "/" + name);
  }

  // The order matters: oper_ is built from device_ and seen_, and window_ holds a pointer to
  // oper_. With window_ declared last it is destroyed first, while everything it uses still
  // exists.
  api::test::Device device_;
  api::test::Seen seen_;
  api::ApiOperAsyncComunicator oper_{api::test::hooks_for(device_.ports(), seen_)};
  QJsonObject record_ = [] {
    QJsonObject record = api::test::device_record("dev1");
    record["name"] = "Gate";
    record["type"] = "eventbus";
    return record;
  }();
  std::unique_ptr<EventbusManagementWindow> window_;
};

TEST_F(EventbusDevsimTest, OpeningBringsTheRulesNotifierFilesAndWhatTheBuilderReads) {
  config::ConfigurationManager* manager = window_->manager();
  for (const QString suffix : {".json", ".beg", ".con", ".end"}) {
    EXPECT_TRUE(manager->cached_names().contains(RULES + ZONE + suffix)) << suffix.toStdString();
    EXPECT_TRUE(manager->cached_names().contains(RULES + CPU + suffix)) << suffix.toStdString();
  }
  EXPECT_EQ(manager->get_configuration(CHANNELS)->get("email_1", "name_channel"), "Security desk");
  EXPECT_EQ(manager->get_configuration(FAILED)->get("DEFAULT", "attempts_to_send"), "5");
  // Streams and pipelines are no part of the rules but must come with the same download.
  EXPECT_FALSE(manager->get_configuration_streams_all_names().isEmpty());
  EXPECT_FALSE(manager->get_configuration_pipelines_all().isEmpty());
}

TEST_F(EventbusDevsimTest, SaveDeletesTheDeletedRuleAndSendsTheRestInOneBatch) {
  // Without this check, a rule missing from the start would let the "not on device" checks below
  // pass for nothing.
  ASSERT_TRUE(on_device(RULES + CPU + ".json"));
  config::ConfigurationManager* manager = window_->manager();
  // The store is a temporary; the deletion outlives it because it is registered with the manager.
  AlertRuleStore(manager).remove(CPU);
  config::RawConfigParserNotifable* channels = manager->get_configuration(CHANNELS);
  ASSERT_NE(channels, nullptr);
  channels->set("slack_1", "enabled", "1");

  // Remembers how many requests came before the click, so the download's own requests are cut off
  // and only the save is judged.
  const qsizetype mark = device_.requests().size();
  QSignalSpy uploaded(manager, &config::ConfigurationManager::configuration_uploaded);
  window_->header()->save_button()->click();
  // The button must be busy as soon as click() returns, before any answer has come.
  EXPECT_TRUE(window_->header()->is_busy());
  ASSERT_TRUE(uploaded.wait(WAIT_MS)) << journal().toStdString();
  EXPECT_TRUE(uploaded.at(0).at(0).toBool()) << journal().toStdString();
  // Becoming free may come a little after the upload signal, hence a polling check.
  QTRY_VERIFY(!window_->header()->is_busy());

  const corvexa::test::ConfigBatch batch =
      corvexa::test::config_batch(device_.requests().mid(mark));
  const QStringList& sent = batch.sent;
  const QStringList& deleted = batch.deleted;
  for (const QString suffix : {".json", ".beg", ".con", ".end"}) {
    EXPECT_TRUE(deleted.contains(RULES + CPU + suffix)) << deleted.join(", ").toStdString();
    EXPECT_TRUE(sent.contains(RULES + ZONE + suffix)) << sent.join(", ").toStdString();
    // A deleted rule must not also be sent, or the same batch could bring its files back.
    EXPECT_FALSE(sent.contains(RULES + CPU + suffix)) << suffix.toStdString();
    EXPECT_FALSE(on_device(RULES + CPU + suffix)) << suffix.toStdString();
  }
  EXPECT_TRUE(sent.contains(CHANNELS));
  EXPECT_TRUE(sent.contains(FAILED));
  const QByteArray channels_sent = read_file(device_.root() + "/" + CHANNELS);
  // The search starts at the section's header, so an "enabled=1" in an earlier section cannot
  // satisfy it. The line breaks on both sides demand the whole line, written without spaces round
  // the equals sign.
  EXPECT_TRUE(channels_sent.mid(channels_sent.indexOf("[slack_1]")).contains("\nenabled=1\n"))
      << channels_sent.toStdString();
  EXPECT_FALSE(journal().isEmpty()) << "the upload's outcome is journaled";
}

}  // namespace
}  // namespace corvexa::eventbus
