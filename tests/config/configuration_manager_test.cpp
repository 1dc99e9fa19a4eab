// The configuration manager on its own: construction, documents opened from the
// cache and their notifications, local creations and deletions, what an upload
// would send, the names and listings it gives, and the operations it answers
// itself when the window gave it no device operations.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include "config/config_error.h"
#include "config/configuration_manager.h"
#include "core/settings.h"
#include "journal_recorder.h"
#include "support/log_capture.h"
#include "support/temp_home.h"

namespace corvexa::config {
namespace {

using corvexa::test::read_file;
using corvexa::test::write_file;

// This is the same instant as the 1709820309 seconds handed out by the other clock in make(). Its
// single-digit month, day, minute and second show the zero padding in the proposed alert name,
// alert-2024_03_07-14_05_09.
const QDateTime ALERT_TIME(QDate(2024, 3, 7), QTime(14, 5, 9), Qt::UTC);

// Gives each test a manager for device dev1 and pipeline p1 with a null pointer where the operator
// operations belong, so what the tests see comes from the cache folder, the documents in memory
// and the recorded journal.
class ManagerTest : public ::testing::Test {
protected:
  // Builds a manager that writes to the shared journal_ and runs on fixed clocks. Leaving out the
  // instance gives a manager that is not tied to a pipeline, which also changes its cache folder
  // name.
  std::unique_ptr<ConfigurationManager> make(const QJsonObject& record, const QString& tool,
                                             const QString& instance = QString()) {
    // The first clock counts seconds and supplies the suffix of the fallback cache folder; the
    // second supplies the time in proposed alert names. With both fixed, names can be compared as
    // whole strings.
    ConfigurationManager::Clocks clocks{[] { return qint64(1709820309); },
                                        [] { return ALERT_TIME; }};
    return std::make_unique<ConfigurationManager>(record, nullptr, tool, &journal_, nullptr,
                                                  instance, nullptr, clocks);
  }
  // Puts a file into the manager's cache as a download would.
  void cache_file(const QString& name, const QByteArray& content) {
    // A fatal assertion needs a function returning void and leaves just this helper, so after a
    // failed write the calling test still runs on.
    ASSERT_TRUE(write_file(manager_->local_cache().absolute(name), content)) << name.toStdString();
  }
  // Takes the first argument of each recorded emission, in emission order. It fits the loaded and
  // the deleted signal alike, since both carry the file name first.
  static QStringList names_of(const QSignalSpy& spy) {
    QStringList names;
    for (const QList<QVariant>& call : spy) names << call.at(0).toString();
    return names;
  }

  // The order of these members matters: the initializer of manager_ calls make(), which reads
  // record_ and takes the address of journal_, so both must be declared before it. Destruction
  // runs in reverse, so the manager goes before the journal it points to.
  test::JournalRecorder journal_;
  const QJsonObject record_{{"id", "dev1"}, {"name", "Gate"}, {"pipeline", "p1"}};
  std::unique_ptr<ConfigurationManager> manager_ = make(record_, "multipipeline_v1", "p1");
};

// A missing id, an empty id and a record that has other keys but no id must fail alike, because
// the id becomes a folder name in the cache path.
TEST_F(ManagerTest, ARecordWithoutAnIdGetsNoManager) {
  for (const QJsonObject& record :
       {QJsonObject{}, QJsonObject{{"id", ""}}, QJsonObject{{"name", "Gate"}}}) {
    // Caught by hand instead of with EXPECT_THROW because the message is compared too. An
    // exception of another type leaves the loop and fails the test.
    try {
      make(record, "inputsconfig_v1");
      ADD_FAILURE() << "constructed without an id";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), R"(config["id"] must exists)");
    }
  }
}

