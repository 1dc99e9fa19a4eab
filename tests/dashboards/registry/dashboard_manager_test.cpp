// The dashboards registry on disk: what a new dashboard's config.ini holds
// byte for byte, names in any script surviving a round trip, the listing with
// its default and its unreadable files, deletion and its refusals, ids that
// try to leave the type folder, the time-based ids, and a configuration
// change being written and announced once.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <stdexcept>

#include "dashboards/registry/dashboard_manager.h"
#include "dashboards/registry/dashboard_types.h"
#include "dashboards/registry/dashboards_local_dir.h"
#include "eventbus/rules/alert_categories.h"
#include "support/log_capture.h"
#include "support/temp_home.h"
#include "support/test_shell_window.h"

namespace corvexa::dashboards {
namespace {

// These tests run the dashboards registry against a temporary folder and compare its results with
// the files themselves, read and written directly. Creating, listing and deleting are static calls
// that take a type and an instance id, while a manager object holds one instance's configuration
// and reports its changes. The folder root is set through a static call, so it has to be in place
// before the first registry call and cleared after each test. A test that expects the main window
// to be told creates that window before the action.
const QString ALERTS = ALERTS_DASHBOARD_TYPE;
const QString DEFAULT_NAME = "Default alerts dashboard";

class RegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    // The path is a subfolder that does not exist yet, so the code under test has to create
    // whatever folders it needs.
    LocalConfigDir::set_dashboards_root(root());
  }
  // The root is not a member of the fixture and would outlive it, leaving later tests pointed at a
  // temporary folder that is already removed.
  void TearDown() override { LocalConfigDir::set_dashboards_root({}); }

  QString root() const { return root_.path() + "/dashboards"; }
  QString type_folder() const { return root() + "/alerts"; }
  // Builds the path by hand instead of asking the registry, so a change in the layout on disk
  // makes the tests fail.
  QString config_of(const QString& instance) const {
    return type_folder() + '/' + instance + "/config.ini";
  }

  QTemporaryDir root_;
};

TEST_F(RegistryTest, NewDashboardFileHoldsEveryKeyInDefaultAsKeyEqualsValueInUtf8) {
  // The literal is split before the "d" because a hex escape takes in every hex digit that
  // follows, and "d" is one. The name mixes characters of one, two and three bytes in UTF-8.
  const QString name = QString::fromUtf8(
      "Hof S\xc3\xbc"
      "d \xe2\x80\x93 \xe5\x8c\x97\xe9\x97\xa8");
  const QString id = DashboardManager::create_new_dashboard_instance(ALERTS, name);

  // The comparison covers the order of the keys, the missing spaces around "=" and the blank line
  // that closes the section. No devices key is written for a new dashboard.
  const QByteArray expected = "[DEFAULT]\nname=" + name.toUtf8() +
                              "\nnotification-play=1\nnotification-sound=call-to-attention\n"
                              "notification-volume=100\nalert_types=" +
                              eventbus::all_alert_types_text().toUtf8() + "\n\n";
  EXPECT_EQ(test::read_file(config_of(id)), expected);
  EXPECT_TRUE(QDir(LocalConfigDir::dashboards_media_cache_folder(ALERTS)).exists());

  // The name reads back unchanged through the listing and a manager.
  EXPECT_EQ(DashboardManager::get_all_dashboards(ALERTS, false, DEFAULT_NAME).value(id), name);
  DashboardManager manager(ALERTS, id);
  ASSERT_NE(manager.get_configuration(), nullptr);
  EXPECT_EQ(manager.get_configuration()->get("DEFAULT", "name"), name);
}

