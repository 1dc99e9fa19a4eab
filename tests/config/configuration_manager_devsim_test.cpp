// The configuration manager against a simulated device: downloads into the
// cache, both batch uploads with their journals and service outputs, stream
// background grabs and the forwarded operations.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include "api/api_admin_async_comunicator.h"
#include "api/api_oper_async_comunicator.h"
#include "config/configuration_manager.h"
#include "core/settings.h"
#include "journal_recorder.h"
#include "support/devsim_fixture.h"
#include "support/temp_home.h"
#include "unremovable_file.h"

namespace corvexa::config {
namespace {

using corvexa::test::read_file;
using corvexa::test::write_file;

// Gives each test its own simulated device and a journal that records the manager's lines. A test
// usually downloads into the cache, edits the working documents and uploads them, then compares
// the cache, the journal and the request log with the files in the device's folder. Answers arrive
// through the event loop, so results are waited for with signal spies or qWaitFor before they are
// checked.
class ManagerDevsimTest : public ::testing::Test {
protected:
  // The device's action outputs take about a second to get ready: the
  // ordinary polling (10 tries, 0.3 s apart) waits for them.
  void SetUp() override { ASSERT_GT(device_.ports().oper, 0); }

  // The manager gets pointers to the fixture's communicators and journal, so it must be destroyed
  // before them; tests keep it in a local variable for that. A non-empty instance goes both into
  // the device record as "pipeline" and to the constructor. Passing clocks lets a test fix the
  // time.
  std::unique_ptr<ConfigurationManager> make(const QString& tool, const QString& instance = {},
                                             ConfigurationManager::Clocks clocks = {}) {
    QJsonObject record = api::test::device_record("dev1");
    if (!instance.isEmpty()) record["pipeline"] = instance;
    return std::make_unique<ConfigurationManager>(record, &oper_, tool, &journal_, &admin_,
                                                  instance, nullptr, clocks);
  }
  // Reads the device's folder directly on disk, so the check does not depend on the interface
  // under test.
  QByteArray on_device(const QString& path) const { return read_file(device_.root() + "/" + path); }
  bool on_device_exists(const QString& path) const {
    return QFileInfo::exists(device_.root() + "/" + path);
  }
  // Downloads and waits for the cache to be written; false when it never was.
  static bool download(ConfigurationManager& manager, const QStringList& paths,
                       const QStringList& files = {}) {
    // The spy has to exist before the request, or the signal could be missed.
    QSignalSpy reloaded(&manager, &ConfigurationManager::local_cache_reloaded);
    manager.reload_local_cache_async(paths, files);
    // wait counts just the emissions that come after it starts, so this relies on the signal
    // arriving from the event loop and not from within the call above. The first argument must be
    // "remote"; a reload announced with another origin counts as a failure.
    return reloaded.wait(20000) && reloaded.at(0).at(0).toString() == "remote";
  }
  // Returns the upload's result, or nothing when no signal came within 20 seconds, so that a
  // timeout is not mistaken for a failed upload. The caller must create the spy before starting
  // the upload.
  static std::optional<bool> wait_uploaded(QSignalSpy& uploaded) {
    if (!uploaded.wait(20000)) return std::nullopt;
    return uploaded.at(0).at(0).toBool();
  }
  // Takes a position from log_mark(), which keeps the requests of an earlier download out of the
  // checks.
  QStringList requests_since(int mark) const {
    return api::test::request_lines(device_.requests().mid(mark));
  }
  int log_mark() const { return int(device_.requests().size()); }
  // Recognises a service's output by its shape, an indented JSON object that opens with a brace, a
  // line break and four blanks. The start index skips journal lines that were already checked.
  bool journal_has_output(qsizetype from) const {
    for (qsizetype i = from; i < journal_.lines.size(); ++i)
      if (journal_.lines[i].startsWith("{\n    ")) return true;
    return false;
  }