TEST_F(ManagerTest, EveryManagerStartsFromAnEmptyCacheOfItsOwn) {
  // The path is built from the device id, then tool and instance joined by an underscore, then
  // "remote". Without an instance the folder is the bare tool name, as the inputsconfig_v1 check
  // below shows.
  const QString cache = get_settings_dir() + "/configs/dev1/multipipeline_v1_p1/remote";
  EXPECT_EQ(manager_->local_cache().real_path, cache);
  // Gives the next constructor something to remove; without this file the emptiness check would
  // prove nothing.
  cache_file("etc/ai/limits.ini", "[limits]\n");
  // The constructor itself clears the folder. The first manager is still alive here and shares the
  // path, so its cached file disappears under it.
  const auto again = make(record_, "multipipeline_v1", "p1");
  EXPECT_TRUE(QDir(cache).isEmpty()) << "a second window on the same cache clears it";
  EXPECT_EQ(make(record_, "inputsconfig_v1")->local_cache().real_path,
            get_settings_dir() + "/configs/dev1/inputsconfig_v1/remote");
}

TEST_F(ManagerTest, ACachedFileOpensOnceAsADocumentAndIsAnnounced) {
  cache_file("etc/ai/streams/stream1", "# camera at the gate\n[DEFAULT]\nUri = rtsp://cam/1\n");
  // The spy has to exist before the first open, since the announcement is made during
  // get_configuration().
  QSignalSpy loaded(manager_.get(), &ConfigurationManager::configuration_file_loaded);

  RawConfigParserNotifable* stream = manager_->get_configuration("etc/ai/streams/stream1");
  ASSERT_NE(stream, nullptr);
  // The file spells the key "Uri" and the lookup uses "uri", so key names are matched without
  // regard to case.
  EXPECT_EQ(stream->get("DEFAULT", "uri"), "rtsp://cam/1");
  EXPECT_EQ(stream->this_config_name(), "etc/ai/streams/stream1");
  // The second call must return the same object, not a fresh parse, because callers hold on to the
  // pointer and edit through it.
  EXPECT_EQ(manager_->get_configuration("etc/ai/streams/stream1"), stream) << "from the cache";
  EXPECT_EQ(names_of(loaded), QStringList{"etc/ai/streams/stream1"}) << "announced once";

  // A file the device does not have gives an empty document, announced too.
  RawConfigParserNotifable* analytics =
      manager_->get_configuration(manager_->get_configuration_analytics_fullname());
  ASSERT_NE(analytics, nullptr);
  EXPECT_TRUE(analytics->sections().isEmpty());
  // The extra parentheses keep the macro from splitting the braced list at its comma; the same
  // form recurs below wherever a list has several entries.
  EXPECT_EQ(names_of(loaded),
            (QStringList{"etc/ai/streams/stream1", "etc/ai/deepstream_multi/p1/analytics.ini"}));
}

// A listener of the load announcement that fails (a control that cannot show what it reads)
// must not take the caller down: nothing comes back, the failure is logged, nothing is cached.
TEST_F(ManagerTest, AFailingListenerOfTheLoadGivesNothingAndIsLogged) {
  cache_file("etc/ai/streams/stream1", "[DEFAULT]\nuri = rtsp://cam/1\n");
  cache_file("etc/ai/eventbus/base/alerter/rules/a1.json", "{}");
  // Captured by reference, so the one connection can first throw and later let the load through.
  // It is declared before the listener, whose destruction cuts the connection while the flag still
  // exists.
  bool failing = true;
  QObject listener;
  QObject::connect(manager_.get(), &ConfigurationManager::configuration_file_loaded, &listener,
                   [&](const QString&) {
                     if (failing) throw ConfigError(ConfigError::Kind::Value, "Not a number: x");
                   });
  // The two open calls return different document types; the common base pointer lets one loop
  // check both.
  struct Case {
    const char* what;
    std::function<ConfigDocument*()> open;
  };
  const Case cases[] = {
      {"INI", [&] { return manager_->get_configuration("etc/ai/streams/stream1"); }},
      {"text",
       [&] {
         return manager_->get_text_configuration("etc/ai/eventbus/base/alerter/rules/a1.json");
       }},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so that the message logged for the INI case cannot satisfy the
    // check for the text case.
    corvexa::test::LogCapture log;
    // It starts out null and would stay null if open() threw, so the null check below means
    // something only together with EXPECT_NO_THROW.
    ConfigDocument* opened = nullptr;
    EXPECT_NO_THROW(opened = c.open()) << c.what;
    EXPECT_EQ(opened, nullptr) << c.what;
    EXPECT_TRUE(log.contains("Not a number: x")) << c.what;
    EXPECT_TRUE(manager_->cached_names().isEmpty()) << c.what;
  }
  failing = false;
  // Because the failed load left nothing in the cache, this call reads the file again and
  // announces it again, this time with a listener that accepts it.
  ASSERT_NE(manager_->get_configuration("etc/ai/streams/stream1"), nullptr);
  EXPECT_EQ(manager_->get_configuration("etc/ai/streams/stream1")->get("DEFAULT", "uri"),
            "rtsp://cam/1");
}

