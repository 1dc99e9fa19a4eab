// The live and archive trees: built from the registry, decorated by
// connection state, filled from the devices' list results, rebuilt when the
// registry or the theme changes.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QTreeWidgetItemIterator>

#include "core/resource_names.h"
#include "core/settings.h"
#include "devices/tree_arch_stream.h"
#include "devices/tree_live_stream.h"
#include "shell/theme.h"
#include "shell/tree.h"
#include "support/log_capture.h"
#include "support/registry_records.h"
#include "support/test_shell_window.h"

namespace corvexa::devices {
namespace {

using shell::Tree;

using test::LogCapture;

using conn::ConnectionStatus;

// Drives the live and archive trees without a device: the tests keep a map of statuses, call
// refresh_device() after changing it, and hand list results straight to the result methods. A
// status decides a device's icon and whether its children stay, while a result fills the children
// of the item that matches its record. Both trees also listen to the window's registry and to the
// theme and rebuild by themselves. The checks read texts, icon names and stored records from the
// items, so nothing has to be shown on screen.
QJsonObject device(const QString& id, const QString& group_id = {}) {
  return test::RecordBuilder::device(id, "Cam " + id)
      .ip("10.0.0.1")
      .role("viewer")
      .in_group(group_id)
      .with_group_name();
}

QJsonObject group(const QString& id, const QString& parent, bool expanded) {
  return test::RecordBuilder::group(id, "Site " + id).in_group(parent).expanded(expanded);
}

// The item must not be null, so tests look it up and have it in hand before calling this.
QStringList child_texts(const QTreeWidgetItem* item) {
  QStringList texts;
  for (int i = 0; i < item->childCount(); ++i) texts.append(item->child(i)->text(0));
  return texts;
}

QStringList child_icons(const QTreeWidgetItem* item) {
  QStringList icons;
  for (int i = 0; i < item->childCount(); ++i) icons.append(Tree::item_icon_name(item->child(i)));
  return icons;
}

// Given in the order zeta, alpha, mid, which is not the sorted order, and with a different status
// in each entry, so both sorting and the choice of icon can be seen in the result.
const QJsonArray kPipelines{
    QJsonObject{{"pipeline", "zeta"}, {"name", "Zeta"}, {"status", "running"}},
    QJsonObject{{"pipeline", "alpha"}, {"name", "Alpha"}, {"status", "unknown"}},
    QJsonObject{{"pipeline", "mid"}, {"name", "Mid"}, {"status", "stopped"}},
};

// A registry, a main window for the trees to listen to, and statuses set by the test.
class StreamTrees : public ::testing::Test {
protected:
  // The dark theme is set first so that a later switch to the light one is a real change. The
  // registry is saved before a test builds its trees, and it lists g2 ahead of its parent g1.
  void SetUp() override {
    shell::set_app_theme(shell::THEME_DARK);
    save_database(QJsonArray{device("d2", "g2"), group("g2", "g1", true), group("g1", "", false),
                             device("d1")});
  }
  // The callback reads the map at the time of the call, so a test changes an entry and refreshes
  // the device without setting the lookup again. An id missing from the map means there is no
  // connection record at all, which differs from DISCONNECTED.
  ConnectionStatusLookup lookup() {
    return [this](const QString& id) -> std::optional<ConnectionStatus> {
      if (!statuses.contains(id)) return std::nullopt;
      return statuses.value(id);
    };
  }
  test::TestShellWindow window;
  QMap<QString, ConnectionStatus> statuses;
};

// The device and the sub-group come before their parents in the registry, yet the hierarchy has to
// be complete, with the expanded flags of g1 (false) and g2 (true) carried over.
TEST_F(StreamTrees, LiveTreeBuildsTheRegistryHierarchy) {
  TreeLiveStream live(window.services());
  Tree* tree = live.tree();
  QTreeWidgetItem* g1 = tree->find_item("group", "g1");
  ASSERT_NE(g1, nullptr);
  EXPECT_EQ(g1->parent(), nullptr);
  EXPECT_EQ(tree->find_item("group", "g2")->parent(), g1);
  EXPECT_EQ(tree->find_item("device", "d2")->parent(), tree->find_item("group", "g2"));
  EXPECT_EQ(tree->find_item("device", "d1")->parent(), nullptr);
  EXPECT_FALSE(g1->isExpanded());
  EXPECT_TRUE(tree->find_item("group", "g2")->isExpanded());
  EXPECT_EQ(Tree::item_icon_name(tree->find_item("device", "d1")), DEVICE_ICON_NAME);
}

TEST_F(StreamTrees, LiveTreeDecoratesEachStatus) {
  // One row per state, with the icon expected and whether the three pipelines survive the refresh.
  // Passing states such as CONNECTING keep them; ERROR and DISCONNECTED drop them.
  struct Row {
    const char* name;
    std::optional<ConnectionStatus> status;
    const char* icon;
    bool children_kept;
  };
  const QList<Row> rows{
      {"no record", std::nullopt, DEVICE_ICON_NAME, true},
      {"connected", ConnectionStatus::CONNECTED, DEVICE_ICON_NAME_OK, true},
      {"connecting", ConnectionStatus::CONNECTING, DEVICE_ICON_NAME_CON, true},
      {"disconnecting", ConnectionStatus::DISCONNECTING, DEVICE_ICON_NAME_CON, true},
      {"error", ConnectionStatus::ERROR, DEVICE_ICON_NAME_ERR, false},
      {"disconnected", ConnectionStatus::DISCONNECTED, DEVICE_ICON_NAME, false},
  };
  TreeLiveStream live(window.services());
  live.set_status_lookup(lookup());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Filled again for every row, because the error row empties the device and the disconnected
    // row would otherwise start with nothing to remove.
    live.pipelines_result(api::RecordItems{device("d1"), kPipelines});
    QTreeWidgetItem* item = live.tree()->find_item("device", "d1");
    ASSERT_EQ(item->childCount(), 3);
    if (row.status)
      statuses["d1"] = *row.status;
    else
      statuses.remove("d1");
    live.refresh_device("d1");
    // The item pointer was taken before the refresh, so this also shows that a status change
    // decorates the existing item and does not replace it.
    EXPECT_EQ(Tree::item_icon_name(item), row.icon);
    EXPECT_EQ(item->childCount(), row.children_kept ? 3 : 0);
  }
}

TEST_F(StreamTrees, LivePipelinesAreSortedWithTheirStatusIcons) {
  TreeLiveStream live(window.services());
  live.pipelines_result(api::RecordItems{device("d2", "g2"), kPipelines});
  QTreeWidgetItem* item = live.tree()->find_item("device", "d2");
  EXPECT_EQ(child_texts(item), (QStringList{"alpha", "mid", "zeta"}));
  // After sorting, alpha is "unknown" and gets the down icon, mid is "stopped" and gets the plain
  // one, and zeta is "running" and gets the running one.
  EXPECT_EQ(child_icons(item),
            (QStringList{STREAM_ICON_NAME_DOWN, STREAM_ICON_NAME, STREAM_ICON_NAME_RUNNING}));
  const QJsonObject record = Tree::item_record(item->child(2));
  // A pipeline's record is the whole device record with the type replaced and the pipeline's id
  // added under "stream".
  QJsonObject expected = device("d2", "g2");
  expected["type"] = "pipeline";
  expected["stream"] = "zeta";
  EXPECT_EQ(record, expected);

  // A new list replaces the old one.
  live.pipelines_result(api::RecordItems{device("d2", "g2"), QJsonArray{kPipelines[1]}});
  EXPECT_EQ(child_texts(item), (QStringList{"alpha"}));
}

TEST_F(StreamTrees, AResultForADeviceNoLongerInTheTreeIsDropped) {
  TreeLiveStream live(window.services());
  TreeArchStream archive(window.services());
  LogCapture log;
  live.pipelines_result(api::RecordItems{device("gone"), kPipelines});
  EXPECT_TRUE(log.contains("Device not found in tree {"));
  EXPECT_TRUE(log.contains("\"id\":\"gone\""));
  LogCapture archive_log;
  archive.media_result(api::RecordItems{device("d1"), QJsonArray{"cam1"}});
  // d1 is not connected, so it has no "Video streams" item to fill.
  EXPECT_TRUE(archive_log.contains("Device not found in tree"));
  // Refused requests bring nothing and change nothing.
  live.pipelines_result(std::nullopt);
  // Also covers the lists above: neither the result for the unknown device nor the refused request
  // may add children to d1.
  EXPECT_EQ(live.tree()->find_item("device", "d1")->childCount(), 0);
}

TEST_F(StreamTrees, TreesRebuildOnRegistryChangeAndOnThemeChange) {
  TreeLiveStream live(window.services());
  TreeArchStream archive(window.services());
  for (Tree* tree : {live.tree(), archive.tree()})
    ASSERT_EQ(tree->find_item("device", "d9"), nullptr);

  // Going through the registry notifies the trees, so both have dropped d1 and show d9 without
  // being told to repopulate.
  window.registry().replace_all(QJsonArray{device("d9")});
  for (Tree* tree : {live.tree(), archive.tree()}) {
    EXPECT_NE(tree->find_item("device", "d9"), nullptr);
    EXPECT_EQ(tree->find_item("device", "d1"), nullptr);
  }

  // Written behind the trees' back: only the theme change makes them look.
  save_database(QJsonArray{device("d7")});
  shell::set_app_theme(shell::THEME_LIGHT);
  for (Tree* tree : {live.tree(), archive.tree()}) {
    EXPECT_NE(tree->find_item("device", "d7"), nullptr);
    EXPECT_EQ(tree->find_item("device", "d9"), nullptr);
  }
}

// Follows one device from connecting to failing. The order matters, since the lists are filled
// under items that exist only after the connected state was applied.
TEST_F(StreamTrees, ArchiveTreeGivesAConnectedDeviceItsChildren) {
  statuses["d1"] = ConnectionStatus::CONNECTED;
  TreeArchStream archive(window.services());
  archive.set_status_lookup(lookup());
  archive.refresh_device("d1");
  Tree* tree = archive.tree();
  QTreeWidgetItem* item = tree->find_item("device", "d1");
  EXPECT_EQ(Tree::item_icon_name(item), DEVICE_ICON_NAME_OK);
  // These three children depend on the connected state alone. Tampering is missing because it
  // waits for the device's answer.
  EXPECT_EQ(child_texts(item), (QStringList{"Video streams", "Analytical pipelines", "Grafana"}));
  EXPECT_EQ(child_icons(item),
            (QStringList{STREAM_ARCH_ICON_NAME, STREAM_ICON_NAME, GRAFANA_ICON}));
  QJsonObject grafana = device("d1");
  grafana["type"] = "grafana";
  EXPECT_EQ(Tree::item_record(item->child(2)), grafana);

  archive.media_result(api::RecordItems{device("d1"), QJsonArray{"stream2", "stream10", "a"}});
  QTreeWidgetItem* streams = tree->find_item("streams", "d1");
  // The names are sorted as text, character by character: "stream10" comes before "stream2"
  // because '1' is less than '2'.
  EXPECT_EQ(child_texts(streams), (QStringList{"a", "stream10", "stream2"}));
  EXPECT_EQ(child_icons(streams).value(0), STREAM_ARCH_ICON_NAME);
  QJsonObject stream = device("d1");
  stream["type"] = "stream";
  stream["stream"] = "a";
  EXPECT_EQ(Tree::item_record(streams->child(0)), stream);

  archive.pipelines_result(api::RecordItems{device("d1"), kPipelines});
  QTreeWidgetItem* pipelines = tree->find_item("pipelines", "d1");
  EXPECT_EQ(child_texts(pipelines), (QStringList{"alpha", "mid", "zeta"}));
  EXPECT_EQ(child_icons(pipelines).value(2), STREAM_ICON_NAME_RUNNING);
  EXPECT_EQ(Tree::item_record(pipelines->child(0)).value("type").toString(), "pipeline");
  EXPECT_EQ(Tree::item_record(pipelines->child(0)).value("stream").toString(), "alpha");

  // Tampering shows only while the device says it keeps such data.
  archive.tampering_result(api::RecordFlag{device("d1"), true});
  // The same answer a second time must not add a second Tampering item, which is why the expected
  // list below still has four entries.
  archive.tampering_result(api::RecordFlag{device("d1"), true});
  EXPECT_EQ(child_texts(item),
            (QStringList{"Video streams", "Analytical pipelines", "Grafana", "Tampering"}));
  EXPECT_EQ(Tree::item_icon_name(item->child(3)), TAMPERING_ICON);
  archive.tampering_result(api::RecordFlag{device("d1"), false});
  EXPECT_EQ(item->childCount(), 3);

  // A repeated notice keeps the lists; an error clears everything.
  archive.refresh_device("d1");
  EXPECT_EQ(item->childCount(), 3);
  // The pointer taken before the refresh is still used here: a repeated connected notice leaves
  // the existing item and its three streams in place.
  EXPECT_EQ(streams->childCount(), 3);
  statuses["d1"] = ConnectionStatus::ERROR;
  archive.refresh_device("d1");
  // The children are gone after the error, so the streams and pipelines pointers from above are
  // not used beyond this point.
  EXPECT_EQ(item->childCount(), 0);
  EXPECT_EQ(Tree::item_icon_name(item), DEVICE_ICON_NAME_ERR);
}

TEST_F(StreamTrees, AnEmptyTreeSaysWhereDevicesComeFrom) {
  TreeLiveStream live(window.services());
  live.set_status_lookup(lookup());
  // No status is set yet, so the label has to show although the registry has two devices: what
  // counts as empty here is having no connected device.
  live.repopulate_tree();
  ASSERT_NE(live.empty_state_label(), nullptr);
  // isVisibleTo() tells whether the label would show if the tree were shown. isVisible() would be
  // false here, as the test does not open the widget.
  EXPECT_TRUE(live.empty_state_label()->isVisibleTo(&live));
  EXPECT_EQ(live.empty_state_label()->text(),
            QString::fromUtf8("No connected devices \u2014 add one under Device management"));
  statuses["d1"] = ConnectionStatus::CONNECTED;
  live.refresh_device("d1");
  EXPECT_FALSE(live.empty_state_label()->isVisibleTo(&live));
  statuses["d1"] = ConnectionStatus::ERROR;
  live.refresh_device("d1");
  // The hint follows the state in both directions: it goes when d1 connects and returns when d1
  // fails.
  EXPECT_TRUE(live.empty_state_label()->isVisibleTo(&live));
}

}  // namespace
}  // namespace corvexa::devices
