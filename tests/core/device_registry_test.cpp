// The device registry object: typed records over the file, edits as
// read-change-write under a lock that also holds between console processes,
// whole-file writes that never truncate the registry on a full disk, limits
// on hostile texts, and the notifications that tell the views to rebuild.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "core/device_registry.h"
#include "core/registry_lock.h"
#include "core/settings.h"
#include "support/log_capture.h"
#include "support/registry_records.h"
#include "support/small_filesystem.h"
#include "support/temp_home.h"

namespace corvexa {
namespace {

// An empty group puts the device at the top level. The address is the same for all, as these tests
// tell records apart by id.
QJsonObject device(const QString& id, const QString& name, const QString& group = {}) {
  return test::RecordBuilder::device(id, name).in_group(group).ip("10.0.0.1");
}

QJsonObject group(const QString& id, const QString& parent = {}) {
  return test::RecordBuilder::group(id, "Group " + id).in_group(parent);
}

// Keeps the order of the records, so one comparison checks order, number and identity. A record
// without an id shows up as an empty string instead of being skipped.
QStringList ids_of(const QJsonArray& records) {
  QStringList ids;
  for (const QJsonValue& value : records) ids << value.toObject().value("id").toString();
  return ids;
}

// home_ is built before a test body and destroyed after it, so a registry local to the body lives
// wholly within the temporary home.
class DeviceRegistryTest : public ::testing::Test {
protected:
  test::TempHome home_;
};

TEST_F(DeviceRegistryTest, RenameKeepsEveryKeyTheRecordHolds) {
  QJsonObject original = device("d1", "before");
  original["serial-number"] = "SN-1";
  original["developer_mode"] = true;
  original["api_port"] = 8080;
  // A nested value under a key the test makes up: the rename has to carry it along untouched,
  // which would fail if records were rebuilt from known fields only.
  original["a_key_of_a_later_version"] = QJsonObject{{"nested", QJsonArray{1, 2}}};
  save_database({original});
  DeviceRegistry registry;
  registry.edit([](RegistryEdit& edit) { edit.rename("d1", "after"); });
  QJsonObject expected = original;
  expected["name"] = "after";
  EXPECT_EQ(get_database(), QJsonArray{expected});
  EXPECT_EQ(registry.device("d1")->name(), "after");
  EXPECT_EQ(registry.device("d1")->serial_number(), "SN-1");
}

// The registry of another console (or an editor) changed the file after this
// registry last read it: the edit starts from the file, not from the copy.
TEST_F(DeviceRegistryTest, AnEditStartsFromTheFileNotFromAStaleCopy) {
  save_database({device("d1", "one"), device("d2", "two")});
  DeviceRegistry registry;
  // Without this read the edit below would be the registry's first look at the file and could not
  // start from a stale copy.
  ASSERT_EQ(registry.devices().size(), 2);  // cached now

  QJsonObject changed_elsewhere = device("d2", "two, renamed elsewhere");
  changed_elsewhere["serial-number"] = "SN-2";
  // Writes past the registry object, which is not told. An edit based on its cached two records
  // would lose d3 and the new name of d2.
  save_database({device("d1", "one"), changed_elsewhere, device("d3", "added elsewhere")});

  registry.edit([](RegistryEdit& edit) { edit.rename("d1", "one, renamed here"); });
  const QJsonArray stored = get_database();
  EXPECT_EQ(ids_of(stored), (QStringList{"d1", "d2", "d3"}));
  EXPECT_EQ(stored[0].toObject().value("name").toString(), "one, renamed here");
  EXPECT_EQ(stored[1].toObject(), changed_elsewhere);
  // The cached copy has to follow the edit too, including the changes that came from elsewhere.
  EXPECT_EQ(registry.records(), stored);
}

TEST_F(DeviceRegistryTest, ReadsAreCachedUntilTheFileChanges) {
  save_database({device("d1", "one")});
  DeviceRegistry registry;
  const QJsonArray first = registry.records();
  // The same file: the same shared data, not a new parse.
  EXPECT_TRUE(registry.records()[0].toObject() == first[0].toObject());
  // No check_for_outside_change here: the next read has to notice the new file without being told.
  save_database({device("d1", "one"), device("d2", "two")});
  EXPECT_EQ(ids_of(registry.records()), (QStringList{"d1", "d2"}));
}

// A case runs on an array in memory, with neither file nor lock. ids_after fixes the whole order,
// while group_of names just the records whose group is worth checking.
struct EditCase {
  const char* name;
  QJsonArray before;
  std::function<void(RegistryEdit&)> change;
  QStringList ids_after;
  QHash<QString, QString> group_of;  // id -> group_id after the edit
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class RegistryEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(RegistryEditTest, KeepsPreOrderAndEveryRecord) {
  const EditCase& c = GetParam();
  RegistryEdit edit(c.before);
  c.change(edit);
  EXPECT_EQ(ids_of(edit.to_array()), c.ids_after);
  // The result of find is used unchecked, so every id listed in group_of must still exist after
  // the edit. A record without a group_id reads as an empty string, which is how a top-level
  // record is expected.
  for (auto it = c.group_of.begin(); it != c.group_of.end(); ++it)
    EXPECT_EQ(edit.find(it.key())->value("group_id").toString(), it.value())
        << it.key().toStdString();
}

// In the first case g1 holds a and g2, and g2 holds b. A new n in g1 goes behind b, the last
// record nested anywhere below g1, and before the top-level c. In the third case doomed goes away:
// sub and d1 move up to top, while d3 stays in sub, as its own group still exists.
INSTANTIATE_TEST_SUITE_P(
    Edits, RegistryEditTest,
    ::testing::Values(
        EditCase{"new_device_goes_to_the_end_of_its_group",
                 {group("g1"), device("a", "a", "g1"), group("g2", "g1"), device("b", "b", "g2"),
                  device("c", "c")},
                 [](RegistryEdit& e) { e.put(device("n", "new", "g1")); },
                 {"g1", "a", "g2", "b", "n", "c"},
                 {{"n", "g1"}}},
        EditCase{"new_top_level_device_goes_last",
                 {group("g1"), device("a", "a", "g1")},
                 [](RegistryEdit& e) { e.put(device("n", "new")); },
                 {"g1", "a", "n"},
                 {}},
        EditCase{"removed_group_hands_its_records_to_its_parent",
                 {group("top"), group("doomed", "top"), group("sub", "doomed"),
                  device("d1", "d1", "doomed"), device("d3", "d3", "sub")},
                 [](RegistryEdit& e) { e.remove("doomed"); },
                 {"top", "sub", "d1", "d3"},
                 {{"sub", "top"}, {"d1", "top"}, {"d3", "sub"}}},
        EditCase{"arranging_keeps_records_it_does_not_name",
                 {device("a", "a"), group("g1"), device("b", "b"),
                  QJsonObject{{"type", "something-else"}, {"id", "x"}}},
                 [](RegistryEdit& e) {
                   // The pairs are id and new group, in the wanted order, so b comes before a
                   // although a stood first. gone matches no record and adds none; x is not named
                   // and stays, at the end, in spite of its unknown type.
                   e.arrange({{"g1", ""}, {"b", "g1"}, {"a", "g1"}, {"gone", ""}});
                 },
                 {"g1", "b", "a", "x"},
                 {{"a", "g1"}, {"b", "g1"}}},
        EditCase{"put_of_a_known_id_merges_in_place",
                 {device("a", "a"), device("b", "b")},
                 [](RegistryEdit& e) {
                   // Gives only some of the keys for an id that exists: a must stay first and not
                   // appear a second time at the end.
                   e.put(QJsonObject{{"type", "device"}, {"id", "a"}, {"name", "renamed"}});
                 },
                 {"a", "b"},
                 {{"a", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The test calls check_for_outside_change itself where a running program would rely on being
// notified, so the counts do not depend on timing.
TEST_F(DeviceRegistryTest, OneChangedNotificationPerWriteAndNoneForNothing) {
  save_database({device("d1", "one")});
  DeviceRegistry registry;
  QSignalSpy changed(&registry, &DeviceRegistry::changed);
  registry.edit([](RegistryEdit& edit) { edit.rename("d1", "one"); });  // the same name
  EXPECT_EQ(changed.count(), 0);
  registry.edit([](RegistryEdit& edit) { edit.rename("d1", "two"); });
  EXPECT_EQ(changed.count(), 1);
  // Its own write is not mistaken for someone else's.
  registry.check_for_outside_change();
  EXPECT_EQ(changed.count(), 1);
  save_database({device("d1", "three")});
  registry.check_for_outside_change();
  EXPECT_EQ(changed.count(), 2);
}

// Unlike the test above, this one never calls check_for_outside_change: the registry has to find
// out by itself.
TEST_F(DeviceRegistryTest, AWriteByAnotherProcessIsNoticedByItself) {
  save_database({device("d1", "one")});
  DeviceRegistry registry;
  registry.records();
  QSignalSpy changed(&registry, &DeviceRegistry::changed);
  QProcess writer;
  // The script renames a finished file over the old one. The path then names a different file, so
  // noticing has to survive the replacement of the file first watched.
  writer.start("python3", {"-c",
                           "import json,os,sys\n"
                           "p=sys.argv[1]\n"
                           "open(p+'.tmp','w').write(json.dumps([{'type':'device','id':'d9'}]))\n"
                           "os.replace(p+'.tmp',p)\n",
                           get_database_path()});
  ASSERT_TRUE(writer.waitForFinished(10000));
  // qWaitFor runs the event loop, without which a notification about the file could not be
  // delivered to the registry.
  EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() == 1; }, 5000));
  EXPECT_EQ(ids_of(registry.records()), QStringList{"d9"});
}

TEST_F(DeviceRegistryTest, TooLongNamesAndSerialNumbersAreCutAndSaid) {
  QJsonObject hostile = device("d1", QString(100000, 'n'));
  hostile["serial-number"] = QString(5000, 's');
  save_database({hostile});
  // Capturing starts after the file is saved, so the messages expected below come from the
  // registry reading the long texts, not from the saving.
  test::LogCapture log;
  DeviceRegistry registry;
  const DeviceRecord record = *registry.device("d1");
  EXPECT_EQ(record.name().size(), MAX_NAME_LENGTH);
  EXPECT_EQ(record.serial_number().size(), MAX_SERIAL_NUMBER_LENGTH);
  EXPECT_TRUE(log.contains("name of 100000 characters cut to 256"));
  EXPECT_TRUE(log.contains("serial-number of 5000 characters cut to 128"));
}

// --- between processes

// Run by the test below in child processes: many read-change-write edits,
// each adding one record, racing the other processes doing the same.
TEST(RegistryWorker, AddsRecords) {
  // The variable doubles as switch and as id prefix. In an ordinary run it is not set and the test
  // skips itself.
  const QString tag = qEnvironmentVariable("CORVEXA_REGISTRY_WORKER");
  if (tag.isEmpty()) GTEST_SKIP() << "run by ConsolesSharingAFolderLoseNoEdit";
  // Every test process has a HOME of its own; the workers share the caller's.
  qputenv("HOME", qgetenv("CORVEXA_REGISTRY_HOME"));
  // Made only after HOME has been changed, so that it works on the caller's folder.
  DeviceRegistry registry;
  // Each round is an edit of its own, so the lock is taken and given up 40 times and the workers
  // can interleave. The ids, a0 to a39 for the tag a, differ between workers; equal ones would
  // merge and hide a lost edit.
  for (int i = 0; i < 40; ++i)
    registry.edit([&](RegistryEdit& edit) { edit.put(device(tag + QString::number(i), tag)); });
}

// Three workers with 40 records each must leave 3 * 40 = 120. A worker that writes back an older
// copy drops records of the others, and the sum falls short.
TEST_F(DeviceRegistryTest, ConsolesSharingAFolderLoseNoEdit) {
  save_database({});
  std::vector<std::unique_ptr<QProcess>> workers;
  for (const char* tag : {"a", "b", "c"}) {
    auto worker = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("CORVEXA_REGISTRY_HOME", home_.path().toUtf8());
    environment.insert("CORVEXA_REGISTRY_WORKER", tag);
    worker->setProcessEnvironment(environment);
    // Passes the worker's output through, so a failure inside a child can be read in the output of
    // this test.
    worker->setProcessChannelMode(QProcess::ForwardedChannels);
    // Runs this same test binary with only the worker test selected. start does not wait, so the
    // three processes overlap.
    worker->start(QCoreApplication::applicationFilePath(),
                  {"--gtest_filter=RegistryWorker.AddsRecords"});
    workers.push_back(std::move(worker));
  }
  for (auto& worker : workers) {
    ASSERT_TRUE(worker->waitForFinished(60000));
    // A failed check in the worker gives a nonzero code. A worker that skipped itself would still
    // exit with 0, and is caught by the count below.
    EXPECT_EQ(worker->exitCode(), 0);
  }
  EXPECT_EQ(get_database().size(), 120) << "an edit of one console overwrote another's";
}

TEST_F(DeviceRegistryTest, AnEditWaitsForAnotherProcessHoldingTheLock) {
  save_database({device("d1", "one")});
  // The name must be that of the file the registry locks, and its lock must exclude the one flock
  // takes; a change to either makes this test fail.
  const QString lock_file = QDir(home_.settings_dir()).filePath(".database.json.lock");
  QProcess holder;
  // flock runs the command only once it has the lock, so the word held on the pipe tells that the
  // lock is taken. The lock is given up when the shell ends a second later.
  holder.start("flock", {lock_file, "sh", "-c", "echo held; sleep 1"});
  ASSERT_TRUE(holder.waitForReadyRead(10000));
  QElapsedTimer waited;
  waited.start();
  DeviceRegistry registry;
  registry.edit([](RegistryEdit& edit) { edit.rename("d1", "two"); });
  // The lock is held for about 1000 ms, but the timer starts only after the output was read, so
  // half of that is asked for.
  EXPECT_GE(waited.elapsed(), 500) << "the edit did not wait for the other process";
  EXPECT_TRUE(holder.waitForFinished(10000));
  EXPECT_EQ(registry.device("d1")->name(), "two");
}

// --- a full disk

QJsonArray registry_of(int devices) {
  // The ids depend on the index alone, padded with zeros to 36 characters. A larger registry thus
  // contains all ids of a smaller one.
  QJsonArray records;
  for (int i = 0; i < devices; ++i) {
    QJsonObject record = device(QStringLiteral("%1").arg(i, 36, 10, QChar('0')),
                                QStringLiteral("Camera %1 at the north gate").arg(i));
    record["key"] = "/home/operator/.ssh/keys/site-north/operator.id";
    records.append(record);
  }
  return records;
}

TEST_F(DeviceRegistryTest, AFullDiskKeepsTheOldRegistryAndSaysWhy) {
  // The small file system has to be in place before the first write, or the registry would land in
  // the folder beneath the mount.
  if (!test::mount_small_filesystem(home_.settings_dir(), "600k"))
    GTEST_SKIP() << "no mount namespace for a small file system here";
  DeviceRegistry registry;
  registry.replace_all(registry_of(800));  // about 200 KB
  const QByteArray good = test::read_file(get_database_path());
  // Makes sure the test means something: a registry of this size is well above the 60000 bytes
  // left free next.
  ASSERT_GT(good.size(), 150000);
  // Fill the disk, leaving less room than the next registry needs.
  ASSERT_TRUE(test::fill_filesystem(home_.settings_dir(), 60000));
  try {
    // The first 800 puts merge into known records, the other 800 add new ones, which roughly
    // doubles the file to about 400 KB.
    registry.edit([](RegistryEdit& edit) {
      for (const QJsonValue& value : registry_of(1600)) edit.put(value.toObject());
    });
    FAIL() << "a registry that did not fit was reported as saved";
  } catch (const SettingsError& error) {
    EXPECT_TRUE(error.problem().contains("No space left on device")) << error.what();
  }
  // Writing over the file in place would fail here: truncating it frees some 200 KB, still too
  // little for the new text, and the old one would be gone.
  EXPECT_EQ(test::read_file(get_database_path()), good) << "the old registry must stay whole";
  // The settings files take the same way.
  EXPECT_THROW(save_settings_ui(QJsonObject{{"padding", QString(100000, 'p')}}), SettingsError);
  EXPECT_EQ(test::read_file(get_database_path()), good);
}

// --- the folder's modes

TEST_F(DeviceRegistryTest, AnOpenFolderIsMadePrivateWithEverythingInIt) {
  QDir().mkpath(home_.settings_dir() + "/logs");
  ASSERT_TRUE(test::write_file(home_.settings_dir() + "/database.json", "[]"));
  ASSERT_TRUE(test::write_file(home_.settings_dir() + "/logs/corvexa-gui.app.log", "x"));
  // This is mode 0755: others may list and enter the folders until they are made private.
  const auto open_folder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
  for (const char* folder : {"", "/logs"})
    QFile::setPermissions(home_.settings_dir() + folder, open_folder);
  make_settings_folder_private();
  // The zeroed struct makes a missing file report mode 0, which matches none of the expected
  // values.
  auto mode = [&](const char* name) {
    struct stat status {};
    ::stat(QFile::encodeName(home_.settings_dir() + name).constData(), &status);
    return status.st_mode & 0777;
  };
  EXPECT_EQ(mode(""), 0700u);
  EXPECT_EQ(mode("/logs"), 0700u);
  EXPECT_EQ(mode("/database.json"), 0600u);
  EXPECT_EQ(mode("/logs/corvexa-gui.app.log"), 0600u);
  // A save may put a new file in place of the old one, and with it new permissions, so the mode is
  // checked again after a write.
  save_database({device("d1", "one")});
  EXPECT_EQ(mode("/database.json"), 0600u) << "a rewritten file stays private";
}

}  // namespace
}  // namespace corvexa