TEST_F(ManagerTest, AFileThatIsNotIniGivesNoIniDocumentButStandsInAsText) {
  // A key ahead of any section header is what makes this text invalid as INI while it stays
  // perfectly readable as text.
  cache_file("etc/ai/streams/broken", "uri = before any section\n");
  QSignalSpy loaded(manager_.get(), &ConfigurationManager::configuration_file_loaded);
  // An empty name gets null from all three ways of opening and must leave no entry behind, or a
  // nameless document would turn up in the listings.
  EXPECT_EQ(manager_->get_configuration(""), nullptr);
  EXPECT_EQ(manager_->get_text_configuration(""), nullptr);
  EXPECT_EQ(manager_->get_ini_or_stand_in(""), nullptr);
  EXPECT_TRUE(manager_->cached_names().isEmpty());
  // The caller gets null, yet the name is now cached and was announced once: the failed parse
  // leaves a text document in the place of the INI one.
  EXPECT_EQ(manager_->get_configuration("etc/ai/streams/broken"), nullptr);
  EXPECT_EQ(manager_->cached_names(), QStringList{"etc/ai/streams/broken"});
  EXPECT_EQ(loaded.count(), 1);
  // The same file is readable as text, and is what the expert editor gets.
  TextConfigNotifable* text = manager_->get_text_configuration("etc/ai/streams/broken");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->data(), "uri = before any section\n");
  // The very same object as above, so an edit made through one accessor is visible through the
  // other.
  EXPECT_EQ(manager_->get_ini_or_stand_in("etc/ai/streams/broken"), text);
  EXPECT_EQ(manager_->get_configuration("etc/ai/streams/broken"), nullptr)
      << "open as text, so not as INI";
}

