// The pipeline editor against the device simulator: the download fills the
// window, and "Save and restart" sends every file of the pipeline folder
// with the fixed values in one batch, then restarts the pipeline's service.

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "api/api_oper_async_comunicator.h"
#include "config/configuration_manager.h"
#include "config/status_messages_widget.h"
#include "inputs/editor/busy_push_button.h"
#include "pipelines/editor/pipeline_header.h"
#include "pipelines/editor/pipeline_management.h"
#include "pipelines/editor/pipeline_management_editor_widget.h"
#include "pipelines/editor/pipeline_overview_widget.h"
#include "support/config_batch.h"
#include "support/devsim_fixture.h"
#include "support/temp_home.h"

namespace corvexa::pipelines {
namespace {

using corvexa::test::read_file;
using std::chrono::milliseconds;

// The longest time to wait for one signal, in milliseconds; a wait ends as soon as its signal
// arrives.
constexpr int WAIT_MS = 20000;
const QString FOLDER = "etc/ai/deepstream_multi/entrance/";

class PipelineDevsimTest : public ::testing::Test {
protected:
  // Without a listening port there is no simulator to talk to, and a failed ASSERT here keeps the
  // test body from running.
  void SetUp() override { ASSERT_GT(device_.ports().oper, 0); }

  void open() {
    PipelineEditorOptions options;
    options.busy_minimum = milliseconds(0);
    options.collision_check_delay = milliseconds(0);
    // Puts the window's own first status request an hour away, so it does not mix with the
    // requests the tests count.
    options.status_times.first_request = milliseconds(3600000);
    // Replaces the collisions dialog with nothing, so no dialog can hold up the test.
    options.dialogs.collisions = [](QWidget*, const QJsonObject&) {};
    window_ = std::make_unique<PipelineManagement>(record_, &oper_, "pipeline.svg",
                                                   shell::AppServices{}, std::move(options));
    // The constructor returns before the download is finished; waiting runs the event loop until
    // the configuration has been loaded. The journal is printed on failure because it tells how
    // far the window came.
    QSignalSpy loaded(window_.get(), &PipelineManagement::configuration_loaded);
    ASSERT_TRUE(loaded.wait(WAIT_MS)) << journal().toStdString();
  }
  QString journal() const { return window_ ? window_->journal()->text() : QString(); }
  QByteArray on_device(const QString& name) const { return read_file(device_.root() + "/" + name); }

  api::test::Device device_;
  api::test::Seen seen_;
  // Built from the simulator's ports and from seen_, so both have to be declared before it.
  api::ApiOperAsyncComunicator oper_{api::test::hooks_for(device_.ports(), seen_)};
  QJsonObject record_ = [] {
    QJsonObject record = api::test::device_record("dev1");
    record["name"] = "Gate";
    record["type"] = "pipeline";
    record["pipeline"] = "entrance";
    return record;
  }();
  // Declared last and so destroyed first, because the window holds a pointer to oper_.
  std::unique_ptr<PipelineManagement> window_;
};

TEST_F(PipelineDevsimTest, SaveAndRestartSendsThePipelineFolderThenRestartsItsService) {
  // A file without a fixed value, with a key the device must not see and
  // one this console does not know.
  QByteArray stored = on_device(FOLDER + "pipeline.ini");
  ASSERT_FALSE(stored.isEmpty());
  // With this line taken out, the value 640 in the file sent back has to come from the console and
  // not from the device.
  stored.replace("tracker-width = 640\n", "");
  stored.replace("[streammux]\n", "[streammux]\nbatch-size = 2\n");
  ASSERT_TRUE(corvexa::test::write_file(device_.root() + "/" + FOLDER + "pipeline.ini",
                                        stored + "[vendor]\nhint = 7\n"));
  open();
  EXPECT_EQ(window_->editor()->overview()->inputs_count()->text(), "2");

  // Requests up to here belong to the download; mid(mark) later leaves those made from the click
  // on.
  const qsizetype mark = device_.requests().size();
  QSignalSpy uploaded(window_->manager(), &config::ConfigurationManager::configuration_uploaded);
  window_->header()->save_and_restart_button()->click();
  EXPECT_TRUE(window_->header()->is_busy());
  ASSERT_TRUE(uploaded.wait(WAIT_MS)) << journal().toStdString();
  EXPECT_TRUE(uploaded.at(0).at(0).toBool()) << journal().toStdString();
  // The upload signal comes before the end of the whole job. The requests are read once the header
  // is no longer busy, so that the restart is among them.
  QTRY_VERIFY(!window_->header()->is_busy());

  const corvexa::test::ConfigBatch batch =
      corvexa::test::config_batch(device_.requests().mid(mark));
  const QStringList& sent = batch.sent;
  const QStringList& services = batch.service_actions;
  EXPECT_TRUE(sent.contains(FOLDER + "pipeline.ini")) << sent.join(", ").toStdString();
  for (const QString& name : std::as_const(sent))
    EXPECT_TRUE(name.startsWith(FOLDER)) << name.toStdString();
  EXPECT_EQ(services, QStringList{"/api/services/ai-deepstream@entrance/restart"});
  const QByteArray sent_file = on_device(FOLDER + "pipeline.ini");
  // The stored file has blanks around "=" and the sent one has none, so these matches also show
  // that the file was written anew. The leading line break ties each key to the start of a line.
  EXPECT_TRUE(sent_file.contains("\ntracker-width=640\n")) << sent_file.toStdString();
  EXPECT_FALSE(sent_file.contains("batch-size")) << sent_file.toStdString();
  EXPECT_TRUE(sent_file.contains("\nhint=7\n")) << sent_file.toStdString();
}

TEST_F(PipelineDevsimTest, SaveRestartsNothing) {
  open();
  const qsizetype mark = device_.requests().size();
  QSignalSpy uploaded(window_->manager(), &config::ConfigurationManager::configuration_uploaded);
  window_->header()->save_button()->click();
  ASSERT_TRUE(uploaded.wait(WAIT_MS)) << journal().toStdString();
  // Status queries to the service are allowed and use GET; any other method on that path would be
  // an action such as a restart.
  for (const QJsonObject& request : device_.requests().mid(mark))
    EXPECT_FALSE(request["path"].toString().startsWith("/api/services/") &&
                 request["method"].toString() != "GET")
        << request["path"].toString().toStdString();
}

}  // namespace
}  // namespace corvexa::pipelines
