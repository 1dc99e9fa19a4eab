// The configuration manager against a simulated device reached the way the
// console reaches it: through the ssh tunnel of the connection manager, with
// the communicators looking the tunnel up. Downloads of folders and patterns,
// uploads of new, edited and binary files, a refused file stopping a batch,
// deletions, the cache-folder fallback, files that break the dialect or are
// not UTF-8, and the showcase window filled from the device.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "api/api_async_comunicator.h"
#include "api/api_oper_async_comunicator.h"
#include "api/connection_lookup.h"
#include "config/checkbox_active.h"
#include "config/combobox_active.h"
#include "config/config_text_editor.h"
#include "config/configuration_manager.h"
#include "config/expert_viewer_widget.h"
#include "config/line_edit_active.h"
#include "config/logfile_viewer_widget.h"
#include "config/slider_active.h"
#include "conn/secured_connection_manager.h"
#include "core/settings.h"
#include "journal_recorder.h"
#include "showcase_config_window.h"
#include "support/device_testbed.h"
#include "support/temp_home.h"
#include "support/testbed_connections.h"
#include "unremovable_file.h"

namespace corvexa::config {
namespace {

using namespace std::chrono_literals;
using corvexa::test::read_file;
using corvexa::test::write_file;

conn::SecuredConnectionOptions testbed_options() {
  auto options = corvexa::test::testbed_connection_options(24100);
  options.timing.maintenance_period = 500ms;
  return options;
}

// Sets up one simulated device with a real tunnel to it and both communicators for each test.
// Managers made in a test borrow oper_ and journal_, so they have to be locals that end before
// TearDown.
class ManagerTestbedTest : public ::testing::Test {
protected:
  void SetUp() override {
    bed_ = std::make_unique<corvexa::test::DeviceTestbed>(1, get_settings_dir());
    ASSERT_TRUE(bed_->ok()) << bed_->error().toStdString();
    // A value() lookup past the end gives an empty record instead of crashing, and the id check
    // below then reports it. The list counts from 0, while the testbed numbers its devices from 1.
    record_ = bed_->registered_devices().value(0);
    ASSERT_FALSE(record_.value("id").toString().isEmpty());
    // The simulator keeps the device's files beside its logs.
    root_ = QDir(bed_->device(1).logs_dir + "/../root").absolutePath();
    // Checks the guessed folder layout once, so that a change in the simulator fails here and not
    // as puzzling differences in the tests.
    ASSERT_TRUE(QFileInfo(root_ + "/etc/ai/streams/stream1").isFile()) << root_.toStdString();
    cman_ = std::make_unique<conn::SecuredConnectionManager>(testbed_options());
    ASSERT_EQ(cman_->_connect(record_), conn::AttemptResult::CONNECTED)
        << cman_->get_connection(record_.value("id").toString())->dump_str().toStdString();
    api::ComunicatorHooks hooks;
    // The communicators find their tunnel through this lookup into *cman_, so the connection
    // manager has to outlive them.
    hooks.get_connection = api::lookup_in(*cman_);
    oper_ = std::make_unique<api::ApiOperAsyncComunicator>(hooks);
    guest_ = std::make_unique<api::ApiAsyncComunicator>(hooks);
  }
  // Takes things down in the reverse order of use: communicators, tunnels, then the device. It
  // also runs when SetUp stopped at a failed assertion, hence the check for a null cman_.
  void TearDown() override {
    oper_.reset();
    guest_.reset();
    if (cman_) cman_->close_all(false);
    cman_.reset();
    bed_.reset();
  }