TEST_F(ManagerTest, ChangesOfCachedDocumentsAreRelayedUntilTheyAreReplaced) {
  cache_file("etc/ai/limits.ini", "[limits]\nmax_streams = 4\n");
  QSignalSpy changed(manager_.get(), &ConfigurationManager::configuration_changed);
  QSignalSpy loaded(manager_.get(), &ConfigurationManager::configuration_file_loaded);
  RawConfigParserNotifable* first = manager_->get_configuration("etc/ai/limits.ini");
  ASSERT_NE(first, nullptr);
  // Nothing was cached under this name, so an empty document is opened. It serves as a second
  // entry, which makes the order of the cache observable further down.
  manager_->get_text_configuration("etc/ai/eventbus/base/alerter/rules/a1.json");
  QObject editor;
  // Setting a value is silent; the relay happens on notify_changed(). The count of exactly one
  // after both calls shows it.
  first->set("limits", "max_streams", 6);
  first->notify_changed("limits", &editor);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].toString(), "etc/ai/limits.ini");
  EXPECT_EQ(changed[0][1].toString(), "limits");
  // The object that made the change travels along as the third argument, which lets a listener
  // recognise its own edits.
  EXPECT_EQ(changed[0][2].value<QObject*>(), &editor);

  // The expert editor's text replaces the document in its place in the order.
  RawConfigParserNotifable* second =
      manager_->load_configuration_from_str("etc/ai/limits.ini", "[limits]\nmax_streams=9\n");
  ASSERT_NE(second, first);
  // The replacement counts as freshly loaded, so its change counter starts at zero although its
  // content differs from the file in the cache.
  EXPECT_EQ(second->changes(), 0);
  EXPECT_EQ(manager_->get_configuration("etc/ai/limits.ini"), second);
  EXPECT_EQ(manager_->cached_names(),
            (QStringList{"etc/ai/limits.ini", "etc/ai/eventbus/base/alerter/rules/a1.json"}));
  // The replaced document is still used here, so a replacement must disconnect the old object
  // without deleting it on the spot; callers may hold the pointer.
  first->notify_changed("limits", &editor);
  EXPECT_EQ(changed.count(), 1) << "the replaced document is no longer listened to";
  // A change without an originating object is relayed just the same.
  second->notify_changed("limits", nullptr);
  EXPECT_EQ(changed.count(), 2);

  // Text that is not INI is refused and leaves the cached document alone.
  EXPECT_THROW(manager_->load_configuration_from_str("etc/ai/limits.ini", "no section"),
               ConfigError);
  EXPECT_EQ(manager_->get_configuration("etc/ai/limits.ini"), second);
  EXPECT_EQ(second->get("limits", "max_streams"), "9");

  // Drops the announcements recorded so far, so the counts below start from zero: two from the
  // round over the cache and one from the single name make three.
  loaded.clear();
  manager_->re_notify_on_all_cached_configurations();
  EXPECT_EQ(names_of(loaded),
            (QStringList{"etc/ai/limits.ini", "etc/ai/eventbus/base/alerter/rules/a1.json"}));
  manager_->re_notify_on_cached_configuration("etc/ai/limits.ini");
  EXPECT_EQ(loaded.count(), 3);
}

TEST_F(ManagerTest, TextDocumentsComeFromTheCacheOrFromText) {
  const QString rule = "etc/ai/eventbus/base/alerter/rules/a1.json";
  cache_file(rule, "{\"name\": \"door open\"}");
  TextConfigNotifable* document = manager_->get_text_configuration(rule);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->data(), "{\"name\": \"door open\"}");
  EXPECT_EQ(document->encoding(), "utf8");
  TextConfigNotifable* replaced = manager_->load_text_configuration_from_str(rule, "{}");
  EXPECT_EQ(manager_->get_text_configuration(rule), replaced);
  EXPECT_EQ(replaced->data(), "{}");
  // The lookup takes the bare rule name and finds the .json document in memory, so it sees the
  // replaced text "{}" and not the file on disk.
  EXPECT_EQ(manager_->get_configuration_alert_json("a1"), QJsonValue(QJsonObject{}));
  // Broken JSON is accepted as text without complaint. It shows when the rule is read as JSON, and
  // then as an empty optional instead of an exception.
  manager_->load_text_configuration_from_str(rule, "{not json");
  EXPECT_EQ(manager_->get_configuration_alert_json("a1"), std::nullopt);
}