  // The order of these members matters: the communicators are built from the device's ports and
  // from seen_, so both must be constructed before them and destroyed after them.
  api::test::Device device_;
  api::test::Seen seen_;
  api::ApiOperAsyncComunicator oper_{api::test::hooks_for(device_.ports(), seen_)};
  api::ApiAdminAsyncComunicator admin_{api::test::hooks_for(device_.ports(), seen_)};
  test::JournalRecorder journal_;
};

TEST_F(ManagerDevsimTest, ADownloadWritesListedFoldersAndFilesIntoTheCache) {
  auto manager = make("inputsconfig_v1");
  // A file the device does not have. If the download merely overwrote files, this one would
  // survive and show up as part of the configuration.
  const QString stale = manager->local_cache().absolute("etc/ai/streams/removed-on-device");
  ASSERT_TRUE(write_file(stale, "[DEFAULT]\n"));
  ASSERT_TRUE(
      download(*manager, {"/etc/ai/streams", "opt/ai/models/**/*.txt"}, {"etc/ai/limits.ini"}));

  const LocalConfigDir& cache = manager->local_cache();
  EXPECT_FALSE(QFileInfo::exists(stale)) << "the cache is cleared first";
  EXPECT_TRUE(QFileInfo(cache.absolute("etc/ai/streams")).isDir());
  QStringList expected;
  for (const char* file : {"etc/ai/limits.ini", "etc/ai/streams/stream1", "etc/ai/streams/stream2",
                           "etc/ai/streams/stream3", "etc/ai/streams/stream1_background.jpg"}) {
    // Compared byte by byte, which covers the binary picture as well as the text files.
    EXPECT_EQ(read_file(cache.absolute(file)), on_device(file)) << file;
    expected << QStringLiteral("OK downloaded %1").arg(file);
  }
  QStringList downloaded = journal_.lines.filter(QRegularExpression("^OK downloaded "));
  for (const QString& line : expected) EXPECT_TRUE(downloaded.contains(line)) << line.toStdString();
  QStringList sorted = downloaded;
  // Sorting a copy and comparing it with the original checks the order without listing all the
  // model files that the pattern matched.
  sorted.sort();
  EXPECT_EQ(downloaded, sorted) << "written in ascending name order";
  EXPECT_FALSE(
      downloaded.filter(QRegularExpression("^OK downloaded opt/ai/models/.+\\.txt$")).isEmpty());
  EXPECT_TRUE(journal_.lines.filter("Error").isEmpty()) << journal_.lines.join('\n').toStdString();

  // The folder also holds stream1_background.jpg, which must not be counted as a stream.
  EXPECT_EQ(manager->get_configuration_streams_all_names().size(), 3);
  RawConfigParserNotifable* stream = manager->get_configuration("etc/ai/streams/stream1");
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(stream->options("DEFAULT").isEmpty());
}

// With no file to wait for, the end of the download cannot hang on the last file's arrival; the
// signal must still come, and the cache stays empty.
TEST_F(ManagerDevsimTest, ADownloadWithNothingToFetchStillEnds) {
  auto manager = make("sysconfig_v1");
  EXPECT_TRUE(download(*manager, {"etc/ai/no-such-folder"}));
  EXPECT_TRUE(QDir(manager->local_cache().real_path).isEmpty());
  EXPECT_TRUE(journal_.lines.filter("OK downloaded").isEmpty());
}

// One file too large for the body limit must not keep the download from ending: the others are
// written, that one is journaled.
TEST_F(ManagerDevsimTest, ADownloadWithFilesOverTheBodyLimitEndsWithThoseFilesReported) {
  // The pictures are larger than the limit, the stream files smaller.
  const qint64 limit = 4096;
  // Reads the current options, changes one field and sets them back, so that the other options
  // keep their values.
  api::ConnOptions options = oper_.conn_options();
  options.max_body_bytes = limit;
  oper_.set_conn_options(options);
  auto manager = make("inputsconfig_v1");
  ASSERT_TRUE(download(*manager, {"etc/ai/streams"})) << journal_.lines.join('\n').toStdString();

  QStringList too_large;
  int written = 0;
  const QString streams = device_.root() + "/etc/ai/streams";
  // The expected lines are worked out from the device's own folder, so they follow its content.
  // Sorting by name matters because the error lines are compared in order further down.
  for (const QString& file : QDir(streams).entryList(QDir::Files, QDir::Name)) {
    const QString name = "etc/ai/streams/" + file;
    // A file of exactly 4096 bytes would still be expected in the cache; one of 4097 bytes would
    // not.
    if (QFileInfo(streams + "/" + file).size() > limit) {
      too_large << QStringLiteral(
                       "Error not downloaded %1: answer larger than the limit of %2 bytes")
                       .arg(name)
                       .arg(limit);
      EXPECT_FALSE(QFileInfo::exists(manager->local_cache().absolute(name))) << file.toStdString();
    } else {
      EXPECT_EQ(read_file(manager->local_cache().absolute(name)), on_device(name))
          << file.toStdString();
      ++written;
    }
  }
  // Guards the test itself: both kinds of file must occur, or the comparisons below would prove
  // nothing.
  ASSERT_FALSE(too_large.isEmpty());
  ASSERT_GT(written, 0);
  EXPECT_EQ(journal_.lines.filter("Error").join('\n').toStdString(),
            too_large.join('\n').toStdString());
  EXPECT_EQ(journal_.lines.filter("OK downloaded").size(), written);
  // The jobs may report their end after the cache signal, so the balance of starts and stops is
  // waited for.
  EXPECT_TRUE(QTest::qWaitFor([&] { return seen_.starts == seen_.stops; }, 5000))
      << "every job ended, none failed";
  // An oversized answer is reported in the journal alone and must not show up as a failed job.
  EXPECT_TRUE(seen_.texts.filter(" failed").isEmpty()) << seen_.texts.join("").toStdString();
}

TEST_F(ManagerDevsimTest, ACacheThatCannotBeClearedMovesAsideAndTheDownloadGoesThere) {
  QString held_path;
  {
    // This manager exists just to learn the cache path. It is gone before the file is placed
    // there, so the second manager is the one that meets it.
    auto first = make("sysconfig_v1");
    held_path = first->local_cache().absolute("etc/ai/backend/held.ini");
  }
  test::UnremovableFile held(held_path);
  // Stops here when the system lets the file be removed, since the cache would then be cleared
  // normally and the case would not arise.
  ASSERT_TRUE(held.pinned()) << "cannot make a file that resists removal here";
  // The fixed clock makes the folder name predictable: the value it returns becomes the suffix in
  // "remote_1709820309".
  auto manager = make("sysconfig_v1", {}, {[] { return qint64(1709820309); }, {}});
  const QString moved = get_settings_dir() + "/configs/dev1/sysconfig_v1/remote_1709820309";
  EXPECT_EQ(manager->local_cache().real_path, moved);
  ASSERT_TRUE(download(*manager, {manager->get_network_settings_files()}));
  EXPECT_EQ(read_file(moved + "/etc/ai/backend/network.ini"),
            on_device("etc/ai/backend/network.ini"));
  // Documents must be looked up in the moved folder too, not just written there.
  RawConfigParserNotifable* network = manager->get_configuration(manager->get_network_fullname());
  ASSERT_NE(network, nullptr);
  EXPECT_FALSE(network->sections().isEmpty());
}

TEST_F(ManagerDevsimTest, ABatchUploadSendsTheDocumentsThenRestartsAndJournalsTheOutput) {
  auto manager = make("multipipeline_v1", "entrance");
  ASSERT_TRUE(download(*manager, {manager->get_configuration_pipeline_folder(), "etc/ai/streams"}));
  RawConfigParserNotifable* pipeline =
      manager->get_configuration(manager->get_configuration_pipeline_fullname());
  ASSERT_NE(pipeline, nullptr);
  // value(0) gives an empty string when there are no sections, which the next check catches, where
  // an index would be out of range.
  const QString section = pipeline->sections().value(0);
  ASSERT_FALSE(section.isEmpty());
  pipeline->set(section, "Batch-Size", 3);
  pipeline->notify_changed(section, nullptr);
  const QString analytics = "etc/ai/deepstream_multi/entrance/analytics_new.ini";
  // The device has no such file yet. The manager must still hand out a document to fill, not a
  // null pointer.
  RawConfigParserNotifable* fresh = manager->get_configuration(analytics);
  ASSERT_NE(fresh, nullptr);
  fresh->add_section("roi");
  fresh->set("roi", "door", "0;0;10;10");
  const QString background = "etc/ai/streams/stream1_background.jpg";

  // Cleared so that the positions checked below count from the upload and not from the download.
  journal_.lines.clear();
  const int mark = log_mark();
  QSignalSpy uploaded(manager.get(), &ConfigurationManager::configuration_uploaded);
  // This order is also the order of the status lines in the journal. The list mixes an edited
  // document, an untouched picture from the cache and a new document.
  const QStringList names{manager->get_configuration_pipeline_fullname(), background, analytics};
  manager->conf_batch_upload(names, {{"ai-deepstream@entrance", "restart"}});
  EXPECT_EQ(wait_uploaded(uploaded), true);

  const QByteArray sent = on_device(manager->get_configuration_pipeline_fullname());
  // The line breaks on both sides tie the match to a whole line. The key was set as "Batch-Size"
  // and must arrive folded.
  EXPECT_TRUE(sent.contains("\nbatch-size=3\n")) << sent.toStdString();
  EXPECT_FALSE(sent.contains(" = ")) << "no blanks around =";
  EXPECT_EQ(on_device(analytics), "[roi]\ndoor=0;0;10;10\n\n");
  EXPECT_EQ(on_device(background), read_file(manager->get_binary_absolute_filename(background)));
  ASSERT_GE(journal_.lines.size(), 4);
  // The summary comes first, then one status line per name. Just the first four lines are
  // compared, as the restart may already have added more.
  EXPECT_EQ(journal_.lines.mid(0, 4),
            (QStringList{"OK device reconfiguration",
                         "200 " + manager->get_configuration_pipeline_fullname(),
                         "200 " + background, "200 " + analytics}));
  // The service's output is fetched by polling after the upload has been announced, so it can come
  // later than the signal. Searching starts behind the four lines checked above.
  EXPECT_TRUE(QTest::qWaitFor([&] { return journal_has_output(4); }, 10000))
      << journal_.lines.join('\n').toStdString();
  const QStringList requests = requests_since(mark);
  EXPECT_TRUE(requests.contains("oper POST /api/conf/" + analytics)) << "new files are created";
  EXPECT_TRUE(requests.contains("oper PUT /api/conf/" + background));
  EXPECT_TRUE(requests.contains("oper POST /api/services/ai-deepstream@entrance/restart"));
  EXPECT_FALSE(requests.filter("oper GET /api/services/output/").isEmpty());
}

TEST_F(ManagerDevsimTest, ARefusedFileStopsTheBatchAndTheJournalSaysWhatWasNotSent) {
  // One upload at a time: the device refuses the second in batch order.
  oper_.set_batch_width(1);
  auto manager = make("inputsconfig_v1");
  ASSERT_TRUE(download(*manager, {"etc/ai/streams"}));
  const QStringList names{"etc/ai/streams/stream1", "etc/ai/streams/stream2",
                          "etc/ai/streams/stream3"};
  for (const QString& name : names) {
    RawConfigParserNotifable* stream = manager->get_configuration(name);
    ASSERT_NE(stream, nullptr);
    stream->set("DEFAULT", "note", "edited");
  }
  // Kept from before the upload, to show afterwards that the third file was left alone.
  const QByteArray third_before = on_device(names[2]);
  // Set after the download and before the upload, so that the second file of the batch is the one
  // answered with 500.
  device_.set_faults(R"({"upload_fail_at": 2})");
  journal_.lines.clear();
  const int mark = log_mark();
  QSignalSpy uploaded(manager.get(), &ConfigurationManager::configuration_uploaded);
  manager->conf_batch_upload(names, {{"ai-deepstream@p1", "restart"}});
  // Expects a reported failure; a timeout would give an empty optional and fail here as well.
  EXPECT_EQ(wait_uploaded(uploaded), false);

  // The three names end in three different ways: stored, refused and not attempted. The journal
  // has to tell the last two apart.
  EXPECT_EQ(journal_.lines,
            (QStringList{"ERROR device reconfiguration", "200 etc/ai/streams/stream1",
                         "500 etc/ai/streams/stream2", "not sent etc/ai/streams/stream3"}));
  // The batch is not rolled back: a file stored before the refusal keeps its new content on the
  // device.
  EXPECT_TRUE(on_device(names[0]).contains("note=edited"));
  EXPECT_EQ(on_device(names[2]), third_before);
  EXPECT_TRUE(requests_since(mark).filter("/api/services/").isEmpty()) << "nothing restarted";
  EXPECT_EQ(manager->get_configuration(names[2])->get("DEFAULT", "note"), "edited")
      << "the working copy stays for the next save";
}

TEST_F(ManagerDevsimTest, AnUploadWithDeletionsDeletesFirstAndForgetsEveryAttemptedName) {
  auto manager = make("eventbus_v1");
  const QString rules = manager->get_configuration_alert_folder();
  ASSERT_TRUE(download(*manager, {rules, manager->get_configuration_eventbus_folder()}));
  QStringList alerts = manager->get_configuration_alerts_all_names();
  // Sorted so that the same alert is picked on each run, whatever order the manager lists them in.
  alerts.sort();
  ASSERT_FALSE(alerts.isEmpty());
  const QString doomed = manager->get_configuration_alert_fullname(alerts.first());
  ASSERT_TRUE(on_device_exists(doomed));
  // Only records the name; the file on the device goes when the upload with deletions runs.
  manager->local_file_deleted(doomed);
  const QString never_there = manager->get_configuration_alert_fullname("never-there");
  // The device will answer 404 for this one, which covers a deletion that cannot succeed.
  manager->local_file_deleted(never_there);
  RawConfigParserNotifable* channels =
      manager->get_configuration(manager->get_configuration_notif_channels());
  ASSERT_NE(channels, nullptr);

  journal_.lines.clear();
  QSignalSpy uploaded(manager.get(), &ConfigurationManager::configuration_uploaded);
  manager->conf_batch_upload_with_delete({manager->get_configuration_notif_channels()}, {});
  EXPECT_EQ(wait_uploaded(uploaded), true) << "a refused deletion does not fail the upload";

  EXPECT_FALSE(on_device_exists(doomed));
  EXPECT_TRUE(journal_.lines.contains("delete status(200) " + doomed))
      << journal_.lines.join('\n').toStdString();
  // A deletion that was refused is journaled with its status, while the summary line still says
  // OK.
  EXPECT_TRUE(journal_.lines.contains("delete status(404) " + never_there));
  EXPECT_TRUE(
      journal_.lines.contains("upload status(200) " + manager->get_configuration_notif_channels()));
  EXPECT_EQ(journal_.lines.value(0), "OK device reconfiguration");
  // The 404 name is dropped as well. If it stayed in the list, each later upload would try to
  // delete it again.
  EXPECT_TRUE(manager->local_deleted_files().isEmpty());
}

TEST_F(ManagerDevsimTest, AGrabbedBackgroundIsSavedAndAnnouncedButNotUploadedByItself) {
  auto manager = make("inputsconfig_v1");
  QSignalSpy loaded(manager.get(), &ConfigurationManager::configuration_file_loaded);
  // Takes the bare stream name; the path is derived from it, so stream1 becomes
  // etc/ai/streams/stream1_background.jpg.
  manager->stream_background_grab("stream1");
  ASSERT_TRUE(loaded.wait(20000));
  const QString relative = "etc/ai/streams/stream1_background.jpg";
  EXPECT_EQ(loaded.at(0).at(0).toString(), relative);
  // A JPEG file starts with the bytes FF D8, which shows that a picture was saved and not an error
  // text.
  EXPECT_TRUE(read_file(manager->get_binary_absolute_filename(relative)).startsWith("\xff\xd8"));
  EXPECT_EQ(journal_.lines, QStringList{"OK saved " + relative});
  // The picture must not enter the list of locally created files, so saving it does not mark it
  // for upload.
  EXPECT_TRUE(manager->local_files_created().isEmpty());

  manager->stream_background_grab("stream9");
  // A failed grab emits no loaded signal, so the journal line is the thing to wait for.
  EXPECT_TRUE(QTest::qWaitFor([&] { return journal_.lines.size() == 2; }, 20000));
  EXPECT_EQ(journal_.lines.value(1), "Error background for stream9 not grabbed");
  EXPECT_EQ(loaded.count(), 1);
}

TEST_F(ManagerDevsimTest, ForwardedOperationsDeliverTheDevicesAnswers) {
  auto manager = make("sysconfig_v1");
  // The optionals double as arrival flags: each callback fills one, and the wait below ends when
  // all three are set, in whatever order the answers come. The callbacks hold references to them,
  // so they must stay alive until then.
  std::optional<api::ServiceStatus> status;
  manager->operator_service_status("ai-deepstream@entrance",
                                   [&](const api::ServiceStatus& value) { status = value; });
  std::optional<api::UsersAll> users;
  manager->admin_reload_all_users([&](const api::UsersAll& value) { users = value; });
  std::optional<api::UserResult> deleted;
  manager->admin_users_delete([&](const api::UserResult& value) { deleted = value; }, "night.shift",
                              "operator");
  ASSERT_TRUE(QTest::qWaitFor([&] { return status && users && deleted; }, 20000));
  EXPECT_EQ(status->active, "active");
  // Checked before it is dereferenced on the next line, since the list may be absent from the
  // answer.
  ASSERT_TRUE(users->operators);
  EXPECT_FALSE(users->operators->isEmpty());
  EXPECT_EQ(deleted->user, "night.shift");
  EXPECT_EQ(deleted->status, "OK");

  // Taken before the action, so that the restart and the polling for its output both fall into the
  // checked part of the log.
  const int mark = log_mark();
  manager->operator_service_action("ai-deepstream@parking", "restart");
  EXPECT_TRUE(QTest::qWaitFor([&] { return journal_has_output(0); }, 20000))
      << journal_.lines.join('\n').toStdString();
  const QStringList requests = requests_since(mark);
  EXPECT_TRUE(requests.contains("oper POST /api/services/ai-deepstream@parking/restart"));
  EXPECT_FALSE(requests.filter("oper GET /api/services/output/").isEmpty());
}

}  // namespace
}  // namespace corvexa::config