  std::unique_ptr<ConfigurationManager> make(const QString& tool, const QString& instance = {},
                                             ConfigurationManager::Clocks clocks = {}) {
    // Works on a copy, so the pipeline set for one manager does not leak into record_, which other
    // managers and the showcase window use.
    QJsonObject record = record_;
    if (!instance.isEmpty()) record["pipeline"] = instance;
    return std::make_unique<ConfigurationManager>(record, oper_.get(), tool, &journal_, nullptr,
                                                  instance, nullptr, clocks);
  }
  // Returns false if no reload is announced within 30 seconds. It does not tell whether single
  // files failed; tests read that from the journal or the cache.
  static bool download(ConfigurationManager& manager, const QStringList& paths,
                       const QStringList& files = {}) {
    // The spy is connected before the request starts. Since wait() looks for an emission during
    // its own event loop, this relies on the reload finishing from that loop.
    QSignalSpy reloaded(&manager, &ConfigurationManager::local_cache_reloaded);
    manager.reload_local_cache_async(paths, files);
    return reloaded.wait(30000);
  }
  // Has three outcomes: true or false as the manager announced it, or an empty optional when
  // nothing came in 30 seconds. Comparing with false therefore does not accept a timeout as a
  // refusal.
  static std::optional<bool> upload(ConfigurationManager& manager, const QStringList& names,
                                    const api::ServicesToOperate& services, bool with_delete) {
    QSignalSpy uploaded(&manager, &ConfigurationManager::configuration_uploaded);
    if (with_delete)
      manager.conf_batch_upload_with_delete(names, services);
    else
      manager.conf_batch_upload(names, services);
    if (!uploaded.wait(30000)) return std::nullopt;
    return uploaded.at(0).at(0).toBool();
  }
  QString on_device_path(const QString& name) const { return root_ + "/" + name; }
  // Reads the simulator's disk directly, bypassing the manager and the tunnel, so the checks do
  // not depend on the code under test.
  QByteArray on_device(const QString& name) const { return read_file(on_device_path(name)); }
  // "<api> <method> <path>" of every request the device answered so far.
  QStringList device_requests() const {
    QStringList lines;
    for (const QJsonObject& request : bed_->requests(1))
      lines << QStringLiteral("%1 %2 %3")
                   .arg(request["api"].toString(), request["method"].toString(),
                        request["path"].toString());
    return lines;
  }

  std::unique_ptr<corvexa::test::DeviceTestbed> bed_;
  QJsonObject record_;
  QString root_;
  std::unique_ptr<conn::SecuredConnectionManager> cman_;
  std::unique_ptr<api::ApiOperAsyncComunicator> oper_;
  std::unique_ptr<api::ApiAsyncComunicator> guest_;
  test::JournalRecorder journal_;
};

TEST_F(ManagerTestbedTest, DownloadsPatternsAndUploadsNewEditedAndBinaryFiles) {
  auto manager = make("multipipeline_v1", "entrance");
  // Mixes the ways of asking: a folder with a leading slash, a pattern that crosses folders and a
  // single named file. The slash makes no difference to where the files land in the cache.
  ASSERT_TRUE(
      download(*manager, {"/etc/ai/streams", "opt/ai/models/**/*.txt"}, {"etc/ai/limits.ini"}));
  const LocalConfigDir& cache = manager->local_cache();
  EXPECT_TRUE(QFileInfo(cache.absolute("etc/ai/streams")).isDir());
  const QStringList labels =
      QDir(root_ + "/opt/ai/models/detectors/people_vehicles").entryList({"*.txt"}, QDir::Files);
  // Must be fatal, since first() on an empty list below is not allowed.
  ASSERT_FALSE(labels.isEmpty());
  for (const QString& file :
       {QString("etc/ai/limits.ini"), QString("etc/ai/streams/stream1"),
        QString("etc/ai/streams/stream3"), QString("etc/ai/streams/stream2_background.jpg"),
        "opt/ai/models/detectors/people_vehicles/" + labels.first(),
        QString("opt/ai/models/custom/entrance_people/labels.txt")}) {
    // Compared as bytes, because a download must not normalise anything; rewriting belongs to the
    // upload of opened documents.
    EXPECT_EQ(read_file(cache.absolute(file)), on_device(file)) << file.toStdString();
    EXPECT_TRUE(journal_.lines.contains("OK downloaded " + file)) << file.toStdString();
  }
  EXPECT_TRUE(journal_.lines.filter("Error").isEmpty()) << journal_.lines.join('\n').toStdString();

  // A file the device lacks opens empty, is announced and goes up as new.
  const QString absent =
      manager->get_configuration_analytics_fullname_for_pipeline("entrance") + ".extra";
  // Makes sure that the extended name really is absent, otherwise the upload below would not
  // exercise the creation of a new file.
  ASSERT_FALSE(QFileInfo::exists(on_device_path(absent)));
  QSignalSpy loaded(manager.get(), &ConfigurationManager::configuration_file_loaded);
  RawConfigParserNotifable* fresh = manager->get_configuration(absent);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->sections().isEmpty());
  EXPECT_EQ(loaded.count(), 1);
  fresh->add_section("roi");
  fresh->set("roi", "Door", "0;0;10;10");
  // Edited keys go up without blanks around "=" and with the device's comments gone.
  RawConfigParserNotifable* stream = manager->get_configuration("etc/ai/streams/stream1");
  ASSERT_NE(stream, nullptr);
  stream->set("DEFAULT", "name", "Gate (edited)");
  // Bytes that are no text at all must arrive as they are.
  QByteArray picture("\xff\xd8\xff\xe0\x00\x10JFIF\x00\r\n\x80\xfe\xff\xd9", 18);
  const QString jpg = "etc/ai/streams/stream1_background.jpg";
  // The picture is changed on disk, not through a document: pictures are read from the cache
  // folder when the upload is assembled.
  ASSERT_TRUE(write_file(cache.absolute(jpg), picture));

