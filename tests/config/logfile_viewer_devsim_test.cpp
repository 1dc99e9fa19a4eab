// The log viewer against a simulated device: which files it lists for a
// window's prefixes, and the last lines it shows.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include "api/api_async_comunicator.h"
#include "config/config_text_editor.h"
#include "config/logfile_viewer_widget.h"
#include "support/devsim_fixture.h"

namespace corvexa::config {
namespace {

using api::test::Seen;

// Reads the entries in the order the combo box shows them, so comparing the result with a list
// checks the viewer's sorting as well as its choice of files.
QStringList listed(const LogfileViewerWidget& viewer) {
  QStringList items;
  for (int i = 0; i < viewer.logfiles_list()->count(); ++i)
    items << viewer.logfiles_list()->itemText(i);
  return items;
}

class LogfileViewerTest : public ::testing::Test {
protected:
  // The order of these members matters: api_ is built from the device's ports and from seen_, so
  // both must be declared before it. Destruction runs the other way round, so the communicator
  // goes while the two objects it was hooked to still exist.
  api::test::Device device_;
  Seen seen_;
  api::ApiAsyncComunicator api_{api::test::hooks_for(device_.ports(), seen_)};
};

TEST_F(LogfileViewerTest, PipelinePrefixesMatchAsText) {
  api::test::StandIn stand_in(device_.ports().guest);
  stand_in.answer("/api/system/logs/", {200, "application/json",
                                        R"({"_status": "OK", "_items": {
                        "deepstream/p1": ["a.log"], "deepstream/p10": ["b.log", "c.log"],
                        "deepstream/p2": ["d.log"], "backend/rec-pipelines/p1": ["e.log"],
                        "eventbus": ["alerter.log"]}})"});
  api::ApiAsyncComunicator api{api::test::hooks_for(device_.ports(), seen_)};
  // A prefix is compared as plain text, not as a folder name: "deepstream/p1" also lets in
  // "deepstream/p10", while "deepstream/p2" and "eventbus" match neither prefix. The entries come
  // out ordered by folder, so the backend file is first although the reply names it later.
  LogfileViewerWidget viewer(stand_in.record(), {"deepstream/p1", "backend/rec-pipelines/p1"},
                             nullptr, &api);
  // The number is a running total of finished requests in seen_, not a count from this call on.
  // The first stop belongs to the listing that the viewer asks for when it is built.
  api::test::wait_for_stops(seen_, 1);
  EXPECT_EQ(listed(viewer), (QStringList{"backend/rec-pipelines/p1/e.log", "deepstream/p1/a.log",
                                         "deepstream/p10/b.log", "deepstream/p10/c.log"}));
  EXPECT_EQ(viewer.lines_list()->count(), 6);
  EXPECT_EQ(viewer.lines_list()->itemText(5), "All");
}

TEST_F(LogfileViewerTest, ListsAllLogsAndLoadsLastLines) {
  // An empty prefix list means no filter, so logs of different services appear together.
  LogfileViewerWidget viewer(api::test::device_record("dev1"), {}, nullptr, &api_);
  api::test::wait_for_stops(seen_, 1);
  EXPECT_EQ(listed(viewer), (QStringList{"deepstream/entrance.log", "deepstream/parking.log",
                                         "eventbus/alerter.log"}));
  EXPECT_EQ(viewer.editor()->highlighting(), Highlighting::LOG);
  EXPECT_TRUE(viewer.editor()->isReadOnly());

  QFile file(device_.root() + "/var/log/ai/deepstream/parking.log");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
  // Splitting a text that ends in a newline leaves an empty last element. Without dropping it, the
  // "20" case would expect 19 real lines and an empty one.
  if (lines.last().isEmpty()) lines.removeLast();
  // With 20 lines or fewer both cases below would expect the same text, and the test could not
  // tell a limited load from a full one.
  ASSERT_GT(lines.size(), 20);

  viewer.logfiles_list()->setCurrentText("deepstream/parking.log");
  const struct {
    const char* count;
    QStringList expected;
  } cases[] = {{"20", lines.mid(lines.size() - 20)}, {"All", lines}};
  int stops = seen_.stops;
  for (const auto& c : cases) {
    viewer.lines_list()->setCurrentText(c.count);
    viewer.reload_button()->click();
    // Raising the expected total before each wait ties the check to the reload just clicked. The
    // listing made it 1, so the two cases wait for 2 and 3.
    api::test::wait_for_stops(seen_, ++stops);
    EXPECT_EQ(viewer.editor()->text(), c.expected.join('\n')) << c.count;
  }
}

TEST_F(LogfileViewerTest, RefusedFileKeepsViewEmptyAndIsReported) {
  LogfileViewerWidget viewer(api::test::device_record("dev1"), {"eventbus"}, nullptr, &api_);
  api::test::wait_for_stops(seen_, 1);
  ASSERT_EQ(listed(viewer), (QStringList{"eventbus/alerter.log"}));
  viewer.reload_button()->click();
  api::test::wait_for_stops(seen_, 2);
  // The view must hold text first, otherwise finding it empty after the refusal would prove
  // nothing.
  ASSERT_FALSE(viewer.editor()->text().isEmpty());

  // The file is gone on the device: the device refuses, the view stays empty.
  ASSERT_TRUE(QFile::remove(device_.root() + "/var/log/ai/eventbus/alerter.log"));
  viewer.reload_button()->click();
  api::test::wait_for_stops(seen_, 3);
  EXPECT_TRUE(viewer.editor()->text().isEmpty());
  EXPECT_FALSE(seen_.texts.filter("alerter.log").isEmpty()) << seen_.texts.join('\n').toStdString();
}

}  // namespace
}  // namespace corvexa::config