TEST_F(ManagerTest, LocallyCreatedFilesAreTrackedLoadedAndForgottenByAClear) {
  const QString stream = "etc/ai/streams/stream4";
  const QString background = "etc/ai/streams/stream4_background.png";
  const QString alert = "etc/ai/eventbus/base/alerter/rules/a2.json";
  cache_file(stream, "[DEFAULT]\nuri=file:///v.mp4\n");
  // The hex escape ends at "P", which is no hex digit, so this is one byte 0x89 followed by three
  // letters.
  cache_file(background, "\x89PNG");
  cache_file(alert, "{}");
  QSignalSpy loaded(manager_.get(), &ConfigurationManager::configuration_file_loaded);
  manager_->local_file_created(stream);
  // The second argument marks a picture, which is tracked but not opened; the third, used for the
  // alert below, asks for a text document. With neither, the file is opened as INI.
  manager_->local_file_created(background, true);
  manager_->local_file_created(alert, false, true);
  EXPECT_EQ(manager_->local_files_created(), (QSet<QString>{stream, background, alert}));
  EXPECT_EQ(names_of(loaded), (QStringList{stream, alert})) << "pictures are not documents";
  ASSERT_NE(manager_->get_configuration(stream), nullptr);
  EXPECT_EQ(manager_->get_configuration(stream)->get("DEFAULT", "uri"), "file:///v.mp4");
  ASSERT_NE(manager_->get_text_configuration(alert), nullptr);

  // A file that was opened but not reported as created. Clearing must drop its document while
  // leaving the file, in contrast to the three local ones.
  cache_file("etc/ai/limits.ini", "[limits]\n");
  manager_->get_configuration("etc/ai/limits.ini");
  manager_->clear_cached_configs();
  EXPECT_TRUE(manager_->local_files_created().isEmpty());
  EXPECT_TRUE(manager_->cached_names().isEmpty());
  for (const QString& name : {stream, background, alert})
    EXPECT_FALSE(QFileInfo::exists(manager_->local_cache().absolute(name))) << name.toStdString();
  EXPECT_TRUE(QFileInfo::exists(manager_->local_cache().absolute("etc/ai/limits.ini")))
      << "downloaded files stay";
}

TEST_F(ManagerTest, ALocalDeletionRemovesTheFileAndTheDocumentAndIsRemembered) {
  const QString alert = "etc/ai/eventbus/base/alerter/rules/a1";
  cache_file(alert, "[a1]\nenabled=1\n");
  ASSERT_NE(manager_->get_configuration(alert), nullptr);
  QSignalSpy deleted(manager_.get(), &ConfigurationManager::configuration_file_deleted);
  manager_->local_file_deleted(alert);
  // Neither on disk nor opened here, yet it is remembered and announced like the other: the device
  // may have a file that this cache lacks.
  manager_->local_file_deleted("etc/ai/eventbus/base/alerter/rules/never-cached");
  EXPECT_FALSE(QFileInfo::exists(manager_->local_cache().absolute(alert)));
  EXPECT_FALSE(manager_->cached_names().contains(alert));
  EXPECT_EQ(manager_->local_deleted_files(),
            (QSet<QString>{alert, "etc/ai/eventbus/base/alerter/rules/never-cached"}));
  EXPECT_EQ(names_of(deleted),
            (QStringList{alert, "etc/ai/eventbus/base/alerter/rules/never-cached"}));
}