  // The request log keeps growing, so its length is noted here and mid(mark) later picks out what
  // the upload itself caused.
  const qsizetype mark = device_requests().size();
  journal_.lines.clear();
  EXPECT_EQ(upload(*manager, {"etc/ai/streams/stream1", jpg, absent}, {}, false), true);
  EXPECT_EQ(on_device(absent), "[roi]\ndoor=0;0;10;10\n\n");
  EXPECT_EQ(on_device(jpg), picture);
  const QByteArray sent = on_device("etc/ai/streams/stream1");
  // The edited name keeps its place after "enable" instead of moving to the end, so a rewrite
  // preserves the order of the keys.
  EXPECT_TRUE(sent.startsWith("[DEFAULT]\nenable=1\nname=Gate (edited)\n")) << sent.toStdString();
  // The journal gives the overall result first and then one status per file in the order of the
  // names passed in.
  EXPECT_EQ(journal_.lines, (QStringList{"OK device reconfiguration", "200 etc/ai/streams/stream1",
                                         "200 " + jpg, "200 " + absent}));
  const QStringList requests = device_requests().mid(mark);
  // A file that the device lacks is created with POST, and one that it has is replaced with PUT,
  // as the next check shows for the picture.
  EXPECT_TRUE(requests.contains("oper POST /api/conf/" + absent))
      << requests.join('\n').toStdString();
  EXPECT_TRUE(requests.contains("oper PUT /api/conf/" + jpg));
}

TEST_F(ManagerTestbedTest, ARefusedSecondFileStopsTheBatchAndRestartsNothing) {
  // One upload at a time: the device refuses the second in batch order.
  oper_->set_batch_width(1);
  auto manager = make("inputsconfig_v1");
  ASSERT_TRUE(download(*manager, {"etc/ai/streams"}));
  const QStringList names{"etc/ai/streams/stream1", "etc/ai/streams/stream2",
                          "etc/ai/streams/stream3"};
  // All three are edited, so unchanged bytes on the device later prove that a file was not
  // written, not merely that it was written back the same.
  for (const QString& name : names) {
    RawConfigParserNotifable* stream = manager->get_configuration(name);
    ASSERT_NE(stream, nullptr);
    stream->set("DEFAULT", "note", "edited");
  }
  const QByteArray second_before = on_device(names[1]);
  const QByteArray third_before = on_device(names[2]);
  QString output;
  // Armed after the download and before the batch, so the count starts with this batch's uploads
  // and hits stream2.
  ASSERT_TRUE(bed_->fault(1, {"upload-fail-at", "2"}, &output)) << output.toStdString();
  const qsizetype mark = device_requests().size();
  journal_.lines.clear();

  EXPECT_EQ(upload(*manager, names, {{"ai-deepstream@entrance", "restart"}}, false), false);
  // Three different fates in one batch: accepted, refused by the device and not attempted. The
  // caller needs the last one to know what is still pending.
  EXPECT_EQ(journal_.lines,
            (QStringList{"ERROR device reconfiguration", "200 etc/ai/streams/stream1",
                         "500 etc/ai/streams/stream2", "not sent etc/ai/streams/stream3"}));
  EXPECT_TRUE(on_device(names[0]).contains("note=edited"));
  EXPECT_EQ(on_device(names[1]), second_before);
  EXPECT_EQ(on_device(names[2]), third_before);
  const QStringList requests = device_requests().mid(mark);
  // Guards the check below: with an empty request log the absence of service calls would prove
  // nothing.
  EXPECT_FALSE(requests.filter("/api/conf/").isEmpty());
  EXPECT_TRUE(requests.filter("/api/services/").isEmpty()) << requests.join('\n').toStdString();
}

// Through the one tunnel, a batch's requests go several at a time; a refused file stops what has
// not been sent, the files on their way finish and are reported as they ended.
TEST_F(ManagerTestbedTest, ABatchGoesSeveralAtATimeThroughTheTunnelAndStopsAtARefusal) {
  constexpr int FILES = 30;
  const int width = oper_->batch_width();
  // With a width of one this would merely repeat the previous test, so it stops here if the
  // default ever drops to that.
  ASSERT_GT(width, 1);
  QStringList names;
  for (int i = 0; i < FILES; ++i) {
    // Padded to two digits, part00 to part29, so that no name is the start of another and name
    // order equals number order.
    const QString name = QStringLiteral("etc/ai/many/part%1.ini").arg(i, 2, 10, QChar('0'));
    // Written straight into the simulator's root before the download, so to the manager these are
    // ordinary files of the device.
    ASSERT_TRUE(
        write_file(on_device_path(name), QStringLiteral("[p]\nindex=%1\n").arg(i).toUtf8()));
    names << name;
  }
  auto manager = make("inputsconfig_v1");
  ASSERT_TRUE(download(*manager, {"etc/ai/many"}));
  EXPECT_EQ(journal_.lines.filter("OK downloaded etc/ai/many/").size(), FILES);
  QHash<QString, QByteArray> before;
  for (const QString& name : names) {
    RawConfigParserNotifable* part = manager->get_configuration(name);
    ASSERT_NE(part, nullptr);
    part->set("p", "note", "edited");
    // Read from the device and not from the cache, as the reference for files that must stay
    // untouched.
    before.insert(name, on_device(name));
  }
  // Answers that take 50 ms keep the refusal from being overtaken by whole rounds of uploads.
  QString output;
  ASSERT_TRUE(bed_->fault(1, {"api", "oper", "slow", "50"}, &output)) << output.toStdString();
  ASSERT_TRUE(bed_->fault(1, {"upload-fail-at", "3"}, &output)) << output.toStdString();
  const qsizetype mark = device_requests().size();
  journal_.lines.clear();

  EXPECT_EQ(upload(*manager, names, {{"ai-deepstream@entrance", "restart"}}, false), false);
  // Takes the delay off again before the results are examined; it was needed just while the batch
  // ran.
  ASSERT_TRUE(bed_->fault(1, {"api", "oper", "ok"}, &output)) << output.toStdString();
  ASSERT_EQ(journal_.lines.value(0), "ERROR device reconfiguration");
  int refused = 0, sent = 0, not_sent = 0;
  // Sorts each file by its journal line and holds the device's content against it. With several
  // requests under way the order of completion is open, so sets are counted instead of comparing
  // the whole journal.
  for (const QString& name : names) {
    if (journal_.lines.contains("500 " + name)) {
      ++refused;
      EXPECT_EQ(on_device(name), before.value(name)) << name.toStdString();
    } else if (journal_.lines.contains("200 " + name)) {
      ++sent;
      EXPECT_TRUE(on_device(name).contains("note=edited")) << name.toStdString();
    } else {
      EXPECT_TRUE(journal_.lines.contains("not sent " + name)) << name.toStdString();
      ++not_sent;
      EXPECT_EQ(on_device(name), before.value(name)) << name.toStdString();
    }
  }
  EXPECT_EQ(refused, 1);
  // The fault hits the third upload, so the two before it must have been accepted.
  EXPECT_GE(sent, 2);
  EXPECT_GT(not_sent, 0) << "nothing new starts after the refusal";
  // An upper bound with some slack: at a width of 4, at most 12 of the 30 files may have been
  // attempted. A batch that kept going after the refusal would exceed it.
  EXPECT_LE(refused + sent, 3 * width);
  const QStringList requests = device_requests().mid(mark);
  EXPECT_TRUE(requests.filter("/api/services/").isEmpty()) << requests.join('\n').toStdString();
  // Whether a file needs POST or PUT is learned from a single listing of the folder, not by asking
  // about thirty files one by one.
  EXPECT_EQ(requests.filter(QRegularExpression("^oper GET /api/conf/.*/list$")),
            QStringList{"oper GET /api/conf/etc/ai/many/list"})
      << "one listing tells which files exist";
  const http::ConnectionPool* pool = oper_->getOperCon(record_)->pool();
  ASSERT_NE(pool, nullptr);
  // Several requests at a time need more than one connection in the pool; a value of 1 would mean
  // that they had queued behind each other.
  EXPECT_GT(pool->connections_opened(), 1) << "several connections through the one tunnel";
}

TEST_F(ManagerTestbedTest, EveryDeletionIsAttemptedAndForgottenWhateverItsStatus) {
  auto manager = make("eventbus_v1");
  ASSERT_TRUE(download(*manager, {manager->get_configuration_alert_folder(),
                                  manager->get_configuration_eventbus_folder()}));
  QStringList alerts = manager->get_configuration_alerts_all_names();
  // Sorting makes the choice of the alert to delete the same on each run, whatever order the
  // listing has.
  alerts.sort();
  ASSERT_FALSE(alerts.isEmpty());
  const QString doomed = manager->get_configuration_alert_fullname(alerts.first());
  const QString never_there = manager->get_configuration_alert_fullname("never-there");
  ASSERT_TRUE(QFileInfo::exists(on_device_path(doomed)));
  // The missing file first in name order: its refusal must not stop the other.
  manager->local_file_deleted(never_there);
  manager->local_file_deleted(doomed);
  // Opens the document that the upload below names, so the batch has something to send beside the
  // deletions.
  ASSERT_NE(manager->get_configuration(manager->get_configuration_notif_channels()), nullptr);
  journal_.lines.clear();

  // The result is true although one deletion is answered with 404: a file that is already gone
  // does not make the upload a failure.
  EXPECT_EQ(upload(*manager, {manager->get_configuration_notif_channels()}, {}, true), true);
  EXPECT_FALSE(QFileInfo::exists(on_device_path(doomed)));
  EXPECT_TRUE(journal_.lines.contains("delete status(200) " + doomed))
      << journal_.lines.join('\n').toStdString();
  EXPECT_TRUE(journal_.lines.contains("delete status(404) " + never_there));
  EXPECT_TRUE(
      journal_.lines.contains("upload status(200) " + manager->get_configuration_notif_channels()));
  // The name answered with 404 is dropped as well; if it stayed, each later upload would ask for
  // the same deletion again.
  EXPECT_TRUE(manager->local_deleted_files().isEmpty());
}

TEST_F(ManagerTestbedTest, ACacheThatCannotBeClearedMovesAsideAndNoIdGetsNoManager) {
  QJsonObject without_id = record_;
  without_id.remove("id");
  // The check for an id comes before anything else is needed, so working operator operations do
  // not help a record without one.
  EXPECT_THROW(ConfigurationManager(without_id, oper_.get(), "sysconfig_v1", &journal_),
               std::invalid_argument);

  QString held_path;
  {
    // This manager exists to tell where the cache lies. It ends with the block, so it is gone
    // before the file is pinned and the second manager tries to clear the folder.
    auto first = make("sysconfig_v1");
    held_path = first->local_cache().absolute("etc/ai/backend/held.ini");
  }
  test::UnremovableFile held(held_path);
  ASSERT_TRUE(held.pinned()) << "cannot make a file that resists removal here";
  // Supplies just the seconds clock, which the fallback folder name needs; no alert name is
  // proposed here, so the other is left empty.
  auto manager = make("sysconfig_v1", {}, {[] { return qint64(1709820309); }, {}});
  // The constructor does not give up when "remote" resists clearing. It takes "remote_" plus the
  // seconds of the clock, and the download below shows that the new folder is fully usable.
  EXPECT_TRUE(manager->local_cache().real_path.endsWith("/sysconfig_v1/remote_1709820309"))
      << manager->local_cache().real_path.toStdString();
  ASSERT_TRUE(download(*manager, {manager->get_network_settings_files()}));
  EXPECT_EQ(read_file(manager->local_cache().real_path + "/etc/ai/backend/network.ini"),
            on_device("etc/ai/backend/network.ini"));
}

TEST_F(ManagerTestbedTest, ABrokenDeviceFileGoesUpOnlyOnceMendedAndOneNotUtf8Never) {
  const QString broken = "etc/ai/streams/stream8";
  const QString latin1 = "etc/ai/streams/stream9";
  // The third line has a key with neither "=" nor ":", which is valid UTF-8 but not valid INI. The
  // error text is expected to name exactly that line.
  const QByteArray broken_bytes = "[DEFAULT]\nname = Yard\nuri\n";
  // In UTF-8 the byte 0xe9 opens a three-byte sequence, and the newline after it cannot continue
  // one, so the file cannot be decoded at all.
  const QByteArray latin1_bytes = "[DEFAULT]\nname = Caf\xe9\n";
  ASSERT_TRUE(write_file(on_device_path(broken), broken_bytes));
  ASSERT_TRUE(write_file(on_device_path(latin1), latin1_bytes));
  auto manager = make("inputsconfig_v1");
  ASSERT_TRUE(download(*manager, {"etc/ai/streams"}));
  ASSERT_TRUE(manager->get_configuration_streams_all_names().contains("stream8"));

  journal_.lines.clear();
  EXPECT_EQ(manager->get_configuration(broken), nullptr);
  EXPECT_EQ(manager->get_configuration(latin1), nullptr);
  // One line per file that would not open. The size is asserted fatally because both entries are
  // indexed below.
  ASSERT_EQ(journal_.lines.size(), 2) << journal_.lines.join('\n').toStdString();
  EXPECT_TRUE(journal_.lines[0].startsWith("Error cannot open " + broken + ": "));
  EXPECT_TRUE(journal_.lines[0].contains("line 3")) << journal_.lines[0].toStdString();
  EXPECT_TRUE(journal_.lines[0].contains("needs \"=\" or \":\""));
  EXPECT_TRUE(journal_.lines[1].startsWith("Error cannot open " + latin1 + ": "));
  EXPECT_TRUE(journal_.lines[1].contains("line 2: byte 0xe9")) << journal_.lines[1].toStdString();
  EXPECT_EQ(manager->cached_names(), QStringList{broken}) << "only text can stand in";

  // Not UTF-8: nothing stands in for it, and a batch naming it sends nothing.
  RawConfigParserNotifable* stream1 = manager->get_configuration("etc/ai/streams/stream1");
  ASSERT_NE(stream1, nullptr);
  stream1->set("DEFAULT", "note", "edited");
  qsizetype mark = device_requests().size();
  // Assembling comes before sending and throws as a whole, so the valid and edited stream1 does
  // not go up on its own.
  EXPECT_THROW(manager->conf_batch_upload({"etc/ai/streams/stream1", latin1}, {}),
               UploadAssemblyError);
  // Keeps the event loop running for half a second, so a request wrongly queued by the failed call
  // would have time to reach the device's log.
  QTest::qWait(500);
  EXPECT_TRUE(device_requests().mid(mark).filter("/api/conf/").isEmpty()) << "nothing sent";

  // Broken and unedited: the rest of the batch goes, the device keeps its file.
  journal_.lines.clear();
  mark = device_requests().size();
  // Leaving out the broken file does not count as a failure: the batch reports true, and the
  // journal carries the warning about it.
  EXPECT_EQ(upload(*manager, {"etc/ai/streams/stream1", broken}, {}, false), true);
  // Four lines: the reason for leaving the file out, the overall result and one status for each of
  // the two names.
  ASSERT_EQ(journal_.lines.size(), 4) << journal_.lines.join('\n').toStdString();
  EXPECT_TRUE(journal_.lines[0].startsWith("Error not sent " + broken + ": "));
  EXPECT_EQ(journal_.lines.mid(1),
            (QStringList{"OK device reconfiguration", "200 etc/ai/streams/stream1",
                         "not sent " + broken}));
  EXPECT_TRUE(on_device("etc/ai/streams/stream1").contains("note=edited"));
  EXPECT_EQ(on_device(broken), broken_bytes);
  EXPECT_TRUE(device_requests().mid(mark).filter("/api/conf/" + broken).isEmpty());

  // Mended in the expert editor, where it shows with its parse error.
  ExpertViewerWidget viewer(manager.get());
  const int index = viewer.configs_list()->findText(broken);
  // findText() gives -1 for a name that is not listed, which must not be passed on as an index.
  ASSERT_GE(index, 0);
  // Emitted by hand because a combo box sends activated() for a choice made by the user, not for
  // an index set from code.
  Q_EMIT viewer.configs_list()->activated(index);
  EXPECT_EQ(viewer.editor()->text(), QString::fromUtf8(broken_bytes));
  EXPECT_TRUE(viewer.error_label()->text().contains("line 3"))
      << viewer.error_label()->text().toStdString();
  // The first click opens the text for editing and the second one applies it. Edit mode being off
  // afterwards shows that the new text was accepted.
  viewer.edit_button()->click();
  viewer.editor()->setText("[DEFAULT]\nname = Yard\nuri = rtsp://yard\n");
  viewer.edit_button()->click();
  ASSERT_FALSE(viewer.edit_mode());
  ASSERT_NE(manager->get_configuration(broken), nullptr) << "the controls can bind to it now";
  EXPECT_EQ(upload(*manager, {broken}, {}, false), true);
  // Once it parses, the file goes up in rewritten form like any other document, without the blanks
  // around "=" that were typed in the editor.
  EXPECT_EQ(on_device(broken), "[DEFAULT]\nname=Yard\nuri=rtsp://yard\n\n");
  EXPECT_EQ(on_device(latin1), latin1_bytes);
}

TEST_F(ManagerTestbedTest, TheShowcaseWindowShowsTheDevicesFiles) {
  test::ShowcaseConfigWindow window(record_, oper_.get(), guest_.get());
  window.resize(900, 600);
  window.show();
  // Connected before the download starts, for the same reason as in download() above.
  QSignalSpy ready(&window, &test::ShowcaseConfigWindow::content_ready);
  window.start_download();
  ASSERT_TRUE(ready.wait(30000)) << window.journal_lines().join('\n').toStdString();

  // These values come from the files of the simulated device, so each control must have found its
  // document and key after the load was announced.
  EXPECT_EQ(window.stream_name()->line_edit()->text(), "Main entrance");
  EXPECT_TRUE(window.stream_enable()->is_checked());
  EXPECT_EQ(window.stream_type()->combo()->currentText(), "RTSP camera");
  EXPECT_EQ(window.max_streams()->slider()->value(), 8);
  EXPECT_TRUE(window.journal_lines().contains("OK downloaded etc/ai/streams/stream1"));
  EXPECT_TRUE(window.journal()->text().contains(" - OK downloaded etc/ai/limits.ini"));
  EXPECT_EQ(window.expert()->selected_config(), "etc/ai/streams/stream1");
  // The editor shows the document as it would be written, without blanks around "=", and not the
  // raw file.
  EXPECT_TRUE(window.expert()->editor()->text().contains("name=Main entrance\n"));

  // The log view holds the last lines of the device's first listed log.
  const QString shown = window.logs()->logfiles_list()->itemText(0);
  const QStringList device_lines =
      QString::fromUtf8(on_device("var/log/ai/" + shown)).split('\n', Qt::SkipEmptyParts);
  ASSERT_FALSE(device_lines.isEmpty()) << shown.toStdString();
  const QString text = window.logs()->editor()->text();
  // Just the final line is compared, because the view holds the tail of the log and earlier lines
  // may be cut off.
  EXPECT_TRUE(text.contains(device_lines.last())) << text.toStdString();
  window.stop();
}

}  // namespace
}  // namespace corvexa::config