TEST_F(RegistryTest, NewIdsAreTimeBasedUuidsOfNow) {
  // The two clock readings enclose both creations, so the time inside each id must fall between
  // them, ends included.
  const qint64 before_ms = QDateTime::currentMSecsSinceEpoch();
  const QString first = DashboardManager::create_new_dashboard_instance(ALERTS, "one");
  const QString second = DashboardManager::create_new_dashboard_instance(ALERTS, "two");
  const qint64 after_ms = QDateTime::currentMSecsSinceEpoch();
  EXPECT_NE(first, second);

  for (const QString& id : {first, second}) {
    SCOPED_TRACE(id.toStdString());
    // 32 hex digits and 4 hyphens, without braces.
    ASSERT_EQ(id.size(), 36);
    const QUuid uuid(id);
    ASSERT_FALSE(uuid.isNull());
    EXPECT_EQ(uuid.toString(QUuid::WithoutBraces), id);  // canonical lower-case text
    EXPECT_EQ(uuid.version(), QUuid::Time);
    EXPECT_EQ(uuid.variant(), QUuid::DCE);
    // The node is random, so its multicast bit must say it is no hardware address.
    EXPECT_TRUE(uuid.data4[2] & 0x01);
    // 60-bit count of 100 ns since 1582-10-15.
    const quint64 ticks =
        (quint64(uuid.data3 & 0x0FFF) << 48) | (quint64(uuid.data2) << 32) | quint64(uuid.data1);
    // The top four bits of data3 hold the version and are masked off above. Subtracting the
    // constant moves the count to the Unix epoch, and 10000 steps of 100 ns make a millisecond:
    // 25000 steps past the epoch give 2. Rounding down matches the whole milliseconds of the two
    // clock readings, so an id made within the same millisecond as before_ms still passes.
    const qint64 unix_ms = qint64((ticks - 0x01B21DD213814000ULL) / 10000ULL);
    EXPECT_GE(unix_ms, before_ms);
    EXPECT_LE(unix_ms, after_ms);
  }
}

TEST_F(RegistryTest, ListingMakesTheDefaultOnceAndNamesUnreadableFiles) {
  // Listing without asking for a default still creates the type folder, but puts no instance in
  // it.
  EXPECT_TRUE(DashboardManager::get_all_dashboards(ALERTS, false, DEFAULT_NAME).isEmpty());
  EXPECT_TRUE(QDir(type_folder()).exists());
  EXPECT_FALSE(QFile::exists(config_of("default")));

  const auto first = DashboardManager::get_all_dashboards(ALERTS, true, DEFAULT_NAME);
  EXPECT_EQ(first, (QMap<QString, QString>{{"default", DEFAULT_NAME}}));
  ASSERT_TRUE(QFile::exists(config_of("default")));

  // A renamed default stays renamed: listing again does not make it anew.
  ASSERT_TRUE(test::write_file(config_of("default"), "[DEFAULT]\nname=Gate\n"));
  // A key ahead of any section cannot be parsed, and the folder made next has no config.ini at
  // all. Both must still be listed, under a placeholder name, so that one bad entry does not hide
  // the others.
  ASSERT_TRUE(test::write_file(config_of("broken"), "name=before any section\n"));
  ASSERT_TRUE(QDir().mkpath(type_folder() + "/empty"));
  // Capturing starts just before the second listing, so the message about the broken file must
  // come from that call.
  test::LogCapture log;
  const auto listed = DashboardManager::get_all_dashboards(ALERTS, true, DEFAULT_NAME);
  EXPECT_EQ(listed, (QMap<QString, QString>{{"default", "Gate"},
                                            {"broken", "Name not defined"},
                                            {"empty", "Name not defined"}}));
  EXPECT_TRUE(log.contains(config_of("broken")));
}

// Whether a default has to be made depends on its file being there, not on its being readable.
// Otherwise a damaged configuration would be replaced by a fresh one and its content lost.
TEST_F(RegistryTest, AnUnreadableDefaultIsListedButNotOverwritten) {
  const QByteArray garbage = "name=before any section\n";
  ASSERT_TRUE(test::write_file(config_of("default"), garbage));
  const auto listed = DashboardManager::get_all_dashboards(ALERTS, true, DEFAULT_NAME);
  EXPECT_EQ(listed.value("default"), "Name not defined");
  EXPECT_EQ(test::read_file(config_of("default")), garbage);
}

