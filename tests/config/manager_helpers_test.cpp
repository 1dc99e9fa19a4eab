// The configuration manager's building blocks: the local cache folder, journal
// lines, names of the configuration tree, listings of a cache and the pieces of
// an upload and its report.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "config/cache_listings.h"
#include "config/config_paths.h"
#include "config/local_config_dir.h"
#include "config/status_messages_view.h"
#include "config/upload_assembly.h"
#include "config/upload_report.h"
#include "core/settings.h"
#include "support/temp_home.h"
#include "unremovable_file.h"

namespace corvexa::config {
namespace {

using corvexa::test::write_file;

// The cache path is built as settings folder, "configs", device, tool and "remote". An instance
// name is joined to the tool with an underscore, so two pipelines of one device keep separate
// caches: "multipipeline_v1" with "entrance" gives "multipipeline_v1_entrance".
TEST(LocalConfigDir, LivesUnderTheSettingsFolderPerDeviceToolAndInstance) {
  const QString configs = get_settings_dir() + "/configs";
  const LocalConfigDir plain("dev-7", "inputsconfig_v1");
  const LocalConfigDir pipeline("dev-7", "multipipeline_v1", "entrance");
  EXPECT_EQ(plain.real_path, configs + "/dev-7/inputsconfig_v1/remote");
  EXPECT_EQ(pipeline.real_path, configs + "/dev-7/multipipeline_v1_entrance/remote");
  EXPECT_EQ(plain.device_id, "dev-7");
  EXPECT_EQ(pipeline.config_tool_name, "multipipeline_v1");
  EXPECT_TRUE(QFileInfo(plain.real_path).isDir()) << "created with its parents";
  EXPECT_TRUE(QFileInfo(pipeline.real_path).isDir());
  // absolute() puts exactly one slash between the cache folder and the name, whether or not the
  // name starts with one, and turns backslashes into slashes.
  EXPECT_EQ(plain.absolute("/etc/ai/streams/stream1"), plain.real_path + "/etc/ai/streams/stream1");
  EXPECT_EQ(plain.absolute("etc\\ai\\limits.ini"), plain.real_path + "/etc/ai/limits.ini");
}

TEST(LocalConfigDir, ClearEmptiesTheFolderAndKeepsItsPath) {
  LocalConfigDir cache("dev1", "eventbus_v1");
  ASSERT_TRUE(write_file(cache.absolute("etc/ai/eventbus/base/alerter/rules/a1"), "[a]\n"));
  ASSERT_TRUE(cache.clear());
  EXPECT_TRUE(QFileInfo(cache.real_path).isDir());
  EXPECT_TRUE(QDir(cache.real_path).isEmpty());
  EXPECT_TRUE(cache.real_path.endsWith("/eventbus_v1/remote"));
}

TEST(LocalConfigDir, AFolderThatCannotBeRemovedIsReplacedByAStampedSibling) {
  // The last argument replaces the clock, which makes the suffix of the new folder predictable.
  // The empty third argument means no instance, so the tool folder gets no suffix of its own.
  LocalConfigDir cache("dev1", "sysconfig_v1", QString(), [] { return qint64(1709820309); });
  const QString old_path = cache.real_path;
  test::UnremovableFile held(cache.absolute("etc/ai/backend/network.ini"));
  // If the file could be removed after all, clear() would take its ordinary way and the checks
  // below would fail for a reason unrelated to the code under test.
  ASSERT_TRUE(held.pinned()) << "cannot make a file that resists removal here";

  ASSERT_TRUE(cache.clear());
  // The stamp is added to the last path element, so ".../remote" becomes ".../remote_1709820309"
  // beside the old folder. clear() still reports success, because the caller ends up with an empty
  // folder to work in.
  EXPECT_EQ(cache.real_path, old_path + "_1709820309");
  EXPECT_TRUE(QDir(cache.real_path).isEmpty());
  EXPECT_TRUE(QFileInfo::exists(old_path + "/etc/ai/backend/network.ini")) << "left alone";
  // absolute() follows the changed real_path. A path obtained before clear() still points into the
  // old folder, so callers have to ask again afterwards.
  EXPECT_EQ(cache.absolute("etc/ai/x"), old_path + "_1709820309/etc/ai/x");
  // Later clears go on in the new folder.
  ASSERT_TRUE(write_file(cache.absolute("etc/ai/x"), "x"));
  // The new folder can be emptied in place, so this clear adds no second stamp. A stamp is a
  // fallback for a failed removal, not a part of each clear.
  ASSERT_TRUE(cache.clear());
  EXPECT_EQ(cache.real_path, old_path + "_1709820309");
  EXPECT_TRUE(QDir(cache.real_path).isEmpty());
}

// Seconds are cut off, not rounded: 14:05:59 is written as 14:05. Day, month and hour keep their
// leading zeros, and the year is left out.
TEST(Journal, LinesCarryDayMonthHourMinuteInLocalTime) {
  const QDateTime when(QDate(2024, 3, 7), QTime(14, 5, 59));
  EXPECT_EQ(journal_line("OK downloaded etc/ai/limits.ini", when),
            "07.03 14:05 - OK downloaded etc/ai/limits.ini");
  EXPECT_EQ(journal_line("x", QDateTime(QDate(2024, 12, 31), QTime(0, 0))), "31.12 00:00 - x");
}

TEST(ConfigPaths, NameTheDeviceConfigurationTree) {
  // The names are relative, without a leading slash, so they can be joined to a cache root.
  // notif_folder() and network_settings() end in a slash while the other folder names do not,
  // which matters to code that appends a file name. eventbus_fullname() and notif_channels() name
  // the same file.
  const std::pair<QString, QString> cases[] = {
      {paths::root_folder(), "etc/ai"},
      {paths::limits_fullname(), "etc/ai/limits.ini"},
      {paths::pipeline_folder("p1"), "etc/ai/deepstream_multi/p1"},
      {paths::pipeline_fullname("p1"), "etc/ai/deepstream_multi/p1/pipeline.ini"},
      {paths::analytics_fullname("p2"), "etc/ai/deepstream_multi/p2/analytics.ini"},
      {paths::streams_folder(), "etc/ai/streams"},
      {paths::stream_fullname("stream4"), "etc/ai/streams/stream4"},
      {paths::stream_background_jpg("s1"), "etc/ai/streams/s1_background.jpg"},
      {paths::stream_background_png("s1"), "etc/ai/streams/s1_background.png"},
      {paths::models_folder(), "etc/ai/models"},
      {paths::eventbus_folder(), "etc/ai/eventbus/base"},
      {paths::eventbus_fullname(), "etc/ai/eventbus/base/notifier_channels.ini"},
      {paths::notif_channels(), "etc/ai/eventbus/base/notifier_channels.ini"},
      {paths::notif_failed(), "etc/ai/eventbus/base/notifier_failed.ini"},
      {paths::notif_folder(), "etc/ai/eventbus/base/"},
      {paths::alert_folder(), "etc/ai/eventbus/base/alerter/rules"},
      {paths::alert_fullname("a1"), "etc/ai/eventbus/base/alerter/rules/a1"},
      {paths::network_settings(), "etc/ai/backend/"},
      {paths::network_settings_files(), "etc/ai/backend/network.*"},
      {paths::network_fullname(), "etc/ai/backend/network.ini"},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

// A bare prefix comparison would place "deepstream_multi/p10/pipeline.ini" inside
// "deepstream_multi/p1". The match has to end at a slash, and the folder may be passed with or
// without its own trailing slash.
TEST(ConfigPaths, InsideAFolderMeansBelowItNotJustSharingItsPrefix) {
  const QString folder = paths::pipeline_folder("p1");
  EXPECT_TRUE(paths::is_inside(folder + "/pipeline.ini", folder));
  EXPECT_TRUE(paths::is_inside(folder + "/detectors/yolo.ini", folder));
  EXPECT_FALSE(paths::is_inside("etc/ai/deepstream_multi/p10/pipeline.ini", folder));
  EXPECT_TRUE(paths::is_inside("etc/ai/streams/stream1", "etc/ai/streams/"));
  EXPECT_FALSE(paths::is_inside("etc/ai/streams_old/stream1", "etc/ai/streams"));
}

class CacheListings : public ::testing::Test {
protected:
  // Besides the entries to be found, the tree holds ones each listing must skip: names with a dot
  // among streams and pipelines, a plain folder among the streams, a text file among the models
  // and a subfolder among the rules.
  void SetUp() override {
    for (const char* file :
         {"etc/ai/streams/stream1", "etc/ai/streams/stream2",
          "etc/ai/streams/stream1_background.jpg", "etc/ai/streams/notes.txt",
          "etc/ai/deepstream_multi/entrance/pipeline.ini",
          "etc/ai/deepstream_multi/parking/pipeline.ini", "etc/ai/deepstream_multi/old.bak/x",
          "etc/ai/deepstream_multi/entrance/detectors/own.ini",
          "etc/ai/deepstream_multi/entrance/detectors/labels.txt",
          "etc/ai/models/detectors/yolo.ini", "etc/ai/models/detectors/ssd.ini",
          "etc/ai/models/classifiers/color.ini", "etc/ai/eventbus/base/alerter/rules/a1",
          "etc/ai/eventbus/base/alerter/rules/a1.beg", "etc/ai/eventbus/base/alerter/rules/sub/x"})
      ASSERT_TRUE(write_file(root_ + "/" + file, "x"));
    ASSERT_TRUE(QDir().mkpath(root_ + "/etc/ai/streams/folder"));
  }
  // The listings promise no order to these tests, so results with several entries are sorted
  // before comparing. Those compared directly have one entry at most.
  static QStringList sorted(QStringList list) {
    list.sort();
    return list;
  }
  const QString root_ = QDir::tempPath() + "/listing-root";
};

TEST_F(CacheListings, StreamsAndPipelinesAreTheEntriesWithoutADot) {
  // Having no dot is not enough for a stream, which must also be a file: the entry "folder" is
  // left out. For pipelines the entries are folders, and "old.bak" drops out because of its dot.
  EXPECT_EQ(sorted(listings::stream_ids(root_)), (QStringList{"stream1", "stream2"}));
  EXPECT_EQ(sorted(listings::pipeline_ids(root_)), (QStringList{"entrance", "parking"}));
  const QString empty = QDir::tempPath() + "/empty-root";
  EXPECT_TRUE(listings::stream_ids(empty).isEmpty());
  // The two listings treat a missing folder differently: no streams is an ordinary empty result,
  // while a missing pipelines folder throws. Callers of pipeline_ids() have to be ready for that.
  EXPECT_THROW(listings::pipeline_ids(empty), std::runtime_error);
}

// The last argument picks the source: true lists the pipeline's own folder, false the common one
// under etc/ai/models. The at sign keeps the two apart once the names are stored, so
// "@detectors/yolo.ini" is common and "detectors/own.ini" belongs to the pipeline. A kind of model
// without a folder gives an empty list.
TEST_F(CacheListings, ModelsOfThePipelineOrCommonOnesMarkedWithAnAt) {
  EXPECT_EQ(sorted(listings::model_names(root_, "entrance", "detectors", false)),
            (QStringList{"@detectors/ssd.ini", "@detectors/yolo.ini"}));
  EXPECT_EQ(listings::model_names(root_, "entrance", "detectors", true),
            QStringList{"detectors/own.ini"});
  EXPECT_EQ(listings::model_names(root_, "entrance", "classifiers", false),
            QStringList{"@classifiers/color.ini"});
  EXPECT_TRUE(listings::model_names(root_, "parking", "classifiers", true).isEmpty());
}

TEST_F(CacheListings, AlertsAreTheFilesOfTheRulesFolderWhichIsCreatedWhenMissing) {
  // Unlike stream names, alert names may contain a dot, so "a1.beg" is listed next to "a1".
  EXPECT_EQ(sorted(listings::alert_names(root_)), (QStringList{"a1", "a1.beg"}));
  const QString fresh = QDir::tempPath() + "/fresh-root";
  EXPECT_TRUE(listings::alert_names(fresh).isEmpty());
  // The listing has a side effect: asking for the alerts of a fresh cache leaves the rules folder
  // in place.
  EXPECT_TRUE(QFileInfo(fresh + "/etc/ai/eventbus/base/alerter/rules").isDir());
}

// The extension is taken from the last path element and put in lower case, so "PNG" is sent as a
// picture and "End" as text. Dots in folder names do not count: "p.jpg/pipeline" has no extension.
// A missing or unlisted extension, such as "txt", falls back to INI.
TEST(UploadAssembly, TheExtensionChoosesHowAFileIsSent) {
  struct Case {
    const char* name;
    const char* extension;
    UploadForm form;
  };
  const Case cases[] = {
      {"etc/ai/streams/stream1_background.jpg", "jpg", UploadForm::BINARY},
      {"etc/ai/streams/stream1_background.PNG", "png", UploadForm::BINARY},
      {"etc/ai/eventbus/base/alerter/rules/a1.json", "json", UploadForm::TEXT},
      {"etc/ai/eventbus/base/alerter/rules/a1.beg", "beg", UploadForm::TEXT},
      {"etc/ai/eventbus/base/alerter/rules/a1.con", "con", UploadForm::TEXT},
      {"etc/ai/eventbus/base/alerter/rules/a1.End", "end", UploadForm::TEXT},
      {"etc/ai/streams/stream1", "", UploadForm::INI},
      {"etc/ai/deepstream_multi/p.1/pipeline.ini", "ini", UploadForm::INI},
      {"etc/ai/deepstream_multi/p.jpg/pipeline", "", UploadForm::INI},
      {"etc/ai/models/labels.txt", "txt", UploadForm::INI},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(upload_extension(c.name), c.extension) << c.name;
    EXPECT_EQ(upload_form_of(c.name), c.form) << c.name;
  }
}

TEST(UploadAssembly, KeepsTheOrderAndStopsAtTheFirstFailure) {
  QStringList asked;
  // The name is noted before the possible throw, so asked also shows the file that failed. The
  // returned bytes start with the number of the form, which lets the checks see which form was
  // passed along: 0 for the picture, 1 for JSON and 2 for the name without an extension.
  const auto content = [&](const QString& name, UploadForm form) -> QByteArray {
    asked << name;
    if (name.endsWith("missing.png")) throw std::runtime_error("no such picture");
    return QByteArray::number(int(form)) + ":" + name.toUtf8();
  };
  const api::FilesToUpload files =
      assemble_upload({"etc/ai/b", "etc/ai/a.json", "etc/ai/c.jpg"}, content);
  ASSERT_EQ(files.size(), 3);
  EXPECT_EQ(files[0], (QPair<QString, QByteArray>{"etc/ai/b", "2:etc/ai/b"}));
  EXPECT_EQ(files[1], (QPair<QString, QByteArray>{"etc/ai/a.json", "1:etc/ai/a.json"}));
  EXPECT_EQ(files[2], (QPair<QString, QByteArray>{"etc/ai/c.jpg", "0:etc/ai/c.jpg"}));
  // Drops the names from the successful run, so that the last check sees the second call alone.
  asked.clear();
  EXPECT_THROW(assemble_upload({"etc/ai/x", "etc/ai/missing.png", "etc/ai/y"}, content),
               std::runtime_error);
  // The exception reaches the caller unchanged and "etc/ai/y" is not asked for, so a failed read
  // yields no partial list to upload.
  EXPECT_EQ(asked, (QStringList{"etc/ai/x", "etc/ai/missing.png"}));
}

TEST(UploadReport, SaysWhichFilesWentWhichWereRefusedAndWhichWereNeverSent) {
  // all_succeeded keeps its default here, and the report reads that as a failure. stream3 has no
  // status because the batch ended at stream2, and a requested file without a status is reported
  // as not sent.
  api::BatchUploadResult refused;
  refused.upload_statuses = {{"etc/ai/streams/stream1", 200}, {"etc/ai/streams/stream2", 500}};
  EXPECT_EQ(
      batch_upload_report(
          {"etc/ai/streams/stream1", "etc/ai/streams/stream2", "etc/ai/streams/stream3"}, refused),
      (QStringList{"ERROR device reconfiguration", "200 etc/ai/streams/stream1",
                   "500 etc/ai/streams/stream2", "not sent etc/ai/streams/stream3"}));

  api::BatchUploadWithDeleteResult done;
  done.all_succeeded = true;
  done.upload_statuses = {{"etc/ai/r/a2", 200}};
  // Deletions are reported before uploads and in name order, a0 before a1 although entered the
  // other way round. The 404 does not change the headline, which follows all_succeeded and not the
  // single statuses.
  done.delete_statuses = {{"etc/ai/r/a1", 404}, {"etc/ai/r/a0", 200}};
  EXPECT_EQ(batch_upload_with_delete_report({"etc/ai/r/a2"}, done),
            (QStringList{"OK device reconfiguration", "delete status(200) etc/ai/r/a0",
                         "delete status(404) etc/ai/r/a1", "upload status(200) etc/ai/r/a2"}));
}

// Both conditions must hold: p2 has an id but was refused, p3 was accepted without an id, and p4
// has neither. This leaves p1 as the one output that can be asked for.
TEST(UploadReport, OutputsAreFetchedOnlyForAcceptedActionsWithAnId) {
  const QMap<QString, api::ServiceActionResult> results{
      {"ai-deepstream@p1", {"OK", "req-1"}},
      {"ai-deepstream@p2", {"ERROR", "req-2"}},
      {"ai-deepstream@p3", {"OK", std::nullopt}},
      {"ai-deepstream@p4", {std::nullopt, std::nullopt}},
  };
  EXPECT_EQ(accepted_service_outputs(results),
            (QList<QPair<QString, QString>>{{"ai-deepstream@p1", "req-1"}}));
}

// Plain strings and numbers are written as JSON values too, so a string keeps its quotes. An
// absent output becomes "null", and no text ends in a newline.
TEST(UploadReport, OutputTextIsJsonIndentedByFourSpaces) {
  EXPECT_EQ(service_output_text(QJsonValue(QJsonObject{{"out", QJsonArray{"active"}}})),
            "{\n    \"out\": [\n        \"active\"\n    ]\n}");
  EXPECT_EQ(service_output_text(QJsonValue("Timeout reading requested action output")),
            "\"Timeout reading requested action output\"");
  EXPECT_EQ(service_output_text(std::nullopt), "null");
  EXPECT_EQ(service_output_text(QJsonValue(3)), "3");
}

}  // namespace
}  // namespace corvexa::config