TEST_F(ManagerTest, AnUploadSendsPicturesAsTheyAreAndDocumentsRewritten) {
  // The explicit length carries the array past the zero byte in the middle, where a plain C string
  // would end.
  const QByteArray jpeg("\xff\xd8\xff\xe0 picture \x00 bytes", 21);
  cache_file("etc/ai/streams/stream1_background.jpg", jpeg);
  // The comment, the capital letter and the doubled blanks are there to be lost: the upload is
  // written from the parsed document, not copied from the file.
  cache_file("etc/ai/streams/stream1", "; kept only on the device\n[DEFAULT]\nUri  =  rtsp://a\n");
  // Without a section header this would not parse as INI, so it shows that a template goes up as
  // plain text, with no newline added.
  cache_file("etc/ai/eventbus/base/alerter/rules/a1.beg", "Alert @!name!@ = on");
  RawConfigParserNotifable* stream = manager_->get_configuration("etc/ai/streams/stream1");
  ASSERT_NE(stream, nullptr);
  stream->set("DEFAULT", "fps", 25);
  const api::FilesToUpload files = manager_->assemble_upload_files(
      {"etc/ai/streams/stream1", "etc/ai/streams/stream1_background.jpg",
       "etc/ai/eventbus/base/alerter/rules/a1.beg", "etc/ai/deepstream_multi/p1/analytics.ini"});
  ASSERT_EQ(files.size(), 4);
  // What the rewrite does in one string: comment gone, key in lower case, no blanks around "=",
  // the edited fps after the existing key and a blank line closing the section.
  EXPECT_EQ(files[0].second, "[DEFAULT]\nuri=rtsp://a\nfps=25\n\n");
  EXPECT_EQ(files[1].second, jpeg);
  EXPECT_EQ(files[2].second, "Alert @!name!@ = on");
  EXPECT_EQ(files[3].first, "etc/ai/deepstream_multi/p1/analytics.ini");
  EXPECT_EQ(files[3].second, "") << "an empty document for a file the device lacks";

  // A missing picture stops the assembly, whereas the missing analytics.ini above went up empty:
  // there is no empty picture to stand in for it.
  EXPECT_THROW(manager_->assemble_upload_files({"etc/ai/streams/stream9_background.png"}),
               UploadAssemblyError);
  EXPECT_THROW(manager_->conf_batch_upload({"etc/ai/streams/stream1"}, {}), UploadAssemblyError)
      << "no operator operations to send with";
}

// The names are opened in a mixed order and none exists on disk, so each becomes an empty cached
// document. The p10 folder checks that matching p1 ends at the slash, and stream2 ahead of stream1
// shows that the lists are not sorted.
TEST_F(ManagerTest, UploadListsFollowTheCacheOrderWithinTheirFolders) {
  for (const char* name : {"etc/ai/streams/stream2", "etc/ai/deepstream_multi/p1/pipeline.ini",
                           "etc/ai/deepstream_multi/p10/pipeline.ini", "etc/ai/streams/stream1",
                           "etc/ai/deepstream_multi/p1/detectors/own.ini", "etc/ai/limits.ini"})
    manager_->get_configuration(name);
  EXPECT_EQ(manager_->get_configuration_pipeline_upload_filenames(),
            (QStringList{"etc/ai/deepstream_multi/p1/pipeline.ini",
                         "etc/ai/deepstream_multi/p1/detectors/own.ini"}));
  EXPECT_EQ(manager_->get_configuration_streams_upload_filenames(),
            (QStringList{"etc/ai/streams/stream2", "etc/ai/streams/stream1"}));
}

TEST_F(ManagerTest, NamesOfTheTreeFollowTheWindowsPipeline) {
  EXPECT_EQ(manager_->get_configuration_pipeline_id(), "p1");
  EXPECT_EQ(manager_->get_configuration_pipeline_folder(), "etc/ai/deepstream_multi/p1");
  EXPECT_EQ(manager_->get_configuration_pipeline_fullname(),
            "etc/ai/deepstream_multi/p1/pipeline.ini");
  // The variants that take a pipeline use their argument and not the window's own p1.
  EXPECT_EQ(manager_->get_configuration_pipeline_fullname_for_pipeline("p2"),
            "etc/ai/deepstream_multi/p2/pipeline.ini");
  EXPECT_EQ(manager_->get_configuration_analytics_fullname_for_pipeline("p2"),
            "etc/ai/deepstream_multi/p2/analytics.ini");
  // This is a pattern, not a file name; it is meant for a download request and cannot be opened as
  // a document.
  EXPECT_EQ(manager_->get_network_settings_files(), "etc/ai/backend/network.*");
  EXPECT_EQ(manager_->get_configuration_alert_fullname("a1"),
            "etc/ai/eventbus/base/alerter/rules/a1");

  const QString cache = manager_->local_cache().real_path;
  const auto stream = manager_->get_configuration_stream_local_proposed_filename("stream5");
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->relative, "etc/ai/streams/stream5");
  EXPECT_EQ(stream->absolute, cache + "/etc/ai/streams/stream5");
  // Asking for a proposed name creates the folder as a side effect, so a caller can write to the
  // absolute path straight away.
  EXPECT_TRUE(QFileInfo(cache + "/etc/ai/streams").isDir());
  const auto background = manager_->stream_background_local_proposed_filename("stream5");
  ASSERT_TRUE(background);
  EXPECT_EQ(background->relative, "etc/ai/streams/stream5_background.jpg");
  EXPECT_EQ(background->absolute, cache + "/etc/ai/streams/stream5_background.jpg");
  const auto alert = manager_->get_configuration_alert_proposed_filename();
  ASSERT_TRUE(alert);
  // For an alert the two parts differ from those of a stream: relative is just the suggested name
  // and absolute is the folder, so they cannot be used interchangeably.
  EXPECT_EQ(alert->relative, "alert-2024_03_07-14_05_09");
  EXPECT_EQ(alert->absolute, cache + "/etc/ai/eventbus/base/alerter/rules");
  EXPECT_TRUE(QFileInfo(alert->absolute).isDir());
  EXPECT_TRUE(journal_.lines.isEmpty());
}