TEST_F(RegistryTest, DeletingRemovesTheFolderAndTellsTheMainWindow) {
  test::TestShellWindow shell;
  QSignalSpy changed(&shell, &shell::ShellWindow::dashboard_changed);
  const QString id = DashboardManager::create_new_dashboard_instance(ALERTS, "Yard");
  // A file in a nested folder makes sure that the removal is recursive and not limited to
  // config.ini.
  ASSERT_TRUE(test::write_file(type_folder() + '/' + id + "/notes/extra.txt", "x"));

  DashboardManager::delete_dashboard_instance(ALERTS, id);
  EXPECT_FALSE(QDir(type_folder() + '/' + id).exists());
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).toString(), ALERTS);
  EXPECT_EQ(changed.at(0).at(1).toString(), id);
}

TEST_F(RegistryTest, DeletingTheDefaultIsRefused) {
  DashboardManager::get_all_dashboards(ALERTS, true, DEFAULT_NAME);
  // The exception is caught by hand because its text is checked too, which EXPECT_THROW does not
  // do. If nothing is thrown, ADD_FAILURE reports it.
  try {
    DashboardManager::delete_dashboard_instance(ALERTS, "default");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Removal of default instance is not allowed");
  }
  EXPECT_TRUE(QFile::exists(config_of("default")));
}

// Ids that would name a folder beside or above the type folder: the media
// cache beside it is the nearest victim.
const char* const ESCAPING_IDS[] = {
    "../alerts_media_cache", "..", ".", "a/../../alerts_media_cache", "..\\alerts_media_cache", ""};

TEST_F(RegistryTest, IdsLeavingTheTypeFolderNeverReachOutsideIt) {
  const QString victim = LocalConfigDir::dashboards_media_cache_folder(ALERTS) + "/kept.mp4";
  ASSERT_TRUE(test::write_file(victim, "video"));
  // This is the file that the id ".." would lead to, as type folder/../config.ini is the root's
  // own config.ini. Reading or deleting through that id would therefore find something real.
  ASSERT_TRUE(test::write_file(root() + "/config.ini", "[DEFAULT]\nname=outside\n"));
  DashboardManager::get_all_dashboards(ALERTS, true, DEFAULT_NAME);
  // Taken after the default exists; comparing the list at the end reveals a folder that was lost
  // as well as one that was added.
  const QStringList instances_before = QDir(type_folder()).entryList(QDir::AllEntries);

  for (const char* raw : ESCAPING_IDS) {
    const QString id = QString::fromLatin1(raw);
    SCOPED_TRACE(raw);
    // The three operations refuse such an id differently: creating throws, deleting only logs, and
    // reading returns a null document.
    EXPECT_THROW(DashboardManager::create_new_dashboard_instance(ALERTS, "x", id),
                 std::invalid_argument);
    // A new capture for each id, so a message logged for an earlier one cannot satisfy the check.
    test::LogCapture log;
    EXPECT_NO_THROW(DashboardManager::delete_dashboard_instance(ALERTS, id));
    EXPECT_TRUE(log.contains("Something is wrong with "));
    EXPECT_EQ(DashboardManager::get_configuration_for_instance(ALERTS, id).first, nullptr);
    EXPECT_TRUE(QFile::exists(victim));
  }
  EXPECT_EQ(QDir(type_folder()).entryList(QDir::AllEntries), instances_before);
  EXPECT_EQ(test::read_file(root() + "/config.ini"), "[DEFAULT]\nname=outside\n");
}

TEST_F(RegistryTest, AnInstanceThatIsALinkIsKeptAndWhatItPointsAtToo) {
  const QString outside = root_.path() + "/elsewhere";
  ASSERT_TRUE(test::write_file(outside + "/config.ini", "[DEFAULT]\nname=linked\n"));
  // No registry call has created the type folder yet, and the link needs an existing parent.
  ASSERT_TRUE(QDir().mkpath(type_folder()));
  ASSERT_TRUE(QFile::link(outside, type_folder() + "/linked"));

  test::LogCapture log;
  // A recursive removal that followed the link would empty the folder it points at, which lies
  // outside the registry.
  DashboardManager::delete_dashboard_instance(ALERTS, "linked");
  EXPECT_TRUE(log.contains("Something is wrong with " + type_folder() + "/linked"));
  EXPECT_TRUE(QFile::exists(outside + "/config.ini"));
  EXPECT_FALSE(
      DashboardManager::get_all_dashboards(ALERTS, false, DEFAULT_NAME).contains("linked"));
}

