// The channel window over cached files: the category selector's text form,
// the failed-notification tab's writes on load, adding, cloning and deleting
// channels, and a selected channel loading its panel and the tester.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

#include "channels_fixture.h"
#include "config/checkbox_active.h"
#include "config/slider_active.h"
#include "eventbus/channels/alert_types_selection_widget.h"
#include "eventbus/channels/channel_list_model.h"
#include "eventbus/channels/channel_list_widget.h"
#include "eventbus/channels/channel_settings_panel.h"
#include "eventbus/channels/channel_settings_tab.h"
#include "eventbus/channels/channel_tester_tab.h"
#include "eventbus/channels/failed_notifications_tab.h"
#include "eventbus/rules/alert_categories.h"
#include "shell/toggle_switch.h"

namespace corvexa::eventbus {
namespace {

using test::CHANNELS_FILE;
using test::ChannelsFixture;
using test::FAILED_FILE;

TEST(AlertTypesSelection, TextTicksExactlyTheListedKeysAndReadsBackInCategoryOrder) {
  AlertTypesSelectionWidget selector;
  // The keys go in as warning before alert and come back the other way round, so the text is
  // rebuilt from the ticks and not kept as given.
  selector.set_text("warning,alert,no_such_key");
  EXPECT_EQ(selector.text(), "alert,warning") << "table order, unknown keys dropped";
  selector.set_text("info");
  EXPECT_EQ(selector.text(), "info") << "earlier ticks are cleared";
  selector.set_text("");
  EXPECT_EQ(selector.text(), "");
}

TEST(AlertTypesSelection, ClicksAndTheButtonsAnnounceTheNewTextButSettingDoesNot) {
  AlertTypesSelectionWidget selector;
  QSignalSpy announced(&selector, &AlertTypesSelectionWidget::selection_changed);
  selector.set_text("alert");
  EXPECT_EQ(announced.count(), 0);
  selector.all_button()->click();
  // The count is asserted because takeFirst on an empty spy would be out of bounds. Taking the
  // entry also empties the spy for the next step.
  ASSERT_EQ(announced.count(), 1);
  EXPECT_EQ(announced.takeFirst().at(0).toString(), all_alert_types_text());
  selector.none_button()->click();
  EXPECT_EQ(announced.takeFirst().at(0).toString(), "");
  // The none button has just cleared every tick, so the announced text holds the second category
  // alone.
  selector.list()->item(1)->setCheckState(Qt::Checked);  // what a click on the box does
  EXPECT_EQ(announced.takeFirst().at(0).toString(), "crisis");
}

// One file with what the tab must show and store for it. The time is displayed in hours and stored
// in seconds, so 7200 in the file reads as 2 hrs.
struct FailedCase {
  const char* name;
  const char* file;
  const char* time_title;
  const char* attempts_title;
  const char* stored_time;
  const char* stored_attempts;
};

class FailedNotificationsTabTest : public ::testing::TestWithParam<FailedCase> {};

TEST_P(FailedNotificationsTabTest, LoadingShowsTheValuesAndWritesWhatTheSlidersShow) {
  const FailedCase& row = GetParam();
  ChannelsFixture fixture;
  // The window is built before the file is loaded, so the tab already exists when the document is
  // announced.
  FailedNotificationsTab& tab = *fixture.window().failed_tab();
  fixture.load(FAILED_FILE, row.file);
  EXPECT_EQ(tab.time_to_send()->title_label()->text(), row.time_title);
  EXPECT_EQ(tab.attempts_to_send()->title_label()->text(), row.attempts_title);
  config::RawConfigParserNotifable& doc = fixture.failed();
  // The fallback text tells a key that was never written from one with a value. The empty file
  // must therefore gain both keys just by being loaded.
  EXPECT_EQ(doc.get("DEFAULT", "time_to_send", "<absent>"), row.stored_time);
  EXPECT_EQ(doc.get("DEFAULT", "attempts_to_send", "<absent>"), row.stored_attempts);
}

// The last case would lose data if the sliders clamped: 360000 seconds is 100 hours, and both it
// and the 200 attempts must come back unchanged although loading writes back what the sliders
// show.
INSTANTIATE_TEST_SUITE_P(
    Files, FailedNotificationsTabTest,
    ::testing::Values(
        FailedCase{"EmptyFileGetsTheDefaultsShown", "",
                   "Time to keep not sent notifications is: 2 hrs.",
                   "Number of attempts to re-send failed notifications is: 5 ", "7200", "5"},
        FailedCase{"StoredValuesAreKept", "[DEFAULT]\ntime_to_send = 36000\nattempts_to_send = 7\n",
                   "Time to keep not sent notifications is: 10 hrs.",
                   "Number of attempts to re-send failed notifications is: 7 ", "36000", "7"},
        FailedCase{"ValuesOutsideTheRangeWidenTheSlider",
                   "[DEFAULT]\ntime_to_send = 360000\nattempts_to_send = 200\n",
                   "Time to keep not sent notifications is: 100 hrs.",
                   "Number of attempts to re-send failed notifications is: 200 ", "360000", "200"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FailedNotificationsTab, MovingTheHoursSliderStoresSecondsAndASwitchWritesOnlyAChange) {
  ChannelsFixture fixture;
  FailedNotificationsTab& tab = *fixture.window().failed_tab();
  fixture.load(FAILED_FILE, "[DEFAULT]\nattempts = true\ntime_to_send = 7200\n");
  // The slider counts hours: moving from 2 to 3 stores 3 * 3600 = 10800.
  tab.time_to_send()->slider()->setValue(3);
  EXPECT_EQ(fixture.failed().get("DEFAULT", "time_to_send"), "10800");
  // Taken after the slider's own write, so the difference checked below belongs to the switch
  // alone.
  const int changes = fixture.failed().changes();
  tab.attempts()->toggle()->click();  // on → off
  // The file said "true", which the switch reads as on. Its own write uses the digit form.
  EXPECT_EQ(fixture.failed().get("DEFAULT", "attempts"), "0");
  EXPECT_EQ(fixture.failed().changes(), changes + 1);
}

// One email and two slack channels, so the next free names are email_2 and slack_3. The first
// slack channel is disabled and has an empty routing, which gives the tests below a case for both.
const QByteArray CHANNELS =
    "[email_1]\nname_channel = Desk\nenabled = 1\nrouting = alert,info\n"
    "user = ops\npassword = s3cret\ndomain = example.com\n"
    "[slack_1]\nname_channel = Ops room\nenabled = 0\nrouting =\n"
    "token = xoxb-1\nchannels = ops\n"
    "[slack_2]\nname_channel = Night\nenabled = 1\nrouting = error\n"
    "token = xoxb-2\nchannels = night\n";

class ChannelListTest : public ::testing::Test {
protected:
  // Builds the window first, so that the load reaches an existing list. Each test gets its own
  // fixture and starts from these three channels.
  ChannelListTest() {
    fixture_.window();
    fixture_.load(CHANNELS_FILE, CHANNELS);
  }
  ChannelListModel& model() { return *fixture_.window().channel_model(); }
  QStringList sections() { return model().sections(); }
  ChannelsFixture fixture_;
};

TEST_F(ChannelListTest, TheLoadedFileFillsTheListInFileOrder) {
  EXPECT_EQ(sections(), QStringList({"email_1", "slack_1", "slack_2"}));
  EXPECT_EQ(fixture_.window().channel_list()->count_label()->text(), "Number of channels: 3");
  // Splitting an empty text can give one empty entry, so a count of 0 has to be checked apart from
  // the filled routing above.
  EXPECT_EQ(model().index(1, ChannelListModel::ALERT_TYPES).data().toString(),
            "0 alert types selected")
      << "an empty routing";
  EXPECT_EQ(model().index(0, ChannelListModel::ALERT_TYPES).data().toString(),
            "2 alert types selected");
}

TEST_F(ChannelListTest, AddingCreatesTheNextSectionWithAllCategoriesAndSelectsIt) {
  fixture_.new_channel = NewChannelChoice{"email", "Lobby"};
  fixture_.window().add_channel();
  config::RawConfigParserNotifable& doc = fixture_.channels();
  ASSERT_TRUE(doc.has_section("email_2"));
  // The list comparison covers the order of the keys as well as their values, and shows that no
  // type-specific key such as user or domain is written yet.
  EXPECT_EQ(doc.items("email_2"),
            (QList<QPair<QString, QString>>{
                {"name_channel", "Lobby"}, {"enabled", "1"}, {"routing", all_alert_types_text()}}));
  // The model follows the file, so the new section comes last here whatever row the table gives
  // it.
  EXPECT_EQ(sections().last(), "email_2");
  // The new row is selected after a delay, which the fixture sets to zero. The selection still
  // needs the event loop to run, and this wait provides it.
  QTest::qWait(20);
  EXPECT_EQ(fixture_.window().channel_list()->current_section(), "email_2")
      << "the new channel's row, wherever the name order puts it";
}

TEST_F(ChannelListTest, CancellingTheNewChannelDialogCreatesNothing) {
  // An empty optional is what the dialog callback returns when the user cancels.
  fixture_.new_channel.reset();
  fixture_.window().add_channel();
  EXPECT_EQ(fixture_.channels().sections().size(), 3);
}

TEST_F(ChannelListTest, CloningCopiesEveryKeyIntoTheNextSectionOfTheType) {
  fixture_.select("slack_1");
  fixture_.window().clone_channel();
  // The question names the channel by its name_channel value, not by its section.
  EXPECT_EQ(fixture_.last_question, "Clone this channel?\nOps room");
  config::RawConfigParserNotifable& doc = fixture_.channels();
  ASSERT_TRUE(doc.has_section("slack_3"));
  // The copy is exact: the name stays "Ops room", the channel stays disabled and the empty routing
  // stays empty. Only the section name differs, 3 being the next number after slack_2.
  EXPECT_EQ(doc.items("slack_3"), doc.items("slack_1"));
}

TEST_F(ChannelListTest, DeletingAsksThenRemovesTheSectionAndClearsTheEditors) {
  fixture_.select("email_1");
  fixture_.confirm_answer = false;
  fixture_.window().delete_channel();
  EXPECT_TRUE(fixture_.channels().has_section("email_1")) << "cancelled";
  EXPECT_EQ(fixture_.last_question, "Do you want to delete?\nDesk");

  fixture_.confirm_answer = true;
  // The row is not selected again, so this also shows that the cancelled attempt left the current
  // channel in place.
  fixture_.window().delete_channel();
  EXPECT_FALSE(fixture_.channels().has_section("email_1"));
  EXPECT_EQ(sections(), QStringList({"slack_1", "slack_2"}));
  // With the section gone, a panel left open could still write to it, so the tab must hold none
  // and the tester must forget the name.
  EXPECT_EQ(fixture_.window().settings_tab()->current_panel(), nullptr);
  EXPECT_TRUE(fixture_.window().tester_tab()->name_field()->text().isEmpty());
}

TEST_F(ChannelListTest, SelectingLoadsThePanelWithoutWritingAndMasksTheSecret) {
  // Counted before the selection, because filling the fields sets many widgets and none of them
  // may be taken for a user's edit.
  const int changes = fixture_.channels().changes();
  fixture_.select("email_1");
  ChannelSettingsPanel* panel = fixture_.window().settings_tab()->current_panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->type_key(), "email");
  EXPECT_EQ(panel->name_field()->text(), "Desk");
  EXPECT_EQ(panel->categories()->text(), "alert,info");
  EXPECT_EQ(panel->field("password")->echoMode(), QLineEdit::Password);
  // One top-level item for each category in the routing, here alert and info.
  EXPECT_EQ(panel->rules_tree()->topLevelItemCount(), 2);
  EXPECT_EQ(fixture_.channels().changes(), changes) << "loading writes nothing";
  EXPECT_EQ(fixture_.window().tester_tab()->name_field()->text(), "Desk");

  // Switching from email to slack also changes the panel, so it is fetched again and the earlier
  // pointer is not reused.
  fixture_.select("slack_1");
  EXPECT_EQ(fixture_.window().settings_tab()->current_panel()->rules_tree()->topLevelItemCount(), 0)
      << "an empty routing gives an empty tree";
}

TEST_F(ChannelListTest, AnEditWritesTheWholeChannelAndAnnouncesItWithThePanelAsOrigin) {
  fixture_.select("slack_1");
  ChannelSettingsPanel* panel = fixture_.window().settings_tab()->current_panel();
  // Created after the selection, so it records only what the edit announces.
  QSignalSpy changed(&fixture_.manager, &config::ConfigurationManager::configuration_changed);
  panel->field("channels")->setText("ops,night");
  // Setting the text from code does not emit editingFinished. Qt sends it on Return or loss of
  // focus, so the test emits it itself.
  Q_EMIT panel->field("channels")->editingFinished();
  config::RawConfigParserNotifable& doc = fixture_.channels();
  EXPECT_EQ(doc.get("slack_1", "channels"), "ops,night");
  // A field the user did not touch keeps its value although the whole channel is written.
  EXPECT_EQ(doc.get("slack_1", "enabled"), "0");
  // Writing several keys must still give a single announcement. Its second argument is the section
  // and its third the object that made the change, by which a listener can recognise its own edit.
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(1).toString(), "slack_1");
  EXPECT_EQ(changed.at(0).at(2).value<QObject*>(), panel);
}

}  // namespace
}  // namespace corvexa::eventbus