TEST_F(ManagerTest, AProposedNameWhoseFolderCannotBeMadeIsJournaledAndEmpty) {
  // A file where the streams folder should be.
  cache_file("etc/ai/streams", "not a folder");
  EXPECT_EQ(manager_->get_configuration_stream_local_proposed_filename("stream5"), std::nullopt);
  EXPECT_EQ(manager_->stream_background_local_proposed_filename("stream5"), std::nullopt);
  // One journal line per failed call. The size is asserted fatally because the next line indexes
  // into the list.
  ASSERT_EQ(journal_.lines.size(), 2);
  EXPECT_TRUE(journal_.lines[0].startsWith("Error ")) << journal_.lines[0].toStdString();
}

TEST_F(ManagerTest, AlertTemplatesAndStreamBackgroundsAreFoundInTheCache) {
  const QString rules = "etc/ai/eventbus/base/alerter/rules/";
  // One template exists just as a file and the next just as a document in memory, so both places
  // have to be searched.
  cache_file(rules + "a1.beg", "begin");
  manager_->load_text_configuration_from_str(rules + "a1.end", "end");
  EXPECT_EQ(manager_->get_configuration_alert_template_name("a1", "beg"), rules + "a1.beg");
  EXPECT_EQ(manager_->get_configuration_alert_template_name("a1", "end"), rules + "a1.end");
  // There is neither a file nor a document for "con" here, and the answer is the rule's own name
  // without a suffix, not an empty result.
  EXPECT_EQ(manager_->get_configuration_alert_template_name("a1", "con"), rules + "a1");

  const QString streams = manager_->local_cache().absolute("etc/ai/streams/");
  cache_file("etc/ai/streams/stream1_background.png", "png");
  cache_file("etc/ai/streams/stream2_background.png", "png");
  cache_file("etc/ai/streams/stream2_background.jpg", "jpg");
  // The lookup is static and takes the manager as a pointer, so it can answer a null manager with
  // an empty optional, as checked at the end.
  const auto name = [&](const QString& stream) {
    return ConfigurationManager::get_configuration_stream_background_name(manager_.get(), stream);
  };
  EXPECT_EQ(name("stream1"), streams + "stream1_background.png");
  EXPECT_EQ(name("stream2"), streams + "stream2_background.jpg") << "JPEG first";
  EXPECT_EQ(name("stream3"), std::nullopt);
  EXPECT_EQ(ConfigurationManager::get_configuration_stream_background_name(nullptr, "stream1"),
            std::nullopt);
}