TEST_F(RegistryTest, AnnouncedChangeIsWrittenThenAnnouncedOnceEach) {
  test::TestShellWindow shell;
  const QString id = DashboardManager::create_new_dashboard_instance(ALERTS, "Yard");
  DashboardManager manager(ALERTS, id);
  config::RawConfigParserNotifable* document = manager.get_configuration();
  ASSERT_NE(document, nullptr);
  // Repeated calls return the same document, so edits made through this pointer are the ones the
  // manager writes and announces.
  EXPECT_EQ(manager.get_configuration(), document);

  // Attached after the dashboard was created, so only signals caused by the edit are counted.
  QSignalSpy shell_changed(&shell, &shell::ShellWindow::dashboard_changed);
  struct Event {
    QString section;
    QObject* origin;
    Operation operation;
    // The file's content at the moment the event arrives. The slot reads it itself, since a read
    // after notify_changed() could not show whether writing came before announcing.
    QByteArray file_then;
  };
  QList<Event> events;
  QObject::connect(&manager, &DashboardManager::dashboard_configuration_event,
                   [&](const QString& section, QObject* origin, Operation operation) {
                     events.append({section, origin, operation, test::read_file(config_of(id))});
                   });
  // Handed through unchanged to the listeners, so that one of them can recognise a change it made
  // itself.
  QObject origin;
  document->set("DEFAULT", "name", QString::fromUtf8("Hof \xe2\x9c\x93"));
  document->set("DEFAULT", "devices", "SN-1,SN-2");
  // The two set() calls before it announce nothing on their own; this one call writes both values
  // and produces a single event.
  document->notify_changed("DEFAULT", &origin);

  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0].section, "DEFAULT");
  EXPECT_EQ(events[0].origin, &origin);
  EXPECT_EQ(events[0].operation, Operation::MODIFIED);
  // Written before anyone hears of it.
  EXPECT_TRUE(events[0].file_then.contains("\nname=Hof \xe2\x9c\x93\n"));
  EXPECT_TRUE(events[0].file_then.endsWith("\ndevices=SN-1,SN-2\n\n"));
  ASSERT_EQ(shell_changed.count(), 1);
  EXPECT_EQ(shell_changed.at(0).at(1).toString(), id);
}

TEST_F(RegistryTest, ConfigurationIsReadOnceAndSwitchingReadsTheOtherDashboard) {
  const QString first = DashboardManager::create_new_dashboard_instance(ALERTS, "First");
  const QString second = DashboardManager::create_new_dashboard_instance(ALERTS, "Second");
  DashboardManager manager(ALERTS, first);
  // This first call loads the document and must come before the file is changed, as the check that
  // follows shows that the loaded copy is kept.
  ASSERT_NE(manager.get_configuration(), nullptr);
  ASSERT_TRUE(test::write_file(config_of(first), "[DEFAULT]\nname=Changed on disk\n"));
  EXPECT_EQ(manager.get_configuration()->get("DEFAULT", "name"), "First");

  manager.switch_to_dashboard(ALERTS, second);
  EXPECT_EQ(manager.instance_id(), second);
  ASSERT_NE(manager.get_configuration(), nullptr);
  EXPECT_EQ(manager.get_configuration()->get("DEFAULT", "name"), "Second");

  // Switching drops the previous document even when the new id does not exist, so the result is
  // null and not the second dashboard's values.
  manager.switch_to_dashboard(ALERTS, "missing");
  EXPECT_EQ(manager.get_configuration(), nullptr);
}

}  // namespace
}  // namespace corvexa::dashboards