TEST_F(ManagerTest, CachedFilesAreReadAsTextOrNamedForBinaryUse) {
  cache_file("opt/ai/models/yolo/labels.txt", "person\ncar\n");
  EXPECT_EQ(manager_->get_text_file("opt/ai/models/yolo/labels.txt"), "person\ncar\n");
  // A missing file gives an empty optional, which a caller can tell apart from a file that is
  // empty.
  EXPECT_EQ(manager_->get_text_file("opt/ai/models/none.txt"), std::nullopt);
  // The path is put together without looking at the disk; this picture was not cached, so the
  // caller must check that it exists.
  EXPECT_EQ(manager_->get_binary_absolute_filename("etc/ai/streams/s1_background.jpg"),
            manager_->local_cache().real_path + "/etc/ai/streams/s1_background.jpg");
}

TEST_F(ManagerTest, WithoutDeviceOperationsTheCallbacksGetEmptyResultsAtOnce) {
  // No event loop runs before the final comparison, so a callback that was deferred instead of
  // called within the request would be missing from the list.
  QStringList got;
  const auto user_result = [&](const api::UserResult& result) {
    got << QStringLiteral("user %1 %2").arg(result.user, result.status.value_or("none"));
  };
  manager_->admin_users_delete(user_result, "night.shift", "operator");
  manager_->admin_users_enable(user_result, "aiusr", "operator", false);
  manager_->admin_users_add(user_result, "new.one", "viewer", "ssh-rsa AAA", true);
  manager_->admin_users_change_key(user_result, "aiops", "admin", "ssh-rsa BBB");
  manager_->admin_reload_all_users([&](const api::UsersAll& all) {
    got << QStringLiteral("users %1%2%3")
               .arg(all.admins.has_value())
               .arg(all.operators.has_value())
               .arg(all.viewers.has_value());
  });
  // The inner lambda copies "what" because that parameter is gone once the outer call returns,
  // while "got" outlives all the callbacks and is taken by reference.
  const auto object = [&](const char* what) {
    return [&got, what](const QJsonObject& value) {
      got << QStringLiteral("%1 %2").arg(what).arg(value.size());
    };
  };
  manager_->get_onvif_discovery(object("onvif"));
  manager_->get_camera_streams(object("camera"), "10.0.0.9", "admin", "a&b");
  const auto optional = [&](const char* what) {
    // Generic so that one helper serves callbacks with different optional types; it needs nothing
    // but has_value().
    return [&got, what](const auto& value) {
      got << QStringLiteral("%1 %2").arg(what).arg(value.has_value());
    };
  };
  manager_->admin_network_conf_get(optional("conf"));
  manager_->admin_network_ufw_get(optional("ufw"));
  manager_->admin_network_conf_apply(optional("apply"));
  manager_->admin_network_ufw_enable([&](const api::StatusItems& value) {
    got << QStringLiteral("enable %1%2").arg(value.status.has_value()).arg(value.items.has_value());
  });
  // Eleven entries in call order. A 0 stands for an empty object or an optional without a value,
  // so "users 000" means that none of the three lists was delivered.
  EXPECT_EQ(got, (QStringList{"user night.shift none", "user aiusr none", "user new.one none",
                              "user aiops none", "users 000", "onvif 0", "camera 0", "conf 0",
                              "ufw 0", "apply 0", "enable 00"}));
}

TEST_F(ManagerTest, OnlyNonEmptyTextsReachTheJournal) {
  manager_->add_status_message("");
  manager_->add_status_message("OK saved etc/ai/streams/s1_background.jpg");
  EXPECT_EQ(journal_.lines, QStringList{"OK saved etc/ai/streams/s1_background.jpg"});
  // Built with a null journal, so its message has nowhere to go. The unchanged size below shows
  // that it did not reach the other manager's journal either.
  ConfigurationManager silent(record_, nullptr, "sysconfig_v1", nullptr);
  silent.add_status_message("nobody listens");  // no view: nothing to crash on
  EXPECT_EQ(journal_.lines.size(), 1);
}

}  // namespace
}  // namespace corvexa::config
