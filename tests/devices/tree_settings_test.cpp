// The device tree: building from the registry, decoration by connection
// state, the user's actions and what each writes to database.json.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QThreadPool>
#include <QTreeWidget>
#include <map>
#include <memory>

#include "conn/device_discoverer.h"
#include "core/device_registry.h"
#include "core/settings.h"
#include "devices/add_group_dialog.h"
#include "devices/connection_problem.h"
#include "devices/device_stream_tree.h"
#include "devices/dialog_hooks.h"
#include "devices/edit_device_dialog.h"
#include "devices/tree_arch_stream.h"
#include "devices/tree_live_stream.h"
#include "devices/tree_settings.h"
#include "shell/dragdrop_tree_widget.h"
#include "shell/theme.h"
#include "shell/tree.h"
#include "support/log_capture.h"
#include "support/registry_records.h"
#include "support/small_filesystem.h"
#include "support/temp_home.h"
#include "support/test_shell_window.h"
#include "widgets/stylable.h"

namespace {

using corvexa::test::LogCapture;

using namespace corvexa;
using corvexa::conn::ConnectionStatus;
using corvexa::conn::SecuredConnection;
using corvexa::devices::TreeSettings;

// Exercises the device tree through the methods its menus and signals use, then checks both the
// items and the records saved in the registry. The fixture stands in for the rest of the program:
// connections come from a map, pipeline requests are written to a list, and dialogs and questions
// are answered by hooks. A usual test saves a registry, builds the tree, sets a status or starts
// an action, and compares the result. Saves caused by edits in the view are queued, so those tests
// call settle() before they read the registry.
QJsonObject group(const QString& id, const QString& name, const QString& parent = {}) {
  return test::RecordBuilder::group(id, name).in_group(parent).with_group_name();
}

// Devices made here share one address, so a clone counts as a duplicate of its original. Tests
// that need another address or a serial number set it on the returned record.
QJsonObject device(const QString& id, const QString& name, const QString& parent = {}) {
  return test::RecordBuilder::device(id, name)
      .in_group(parent)
      .ip("10.0.0.1")
      .role("admin")
      .key("/k.id")
      .with_group_name();
}

// "name[child,child]" for every top-level item but the discovery root.
QString shape(const QTreeWidgetItem* item) {
  // Recurses depth first and keeps the order of the children, so a comparison of two texts covers
  // nesting and sibling order at once.
  QString text = item->text(0);
  if (item->childCount() == 0) return text;
  QStringList children;
  for (int i = 0; i < item->childCount(); ++i) children << shape(item->child(i));
  return text + "[" + children.join(',') + "]";
}

QString tree_shape(const TreeSettings& settings) {
  QStringList top;
  QTreeWidget* view = settings.tree();
  for (int i = 0; i < view->topLevelItemCount(); ++i)
    if (view->topLevelItem(i) != settings.disco_root()) top << shape(view->topLevelItem(i));
  return top.join(' ');
}

// Reads what was saved, not what the tree shows, and keeps the order of the records, which some
// tests compare.
QStringList registry_ids() {
  QStringList ids;
  for (const QJsonValue& value : get_database()) ids << value.toObject().value("id").toString();
  return ids;
}

// An unknown id gives an empty object, whose values read as empty strings. A check for a non-empty
// value then fails without a separate test for presence.
QJsonObject registry_record(const QString& id) {
  for (const QJsonValue& value : get_database())
    if (value.toObject().value("id").toString() == id) return value.toObject();
  return {};
}

class TreeSettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Reset on both sides of a test, so it starts without answers left by another and leaves none
    // that refer to its own locals.
    devices::reset_dialog_hooks();
    window_.show();
  }
  void TearDown() override {
    // The tree's callbacks read connections_ and pipeline_requests_, which are declared after
    // tree_ and would be destroyed before it. Ending the tree here keeps both alive for as long as
    // it can call back.
    tree_.reset();
    devices::reset_dialog_hooks();
  }

  // The registry has to be saved before the tree is constructed, because the constructor fills the
  // tree from it. The callbacks are set afterwards, and no test changes a status before that.
  TreeSettings& build(const QJsonArray& registry) {
    save_database(registry);
    tree_ = std::make_unique<TreeSettings>(window_.services());
    // Returns a copy of the map's current entry, so a test can change the map and then notify the
    // tree. An id without an entry means the device has no connection.
    tree_->set_connection_lookup([this](const QString& id) -> std::optional<SecuredConnection> {
      const auto it = connections_.find(id);
      if (it == connections_.end()) return std::nullopt;
      return it->second;
    });
    // Records whom the tree would ask instead of sending anything. Tests count the entries to see
    // that a list is requested once and not on every notice.
    tree_->set_pipelines_request(
        [this](const QJsonObject& record) { pipeline_requests_ << record.value("id").toString(); });
    return *tree_;
  }

  // Replaces the whole entry for the device, so a serial number or an error from an earlier call
  // does not carry over. The map is updated before the notice, because the tree reads the new
  // state through the lookup while handling it.
  void set_status(const QString& id, ConnectionStatus status, const QString& role,
                  const QString& serial = {}) {
    SecuredConnection connection;
    connection.device_id = id;
    connection.connection_status = status;
    connection.user_role = role;
    // Without a serial number device_info stays unset, as for a device that has not reported
    // anything about itself yet.
    if (!serial.isEmpty()) connection.device_info = QJsonObject{{"serial-number", serial}};
    connections_[id] = connection;
    tree_->on_connection_status_changed(id);
  }

  // Tests call this again after an action instead of keeping the pointer, since a save can rebuild
  // the tree and replace its items.
  QTreeWidgetItem* item(const QString& id) const { return tree_->find_device_item(id); }
  QTreeWidgetItem* group_item(const QString& id) const {
    return tree_->tree_widget()->find_item("group", id);
  }

  // Waits for the saves the tree queues until its own event handling is over.
  static void settle() {
    // Several rounds, because handling one queued event can queue another, such as a save that
    // then leads to a rebuild.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  test::TestShellWindow window_;
  std::unique_ptr<TreeSettings> tree_;
  std::map<QString, SecuredConnection> connections_;
  QStringList pipeline_requests_;
};

TEST_F(TreeSettingsTest, LayoutNamesAndDiscoveryRootComeFirst) {
  TreeSettings& settings = build({device("d1", "one")});
  EXPECT_EQ(settings.tree()->objectName(), "mainLeftTree");
  EXPECT_EQ(settings.tree()->columnCount(), 2);
  // Opening on double-click is turned off in the view, as a double-click has its own meaning here:
  // it opens editors or starts a search.
  EXPECT_FALSE(settings.tree()->expandsOnDoubleClick());
  EXPECT_EQ(settings.heading()->text(), "Device management");
  EXPECT_EQ(settings.property("tab_color").toString(), "#AD3335");
  EXPECT_EQ(settings.new_device_button()->text(), "New device");
  EXPECT_EQ(settings.new_device_button()->toolTip(), "Add new device");
  EXPECT_EQ(settings.new_group_button()->text(), "New group");
  EXPECT_EQ(settings.new_group_button()->toolTip(), "Add new group");
  EXPECT_EQ(settings.new_group_button()->font().pointSize(), settings.font().pointSize() - 2);
  ASSERT_EQ(settings.tree()->topLevelItem(0), settings.disco_root());
  EXPECT_EQ(settings.disco_root()->text(0), "Device discovery");
  EXPECT_TRUE(settings.disco_root()->font(0).bold());
  EXPECT_TRUE(settings.disco_root()->isExpanded());

  QTreeWidgetItem* one = item("d1");
  ASSERT_NE(one, nullptr);
  // Either answer is accepted because the font that is found depends on the machine: it may report
  // a fixed pitch or just carry "Mono" in its name.
  EXPECT_TRUE(one->font(1).fixedPitch() || one->font(1).family().contains("Mono"));
  EXPECT_EQ(one->font(1).pointSize(), one->font(0).pointSize() - 2);
  // textAlignment() combines horizontal and vertical flags, so one bit is tested instead of
  // comparing the whole value.
  EXPECT_TRUE(one->textAlignment(1) & Qt::AlignRight);

  settings.repopulate_tree();
  EXPECT_EQ(settings.tree()->topLevelItem(0), settings.disco_root()) << "kept across rebuilds";
}

// The same hierarchy, whatever order the registry lists it in.
TEST_F(TreeSettingsTest, SubGroupBeforeParentBuildsSameTreeAndSavesPreOrder) {
  // Lists dev2 and its group g2 ahead of g1, the group that holds them, so the tree cannot be
  // built correctly in a single pass from top to bottom.
  const QJsonArray registry{device("d2", "dev2", "g2"), group("g2", "inner", "g1"),
                            device("d0", "top"), group("g1", "outer"), device("d1", "dev1", "g1")};
  TreeSettings& settings = build(registry);
  EXPECT_EQ(tree_shape(settings), "outer[inner[dev2],dev1] top");

  // The two groups get opposite states, so a save that wrote the same flag for both, or mixed them
  // up, would show.
  group_item("g2")->setExpanded(false);
  group_item("g1")->setExpanded(true);
  settings.save_tree_as_database();
  // Records are written as the tree is walked: outer (g1), inner (g2) with dev2 (d2), then dev1
  // (d1) and the top-level d0. A parent is therefore stored before its children, whatever the
  // order was before.
  EXPECT_EQ(registry_ids(), (QStringList{"g1", "g2", "d2", "d1", "d0"}));
  EXPECT_EQ(registry_record("g1").value("expanded"), QJsonValue(true));
  EXPECT_EQ(registry_record("g2").value("expanded"), QJsonValue(false));
  EXPECT_EQ(registry_record("d2").value("group_id").toString(), "g2");
  EXPECT_EQ(registry_record("d0").value("group_id").toString(), "");
  // The builders put a group_name into their records, and after a save it has to be present and
  // empty in all of them.
  for (const QJsonValue& value : get_database())
    EXPECT_EQ(value.toObject().value("group_name"), QJsonValue(""));

  // Read back, the saved registry gives the same tree.
  settings.repopulate_tree();
  EXPECT_EQ(tree_shape(settings), "outer[inner[dev2],dev1] top");
  EXPECT_FALSE(group_item("g2")->isExpanded());
  EXPECT_TRUE(group_item("g1")->isExpanded());
}

TEST_F(TreeSettingsTest, MissingParentGoesToTopLevelWithConsistencyError) {
  LogCapture log("*.debug=true");
  TreeSettings& settings =
      build({group("orphan", "lost", "nowhere"), device("d1", "dev", "orphan")});
  EXPECT_EQ(tree_shape(settings), "lost[dev]");
  EXPECT_TRUE(log.contains("There is problem with database consistency on item orphan"));
  settings.save_tree_as_database();
  // Saving writes the place the group has in the tree, so the reference to "nowhere" is replaced
  // by the top level and the registry is consistent from then on.
  EXPECT_EQ(registry_record("orphan").value("group_id").toString(), "");
}

TEST_F(TreeSettingsTest, DeleteGroupMovesSubGroupAndDevicesUp) {
  const QJsonArray registry{group("top", "top"),           group("doomed", "doomed", "top"),
                            group("sub", "sub", "doomed"), device("d1", "one", "doomed"),
                            device("d2", "two", "doomed"), device("d3", "three", "sub")};
  TreeSettings& settings = build(registry);
  QStringList questions;
  auto answer = QMessageBox::No;
  // Holds the answer by reference, so the same hook says No on the first call and Yes on the
  // second. It also checks that No is the default button, so that pressing Enter by mistake
  // deletes nothing.
  devices::dialog_hooks().question = [&](QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton default_button) {
    questions << title + "|" + text;
    EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(default_button, QMessageBox::No);
    return answer;
  };

  settings.delete_group(group_item("doomed"));
  EXPECT_EQ(registry_ids().size(), 6) << "No keeps everything";

  answer = QMessageBox::Yes;
  settings.delete_group(group_item("doomed"));
  settle();
  EXPECT_EQ(questions.last(), "Delete request|Really delete group doomed?");
  // The children of the deleted group take its place under "top": first sub with its own device
  // d3, then d1 and d2. The five other records stay.
  EXPECT_EQ(registry_ids(), (QStringList{"top", "sub", "d3", "d1", "d2"}));
  EXPECT_EQ(registry_record("sub").value("group_id").toString(), "top");
  EXPECT_EQ(registry_record("d1").value("group_id").toString(), "top");
  EXPECT_EQ(registry_record("d2").value("group_id").toString(), "top");
  // Only direct children change their parent. d3 belongs to sub, which moved as a whole, so its
  // group_id stays as it was.
  EXPECT_EQ(registry_record("d3").value("group_id").toString(), "sub");
  EXPECT_EQ(tree_shape(settings), "top[sub[three],one,two]");
}

TEST_F(TreeSettingsTest, DeleteDeviceAsksThenRemovesOnlyIt) {
  TreeSettings& settings = build({device("d1", "one"), device("d2", "two")});
  QString asked;
  devices::dialog_hooks().question = [&](QWidget*, const QString& title, const QString& text, auto,
                                         auto) {
    asked = title + "|" + text;
    return QMessageBox::Yes;
  };
  settings.delete_device(item("d1"));
  // Read without settle(), in contrast to an edit in the view: the deletion is stored by the time
  // delete_device() returns.
  EXPECT_EQ(asked, "Delete request|Really delete connection one?");
  EXPECT_EQ(registry_ids(), QStringList{"d2"});
  EXPECT_EQ(item("d1"), nullptr);
}

TEST_F(TreeSettingsTest, RenameInPlaceChangesOnlyName) {
  QJsonObject original = device("d1", "before");
  // Adds fields that the tree does not display, among them a port and a false flag, so the
  // comparison below notices if a rename drops or resets one.
  original["serial-number"] = "SN-7";
  original["auto_reconnect"] = false;
  original["developer_mode"] = true;
  original["api_port"] = 8080;
  TreeSettings& settings = build({original, group("g1", "grp")});
  // Changing the item's text sends the same change signal as editing it in place, which is what
  // makes the tree store the new name.
  item("d1")->setText(0, "after");
  settle();
  QJsonObject expected = original;
  expected["name"] = "after";
  EXPECT_EQ(registry_record("d1"), expected);

  group_item("g1")->setText(0, "renamed group");
  settle();
  EXPECT_EQ(registry_record("g1").value("name").toString(), "renamed group");

  // Column 1 is the latency, not a name.
  const QString before = QJsonDocument(get_database()).toJson();
  // The latency is also a text change of the item, so it reaches the same handler. It must not
  // cause a write, or every ping would rewrite the registry.
  settings.on_tcp_ping("d1", 0.002);
  settle();
  EXPECT_EQ(QJsonDocument(get_database()).toJson(), before);
}

struct RoleCase {
  const char* role;
  QStringList children;
};

// Found by GoogleTest through its name and used to print the parameter, so a failure names the
// role instead of dumping the bytes of the struct.
void PrintTo(const RoleCase& c, std::ostream* os) { *os << c.role; }

class TreeRoleTest : public TreeSettingsTest, public ::testing::WithParamInterface<RoleCase> {};

TEST_P(TreeRoleTest, ConnectedDeviceGetsEditorsByRoleAndLosesThemOnDisconnectOrError) {
  const RoleCase& c = GetParam();
  build({device("d1", "dev")});
  // Both ways of losing a connection run on the same tree, so the second pass also proves that the
  // editors come back after they were removed.
  for (ConnectionStatus gone : {ConnectionStatus::DISCONNECTED, ConnectionStatus::ERROR}) {
    // The list is cleared for each pass, so the count below covers the requests of one connection.
    pipeline_requests_.clear();
    set_status("d1", ConnectionStatus::CONNECTED, c.role);
    QStringList children;
    for (int i = 0; i < item("d1")->childCount(); ++i) {
      const QTreeWidgetItem* child = item("d1")->child(i);
      const QJsonObject record = shell::Tree::item_record(child);
      // Joins the visible text with the record's type, since the type decides what opening the
      // item does while the text is just what the user reads.
      children << child->text(0) + ":" + record.value("type").toString();
      EXPECT_EQ(record.value("id").toString(), "d1");
      EXPECT_EQ(record.value("ip").toString(), "10.0.0.1");
    }
    EXPECT_EQ(children, c.children);
    // The pipelines are asked for along with the item that will hold them. A viewer gets no
    // editors, so there is no request either.
    EXPECT_EQ(pipeline_requests_.size(), c.children.isEmpty() ? 0 : 1);

    // A repeated notification neither duplicates children nor asks again.
    tree_->on_connection_status_changed("d1");
    EXPECT_EQ(item("d1")->childCount(), c.children.size());
    EXPECT_EQ(pipeline_requests_.size(), c.children.isEmpty() ? 0 : 1);

    // While the device is connecting again its editors stay. They go when it is disconnected or
    // has failed.
    set_status("d1", ConnectionStatus::CONNECTING, c.role);
    EXPECT_EQ(item("d1")->childCount(), c.children.size()) << "kept while working";
    set_status("d1", gone, c.role);
    EXPECT_EQ(item("d1")->childCount(), 0) << conn::status_name(gone).toStdString();
  }
}

// In the order in which the children are shown. The admin case appends "System" to this list
// instead of repeating it.
const QStringList OPERATOR_CHILDREN{"Video streams:streams", "Analytical pipelines:pipelines",
                                    "Alerts and notifications:eventbus"};

INSTANTIATE_TEST_SUITE_P(
    Roles, TreeRoleTest,
    ::testing::Values(RoleCase{"viewer", {}}, RoleCase{"operator", OPERATOR_CHILDREN},
                      RoleCase{"admin", OPERATOR_CHILDREN + QStringList{"System:system"}}),
    [](const auto& info) { return std::string(info.param.role); });

TEST_F(TreeSettingsTest, FirstConnectionStoresSerialNumberOnce) {
  LogCapture log("app.devices.tree.debug=true");
  QJsonObject known = device("d2", "known");
  known["serial-number"] = "OLD";
  build({device("d1", "fresh"), known});
  set_status("d1", ConnectionStatus::CONNECTED, "viewer", "SN-100");
  // d2 reports SN-200, but its record already has a serial number, so "OLD" stays and nothing is
  // logged. Only a record without one is completed.
  set_status("d2", ConnectionStatus::CONNECTED, "viewer", "SN-200");
  EXPECT_EQ(registry_record("d1").value("serial-number").toString(), "SN-100");
  // The item keeps its own copy of the record, so the number has to arrive there as well as in the
  // registry. Otherwise a later action on the item would work with the old record.
  EXPECT_EQ(shell::Tree::item_record(item("d1")).value("serial-number").toString(), "SN-100");
  EXPECT_TRUE(log.contains("Fixed serial number SN-100 in local database for d1"));
  EXPECT_EQ(registry_record("d2").value("serial-number").toString(), "OLD");
  EXPECT_FALSE(log.contains("SN-200"));
}

TEST_F(TreeSettingsTest, PipelineListBecomesSortedChildren) {
  LogCapture log("app.devices.tree.warning=true");
  TreeSettings& settings = build({device("d1", "dev")});
  set_status("d1", ConnectionStatus::CONNECTED, "operator");
  const QJsonArray pipelines{QJsonObject{{"pipeline", "zeta"}, {"status", "running"}},
                             QJsonObject{{"pipeline", "alpha"}, {"status", "unknown"}},
                             QJsonObject{{"pipeline", "mid"}, {"status", "stopped"}}};
  settings.on_pipelines_listed(device("d1", "dev"), pipelines);
  settings.on_pipelines_listed(device("d1", "dev"), pipelines);  // replaces, not appends
  // Looked up after the second result. With the list applied twice, three children instead of six
  // show that the old ones were replaced.
  QTreeWidgetItem* list = settings.tree_widget()->find_item("pipelines", "d1");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->childCount(), 3);
  QStringList names;
  for (int i = 0; i < 3; ++i) {
    const QJsonObject record = shell::Tree::item_record(list->child(i));
    names << list->child(i)->text(0);
    EXPECT_EQ(record.value("type").toString(), "pipeline");
    // In this tree the pipeline's id is stored under "pipeline", whereas the live and archive
    // trees keep it under "stream".
    EXPECT_EQ(record.value("pipeline").toString(), list->child(i)->text(0));
    EXPECT_EQ(record.value("id").toString(), "d1");
  }
  EXPECT_EQ(names, (QStringList{"alpha", "mid", "zeta"}));

  settings.on_pipelines_listed(device("gone", "x"), pipelines);
  EXPECT_TRUE(log.contains("Device not found in tree"));
}

TEST_F(TreeSettingsTest, LatencyTexts) {
  struct Case {
    std::optional<double> seconds;
    const char* text;
  };
  // Zero, negative and absent values mean there is no measurement and give an empty text. Others
  // are rounded to whole milliseconds: 0.0123 s is 12.3 and shows 12, while 0.0127 s is 12.7 and
  // shows 13.
  const Case cases[] = {{0.0, ""},         {-1.0, ""},        {std::nullopt, ""},
                        {0.0123, "12 ms"}, {0.0127, "13 ms"}, {1.5, "1500 ms"}};
  for (const Case& c : cases)
    EXPECT_EQ(TreeSettings::latency_text(c.seconds), c.text)
        << (c.seconds ? std::to_string(*c.seconds) : "none");
}

TEST_F(TreeSettingsTest, LatencyColumnForRegisteredAndDiscoveredDevices) {
  TreeSettings& settings = build({device("d1", "dev")});
  settings.on_device_discovered(
      "SNX", QJsonObject{{"ips", QJsonObject{{"eth0", QJsonObject{{"inet", "10.1.1.5"}}}}}});
  settings.on_tcp_ping("d1", 0.0123);
  // A discovered address has no registry id. Its item is found by the serial number and the
  // interface joined with a colon, here SNX and eth0.
  settings.on_tcp_ping("SNX:eth0", 0.004);
  EXPECT_EQ(item("d1")->text(1), "12 ms");
  EXPECT_EQ(item("SNX:eth0")->text(1), "4 ms");
  // A negative value clears the column, so a device that stops answering does not keep its last
  // latency.
  settings.on_tcp_ping("d1", -1);
  EXPECT_EQ(item("d1")->text(1), "");
}

TEST_F(TreeSettingsTest, DiscoveryBranchShowsAddressesAndRegisteredName) {
  QJsonObject known = device("d1", "Known box");
  known["serial-number"] = "SN-1";
  TreeSettings& settings = build({known});
  const QJsonObject reply{{"ips", QJsonObject{{"eth0", QJsonObject{{"inet", "10.1.1.5"}}},
                                              {"wlan0", QJsonObject{{"inet", "10.2.2.5"}}}}}};
  settings.on_device_discovered("SN-1", reply);
  settings.on_device_discovered(
      "SN-2", QJsonObject{{"ips", QJsonObject{{"eth0", QJsonObject{{"inet", "10.1.1.9"}}}}}});
  settings.on_device_discovered("SN-1", reply);  // again: children replaced
  QTreeWidgetItem* root = settings.disco_root();
  // Three replies came from two devices. The repeated one for SN-1 updates its branch and adds no
  // second one.
  ASSERT_EQ(root->childCount(), 2);
  // SN-1 belongs to a registered device, so its name is shown. SN-2 is unknown and appears with
  // its serial number behind "SN:".
  EXPECT_EQ(root->child(0)->text(0), "Known box");
  EXPECT_EQ(root->child(1)->text(0), "SN:SN-2");
  ASSERT_EQ(root->child(0)->childCount(), 2);
  const QJsonObject address = shell::Tree::item_record(root->child(0)->child(0));
  // The record looks like a device so that a connection can be set up from it, and the
  // "discovered" flag tells it apart from a registered one. The name is the address itself.
  EXPECT_EQ(address, (QJsonObject{{"id", "SN-1:eth0"},
                                  {"name", "10.1.1.5"},
                                  {"type", "device"},
                                  {"ip", "10.1.1.5"},
                                  {"discovered", true},
                                  {"sn", "SN-1"}}));
  EXPECT_EQ(root->child(0)->child(0)->text(0), "10.1.1.5");

  settings.on_discovery_status("searching 3s");
  EXPECT_EQ(root->text(0), "Device discovery (searching 3s)");
  // A status of blanks counts as no status: the parentheses disappear instead of staying empty.
  settings.on_discovery_status("  ");
  EXPECT_EQ(root->text(0), "Device discovery");

  // Renaming a discovered item writes nothing.
  root->child(0)->child(0)->setText(0, "edited");
  settle();
  EXPECT_EQ(registry_ids(), QStringList{"d1"});
  // The whole record is compared, so the edit of a discovered address under "Known box" must not
  // touch the registered device with the same serial number.
  EXPECT_EQ(registry_record("d1"), known);
}

QStringList menu_texts(QMenu* menu) {
  QStringList texts;
  if (!menu) return {"<none>"};
  for (QAction* action : menu->actions()) texts << (action->isSeparator() ? "-" : action->text());
  delete menu;
  return texts;
}

TEST_F(TreeSettingsTest, ContextMenusByItemKind) {
  TreeSettings& settings = build({group("g1", "grp"), device("d1", "dev", "g1")});
  settings.on_device_discovered(
      "SN-9", QJsonObject{{"ips", QJsonObject{{"eth0", QJsonObject{{"inet", "10.1.1.5"}}}}}});
  const QStringList device_menu{"Connect device",
                                "-",
                                "Edit device connection settings",
                                "Clone device connection settings",
                                "-",
                                "Delete device connection settings"};
  EXPECT_EQ(menu_texts(settings.build_context_menu(item("d1"))), device_menu);
  set_status("d1", ConnectionStatus::CONNECTING, "admin");
  // The first entry follows the state. A device that is still connecting already offers to
  // disconnect, so the user can stop an attempt, while one that failed offers to connect again.
  EXPECT_EQ(menu_texts(settings.build_context_menu(item("d1"))).first(), "Disconnect device");
  set_status("d1", ConnectionStatus::CONNECTED, "admin");
  EXPECT_EQ(menu_texts(settings.build_context_menu(item("d1"))).first(), "Disconnect device");
  set_status("d1", ConnectionStatus::ERROR, "admin");
  EXPECT_EQ(menu_texts(settings.build_context_menu(item("d1"))).first(), "Connect device");

  EXPECT_EQ(
      menu_texts(settings.build_context_menu(group_item("g1"))),
      (QStringList{"Setup new device connection here", "-", "Add group here", "Delete group"}));
  // The menu belongs to the address below a discovered device. The device's own item and the
  // discovery root have none, as the next checks show.
  EXPECT_EQ(menu_texts(settings.build_context_menu(settings.disco_root()->child(0)->child(0))),
            QStringList{"Setup new device connection"});
  EXPECT_EQ(menu_texts(settings.build_context_menu(settings.disco_root())), QStringList{"<none>"});
  EXPECT_EQ(menu_texts(settings.build_context_menu(settings.disco_root()->child(0))),
            QStringList{"<none>"});
}

TEST_F(TreeSettingsTest, ExpertModeAddsSshConnection) {
  // The setting is saved and the caches are dropped before the tree is built, so no value read
  // earlier can hide the change.
  set_settings_ui_value("expert_mode", true);
  reset_settings_caches();
  TreeSettings& settings = build({device("d1", "dev")});
  const QStringList texts = menu_texts(settings.build_context_menu(item("d1")));
  EXPECT_EQ(texts.mid(texts.size() - 2), (QStringList{"-", "Open ssh connection"}));
}

TEST_F(TreeSettingsTest, DoubleClickOpensEditorWindowsOnly) {
  TreeSettings& settings = build({group("g1", "grp"), device("d1", "dev", "g1")});
  QStringList opened;
  // Notes the type and the pipeline of the record instead of opening a window. Types without a
  // pipeline leave the part after the colon empty.
  settings.set_window_opener([&](const QJsonObject& record) {
    opened << record.value("type").toString() + ":" + record.value("pipeline").toString();
  });
  set_status("d1", ConnectionStatus::CONNECTED, "admin");
  settings.on_pipelines_listed(device("d1", "dev"),
                               {QJsonObject{{"pipeline", "p1"}, {"status", "running"}}});
  // Double-clicks every item but the discovery root, which starts a search instead. The group and
  // the device are included and must open nothing.
  for (QTreeWidgetItem* each : settings.tree_widget()->all_items())
    if (each != settings.disco_root()) settings.on_item_double_clicked(each, 0);
  opened.sort();
  EXPECT_EQ(opened, (QStringList{"eventbus:", "pipeline:p1", "streams:", "system:"}));
  // The pipelines item asks for the list again (once on connecting, once now).
  EXPECT_EQ(pipeline_requests_, (QStringList{"d1", "d1"}));
}

TEST_F(TreeSettingsTest, NewGroupAtTopAndInsideGroup) {
  TreeSettings& settings = build({group("g1", "grp")});
  QString next_name = "ab";
  devices::dialog_hooks().exec_dialog = [&](QDialog& dialog) {
    auto& groups = dynamic_cast<devices::AddGroupDialog&>(dialog);
    groups.name_edit()->setText(next_name);
    // Answers as a user could: the dialog is accepted only if its OK button is enabled, so the
    // name "ab" ends as a cancelled dialog and no group is added.
    return groups.buttons()->button(QDialogButtonBox::Ok)->isEnabled() ? QDialog::Accepted
                                                                       : QDialog::Rejected;
  };
  settings.new_group();  // "ab" is refused by the dialog
  EXPECT_EQ(registry_ids(), QStringList{"g1"});

  next_name = "Top group";
  settings.new_group();
  next_name = "Inner group";
  settings.new_group(group_item("g1"));
  const QJsonArray saved = get_database();
  ASSERT_EQ(saved.size(), 3);
  QMap<QString, QString> parents;
  for (const QJsonValue& value : saved) {
    const QJsonObject record = value.toObject();
    EXPECT_EQ(record.value("type").toString(), "group");
    if (record.value("id") != "g1") {
      // The length of a UUID written with its hyphens and without braces: 32 digits and 4 hyphens.
      EXPECT_EQ(record.value("id").toString().size(), 36);
    }
    // Collected by name, because the ids of the new groups are made up when they are created and
    // cannot be known here.
    parents.insert(record.value("name").toString(), record.value("group_id").toString());
  }
  EXPECT_EQ(parents.value("Top group"), "");
  EXPECT_EQ(parents.value("Inner group"), "g1");
}

TEST_F(TreeSettingsTest, NewDeviceInGroupGetsUuidAndEditKeepsSerialNumber) {
  QJsonObject known = device("d1", "known", "g1");
  known["serial-number"] = "SN-KEEP";
  TreeSettings& settings = build({group("g1", "grp"), known});
  devices::dialog_hooks().exec_dialog = [&](QDialog& dialog) {
    auto& edit = dynamic_cast<devices::EditDeviceDialog&>(dialog);
    // The id field is empty for a new device and filled for an existing one, so one hook can serve
    // both calls and leave the name of d1 alone.
    if (edit.id_edit()->text().isEmpty()) edit.name_edit()->setText("added");
    edit.ip_edit()->setText("10.9.9.9:2200");
    return QDialog::Accepted;
  };
  settings.new_device(group_item("g1"));
  // The item is looked up after new_device() has returned, since the save in between may have
  // rebuilt the tree.
  settings.edit_device(item("d1"));

  const QJsonArray saved = get_database();
  ASSERT_EQ(saved.size(), 3);
  const QJsonObject edited = registry_record("d1");
  EXPECT_EQ(edited.value("serial-number").toString(), "SN-KEEP");
  EXPECT_EQ(edited.value("ip").toString(), "10.9.9.9:2200");
  EXPECT_EQ(edited.value("group_id").toString(), "g1");
  EXPECT_EQ(edited.value("grafana_api_key").toString(), "");
  // The group is saved first, as the parent of both devices, so the new one is at position 1 or 2.
  // Which of the two is not part of what is tested.
  const QJsonObject added = saved.at(2).toObject().value("name") == "added"
                                ? saved.at(2).toObject()
                                : saved.at(1).toObject();
  EXPECT_EQ(added.value("name").toString(), "added");
  EXPECT_EQ(added.value("id").toString().size(), 36);
  EXPECT_EQ(added.value("group_id").toString(), "g1");
  // The new device has not been connected, so it must not take over the serial number of the other
  // device in the group.
  EXPECT_FALSE(added.contains("serial-number"));
}

TEST_F(TreeSettingsTest, CancelledDialogsWriteNothing) {
  TreeSettings& settings = build({device("d1", "dev")});
  const QByteArray before = QJsonDocument(get_database()).toJson();
  // Every dialog is cancelled, whichever class it is, so one hook covers adding, grouping, editing
  // and cloning. The registry is compared as bytes, which would show a reordering too.
  devices::dialog_hooks().exec_dialog = [](QDialog&) { return QDialog::Rejected; };
  settings.new_device();
  settings.new_group();
  settings.edit_device(item("d1"));
  settings.clone_device(item("d1"));
  EXPECT_EQ(QJsonDocument(get_database()).toJson(), before);
}

TEST_F(TreeSettingsTest, CloneAndDiscoveredSetupAddNewDevices) {
  TreeSettings& settings = build({device("d1", "dev")});
  settings.on_device_discovered(
      "SN-5", QJsonObject{{"ips", QJsonObject{{"eth0", QJsonObject{{"inet", "10.1.1.5"}}}}}});
  QStringList dialog_names;
  devices::dialog_hooks().exec_dialog = [&](QDialog& dialog) {
    auto& edit = dynamic_cast<devices::EditDeviceDialog&>(dialog);
    // The id is recorded along with the fields. It has to be empty for a clone and for a
    // discovered device, or saving would overwrite the original instead of adding a device.
    dialog_names << edit.name_edit()->text() + "|" + edit.ip_edit()->text() + "|" +
                        edit.id_edit()->text();
    return QDialog::Accepted;
  };
  // A clone shares the address of its original: the user is asked, naming it.
  QStringList questions;
  devices::dialog_hooks().question = [&](QWidget*, const QString&, const QString& text, auto,
                                         auto) {
    questions << text;
    return QMessageBox::Yes;
  };
  settings.clone_device(item("d1"));
  // A double-click on a discovered address opens the same dialog as setting up a device, filled
  // with a name made from the serial number and the address.
  settings.on_item_double_clicked(settings.disco_root()->child(0)->child(0), 0);
  EXPECT_EQ(dialog_names, (QStringList{"dev|10.0.0.1|", "Device SN-5|10.1.1.5|"}));
  ASSERT_EQ(questions.size(), 1) << "only the clone shares an address";
  EXPECT_TRUE(questions[0].contains("10.0.0.1") && questions[0].contains("\"dev\""))
      << questions[0].toStdString();
  const QJsonArray saved = get_database();
  ASSERT_EQ(saved.size(), 3);
  QSet<QString> ids;
  for (const QJsonValue& value : saved) {
    ids.insert(value.toObject().value("id").toString());
    EXPECT_FALSE(value.toObject().contains("discovered"));
  }
  // A set drops duplicates, so three entries for three records mean that the clone and the
  // discovered device have ids of their own.
  EXPECT_EQ(ids.size(), 3);
}

TEST_F(TreeSettingsTest, SaveEmitsDatabaseChangedAndRebuilds) {
  TreeSettings& settings = build({device("d1", "dev")});
  QStringList emitted;
  QObject::connect(&window_, &shell::ShellWindow::database_changed,
                   [&](const QString& text) { emitted << text; });
  settings.save_tree_as_database();
  // One save gives one notice. Listeners receive the text "True", not a boolean.
  EXPECT_EQ(emitted, QStringList{"True"});
  EXPECT_NE(item("d1"), nullptr);
  // The discovery root and d1: the rebuild after the save neither repeats the device nor loses the
  // root.
  EXPECT_EQ(settings.tree()->topLevelItemCount(), 2);
}

TEST_F(TreeSettingsTest, DropSavesNewPosition) {
  TreeSettings& settings = build({group("g1", "grp"), device("d1", "dev")});
  QTreeWidget* view = settings.tree();
  // What a drop of the device onto the group leaves in the view.
  QTreeWidgetItem* moved = view->takeTopLevelItem(view->indexOfTopLevelItem(item("d1")));
  group_item("g1")->addChild(moved);
  // The signal is sent by hand because the move was made directly on the items. On it the tree
  // reads the new positions and queues a save, so the registry is checked after settle().
  Q_EMIT settings.tree_widget()->tree()->drop_event(group_item("g1"));
  settle();
  EXPECT_EQ(registry_record("d1").value("group_id").toString(), "g1");
}

TEST_F(TreeSettingsTest, ThemeChangeRebuildsTreeButKeepsDiscoveryRoot) {
  // Sets a known starting theme, so the switch below is a real change whichever theme an earlier
  // test left behind.
  shell::set_app_theme("qtmodern-dark");
  TreeSettings& settings = build({group("g1", "grp"), device("d1", "dev", "g1")});
  settings.show();
  QTreeWidgetItem* root = settings.disco_root();
  int rebuilt = 0;
  // Counts rows added at the top level, where the parent index is invalid. The discovery root
  // stays in place, so such rows come from the registry's items being put back.
  QObject::connect(settings.tree()->model(), &QAbstractItemModel::rowsInserted,
                   [&](const QModelIndex& parent) { rebuilt += parent.isValid() ? 0 : 1; });
  shell::set_app_theme("qtmodern-light");
  QCoreApplication::processEvents();
  EXPECT_GE(rebuilt, 1);
  // The same pointer before and after: the root is carried over, so results found so far survive a
  // change of theme.
  EXPECT_EQ(settings.disco_root(), root);
  EXPECT_EQ(tree_shape(settings), "grp[dev]");
  const int after_first = rebuilt;
  shell::set_app_theme("qtmodern-light");
  QCoreApplication::processEvents();
  EXPECT_EQ(rebuilt, after_first) << "the same theme again rebuilds nothing";
}

// Only loopback exists in the test's namespace, so the search finds nothing;
// what matters is whether a double-click starts one.
TEST_F(TreeSettingsTest, DoubleClickOnDiscoveryRootStartsSearchOnlyWhenIdle) {
  QThreadPool pool;
  conn::DiscoveryOptions options;
  options.interface_address = QHostAddress::LocalHost;
  // Short times let a whole search begin and end inside the waits below, which allow 5 and 10
  // seconds.
  options.search_interval = std::chrono::milliseconds(1500);
  options.broadcast_interval = std::chrono::milliseconds(300);
  options.receive_timeout = std::chrono::milliseconds(100);
  conn::DeviceDiscoverer disco(&pool, options);
  // Given to the window before the tree is built, so the tree finds the discoverer among its
  // services.
  window_.set_disco_man(&disco);
  TreeSettings& settings = build({});
  const QJsonObject reply{{"ips", QJsonObject{{"eth0", QJsonObject{{"inet", "10.1.1.5"}}}}}};
  ASSERT_TRUE(QTest::qWaitFor([&] { return disco.discovery_in_progress(); }, 5000));
  // Puts one device under the root as a marker. A new search clears the root, so the child count
  // tells whether the double-click started one.
  settings.on_device_discovered("SN-1", reply);
  settings.on_item_double_clicked(settings.disco_root(), 0);
  EXPECT_EQ(settings.disco_root()->childCount(), 1) << "a running search is left alone";

  ASSERT_TRUE(QTest::qWaitFor([&] { return !disco.discovery_in_progress(); }, 10000));
  // Collapsed by hand, so the check below shows that starting a search opens the root again.
  settings.disco_root()->setExpanded(false);
  settings.on_item_double_clicked(settings.disco_root(), 0);
  EXPECT_EQ(settings.disco_root()->childCount(), 0);
  EXPECT_TRUE(settings.disco_root()->isExpanded());
  EXPECT_TRUE(QTest::qWaitFor([&] { return disco.discovery_in_progress(); }, 5000));
  disco.close_all();
  // The discoverer is a local of this test, while the window lasts until the fixture is gone, so
  // the window must not keep a pointer to it.
  window_.set_disco_man(nullptr);
}

TEST_F(TreeSettingsTest, AutoselectFiltersExpandsAndMarksSearchBox) {
  TreeSettings& settings =
      build({group("g1", "grp"), device("d1", "camera-7", "g1"), device("d2", "other")});
  // The group is collapsed first, so the check below proves that the filter opens the way to a
  // match inside it.
  group_item("g1")->setExpanded(false);
  settings.autoselect("camera");
  EXPECT_EQ(settings.tree_widget()->search_box()->text(), "camera");
  EXPECT_TRUE(group_item("g1")->isExpanded());
  EXPECT_TRUE(settings.tree_widget()->search_box()->property("autoselected").toBool());
  EXPECT_FALSE(item("d1")->isHidden());
  EXPECT_TRUE(item("d2")->isHidden());
}

// The filter stays on what the user typed, whatever rebuilds the tree or adds
// to it: a registry change, a device that connects later (the welcome tab's
// quick steps filter before any device is connected).
TEST_F(TreeSettingsTest, FilterHoldsThroughRebuildsAndItemsAddedLater) {
  TreeSettings& settings =
      build({group("g1", "grp"), device("d1", "camera-7", "g1"), device("d2", "other")});
  settings.autoselect("camera");
  ASSERT_TRUE(item("d2")->isHidden());

  // Renaming d2 through the registry causes a rebuild, which creates fresh and visible items. The
  // filter has to be applied to them again.
  window_.registry().edit([](RegistryEdit& edit) { edit.rename("d2", "still other"); });
  settle();
  EXPECT_FALSE(item("d1")->isHidden());
  EXPECT_TRUE(item("d2")->isHidden()) << "the rebuild showed everything again";

  // No device is connected, so there is no "System" item to match. Everything is hidden and the
  // hint explains what is needed to see one.
  settings.autoselect("System");
  EXPECT_TRUE(item("d1")->isHidden());
  EXPECT_TRUE(settings.filter_hint()->isVisibleTo(&settings));
  EXPECT_TRUE(settings.filter_hint()->text().contains("admin role"))
      << settings.filter_hint()->text().toStdString();
  set_status("d1", ConnectionStatus::CONNECTED, "admin");
  QTreeWidgetItem* system = settings.tree_widget()->find_item("system", "d1");
  ASSERT_NE(system, nullptr);
  // The item was added after the filter was set, so the filter must have been applied again: the
  // match and its device are shown, its sibling "streams" is not.
  EXPECT_FALSE(system->isHidden());
  EXPECT_FALSE(item("d1")->isHidden()) << "the match shows its device";
  EXPECT_TRUE(settings.tree_widget()->find_item("streams", "d1")->isHidden());
  settings.autoselect("System");
  // Filtering again for the same text now finds an item, so the hint is no longer needed.
  EXPECT_FALSE(settings.filter_hint()->isVisibleTo(&settings));
}

// A device that lists absurdly many pipelines gets a usable tree, and says so.
TEST_F(TreeSettingsTest, AHugePipelineListIsCutAndLogged) {
  LogCapture log("app.devices.tree.warning=true");
  TreeSettings& settings = build({device("d1", "dev")});
  set_status("d1", ConnectionStatus::CONNECTED, "operator");
  QJsonArray pipelines;
  // The numbers are padded to six digits, p000000 to p299999, so the order by text is the same as
  // the order by number.
  for (int i = 0; i < 300000; ++i)
    pipelines.append(QJsonObject{{"pipeline", QStringLiteral("p%1").arg(i, 6, 10, QChar('0'))},
                                 {"status", "running"}});
  settings.on_pipelines_listed(device("d1", "dev"), pipelines);
  QTreeWidgetItem* list = settings.tree_widget()->find_item("pipelines", "d1");
  ASSERT_NE(list, nullptr);
  // The limit applies to the items created, while the message names the full count, so the user
  // can tell that the list is not complete.
  EXPECT_EQ(list->childCount(), devices::MAX_LISTED_ITEMS);
  EXPECT_TRUE(log.contains("listed 300000 pipelines; the first 2000 are shown"));
}

// A device in trouble says why in its tool tip, and when it is tried again.
TEST_F(TreeSettingsTest, TooltipNamesTheFailureAndTheNextAttempt) {
  build({device("d1", "dev")});
  // Built by hand because set_status() has no parameters for the error and the next attempt.
  SecuredConnection connection;
  connection.device_id = "d1";
  connection.connection_status = ConnectionStatus::ERROR;
  connection.last_error = "aiops@10.0.0.1: Permission denied (publickey).";
  // An hour ahead, so the attempt is still in the future when the tool tip is made and its time is
  // printed.
  connection.next_attempt_at = QDateTime::currentDateTime().addSecs(3600);
  connections_["d1"] = connection;
  tree_->on_connection_status_changed("d1");
  const QString tip = item("d1")->toolTip(0);
  EXPECT_TRUE(tip.contains("ERROR")) << tip.toStdString();
  EXPECT_TRUE(tip.contains("Last failure: aiops@10.0.0.1: Permission denied (publickey)."))
      << tip.toStdString();
  EXPECT_TRUE(tip.contains("Next attempt at " + connection.next_attempt_at->toString("HH:mm:ss")))
      << tip.toStdString();
}

// One connection state and the exact text expected for it. An empty error means no failure has
// happened, and an empty next_in_s means that no further attempt is planned, which is not the same
// as one due now (0).
struct ProblemCase {
  const char* name;
  ConnectionStatus status;
  std::optional<QString> error;
  std::optional<int> next_in_s;  // from "now"
  const char* expected;
};

class ConnectionProblemTest : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(ConnectionProblemTest, SaysWhatTheUserNeeds) {
  const ProblemCase& c = GetParam();
  // A fixed time is passed in, so the expected texts can contain clock times without depending on
  // when the test runs.
  const QDateTime now(QDate(2026, 12, 21), QTime(14, 0, 0));
  SecuredConnection connection;
  connection.connection_status = c.status;
  connection.last_error = c.error;
  if (c.next_in_s) connection.next_attempt_at = now.addSecs(*c.next_in_s);
  EXPECT_EQ(devices::connection_problem_text(connection, now).toStdString(), c.expected);
}

// A connected device says nothing, even with an old error, and neither does one that has not
// failed yet. An attempt in 90 seconds is shown as 14:00:00 plus 1:30, that is 14:01:30, and one
// due in 0 seconds as "at the next check".
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionProblemTest,
    ::testing::Values(
        ProblemCase{"connected_says_nothing", ConnectionStatus::CONNECTED, "old", 30, ""},
        ProblemCase{"no_failure_yet", ConnectionStatus::DISCONNECTED, std::nullopt, 30, ""},
        ProblemCase{"due_later", ConnectionStatus::ERROR, "Host key for [h]:22 has changed", 90,
                    "Last failure: Host key for [h]:22 has changed\nNext attempt at 14:01:30"},
        ProblemCase{"due_now", ConnectionStatus::DISCONNECTED, "Connection refused", 0,
                    "Last failure: Connection refused\nNext attempt at the next check"},
        ProblemCase{"not_automatic", ConnectionStatus::ERROR, "Connection refused", std::nullopt,
                    "Last failure: Connection refused\nNot connected again automatically"}),
    [](const auto& info) { return std::string(info.param.name); });

// One way of adding a device next to the registered one, and whether the user has to confirm it.
struct DuplicateCase {
  const char* name;
  bool clone;  // of the registered device (which carries its serial number), else a new one
  const char* ip;
  bool asked;
};

class DuplicateDeviceTest : public TreeSettingsTest,
                            public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(DuplicateDeviceTest, AddingAKnownAddressOrSerialAsks) {
  const DuplicateCase& c = GetParam();
  QJsonObject known = device("d1", "gate camera");
  // The registered address includes a port, so the cases can tell the same host with another port
  // from the same address.
  known["ip"] = "gate.site:2200";
  known["serial-number"] = "SN-1";
  TreeSettings& settings = build({known});
  QStringList questions;
  // Answers No, so a case that asks ends with one record and a case that does not ask ends with
  // two. The count below therefore confirms the answer was respected.
  devices::dialog_hooks().question = [&](QWidget*, const QString&, const QString& text, auto,
                                         auto) {
    questions << text;
    return QMessageBox::No;
  };
  devices::dialog_hooks().exec_dialog = [&](QDialog& dialog) {
    auto& edit = dynamic_cast<devices::EditDeviceDialog&>(dialog);
    edit.name_edit()->setText("new");
    // Overwrites the address even for a clone, so a question there cannot come from the copied
    // address.
    edit.ip_edit()->setText(c.ip);
    return QDialog::Accepted;
  };
  if (c.clone)
    settings.clone_device(item("d1"));
  else
    settings.new_device();
  ASSERT_EQ(questions.size(), c.asked ? 1 : 0);
  if (c.asked) {
    EXPECT_TRUE(questions[0].contains("\"gate camera\"")) << questions[0].toStdString();
  }
  EXPECT_EQ(get_database().size(), c.asked ? 1 : 2) << "No keeps it out";
}

// Upper and lower case do not matter in an address, but the port does: "gate.site" without :2200
// is another device. The clone has a new address and is still asked about, because it carries the
// serial number SN-1 of its original.
INSTANTIATE_TEST_SUITE_P(
    Cases, DuplicateDeviceTest,
    ::testing::Values(DuplicateCase{"same_address", false, "gate.site:2200", true},
                      DuplicateCase{"same_address_other_case", false, "GATE.site:2200", true},
                      DuplicateCase{"same_host_other_port", false, "gate.site", false},
                      DuplicateCase{"clone_keeps_the_serial_number", true, "10.9.9.9", true},
                      DuplicateCase{"new_address_and_no_serial", false, "10.9.9.9", false}),
    [](const auto& info) { return std::string(info.param.name); });

// On a full disk a failed write is said in words, and the registry stays whole.
TEST_F(TreeSettingsTest, AFullDiskIsToldInWordsWhenTheSerialNumberIsStored) {
  const QString folder = QDir::home().filePath(".corvexa-gui");
  // The small file system is mounted before build() saves anything, so the registry lies on it
  // from the start. Where mounting is not possible the test is skipped, as it could not fill the
  // disk.
  if (!test::mount_small_filesystem(folder, "400k"))
    GTEST_SKIP() << "no mount namespace for a small file system here";
  QJsonArray registry;
  for (int i = 0; i < 600; ++i) registry.append(device(QStringLiteral("d%1").arg(i), "camera"));
  TreeSettings& settings = build(registry);
  // Read before the disk is filled, as the state that has to survive the failed write.
  const QByteArray good = test::read_file(folder + "/database.json");
  ASSERT_TRUE(test::fill_filesystem(folder, 1000));
  QStringList warnings;
  devices::dialog_hooks().warning = [&](QWidget*, const QString&, const QString& text) {
    warnings << text;
  };
  // The device has no serial number stored, so this first connection makes the tree write the
  // registry, and that write runs out of space.
  set_status("d1", ConnectionStatus::CONNECTED, "viewer", "SN-100");
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings[0].contains("No space left on device")) << warnings[0].toStdString();
  // Compared byte for byte: the old file has to stay complete, not cut short by the part that
  // still fitted.
  EXPECT_EQ(test::read_file(folder + "/database.json"), good);
  (void)settings;
}
// The device tree, the live and archive trees and the device dialog are views
// and an editor of one registry: whatever one changes, all show at once.
TEST_F(TreeSettingsTest, TreesAndTheDialogShareOneRegistry) {
  TreeSettings& settings = build({group("g1", "site"), device("d1", "gate", "g1")});
  devices::TreeLiveStream live(window_.services());
  devices::TreeArchStream archive(window_.services());
  // Gives name@group for d1 in each of the three trees, so one text shows whether they agree. It
  // needs the device to be inside a group, which is why the last check, after the group is
  // deleted, does not use it.
  auto names = [&] {
    QStringList seen;
    for (shell::Tree* tree : {settings.tree_widget(), live.tree(), archive.tree()}) {
      QTreeWidgetItem* found = tree->find_item("device", "d1");
      seen << (found ? found->text(0) + "@" + found->parent()->text(0) : QString("-"));
    }
    return seen.join(' ');
  };
  EXPECT_EQ(names(), "gate@site gate@site gate@site");

  devices::dialog_hooks().exec_dialog = [](QDialog& dialog) {
    dynamic_cast<devices::EditDeviceDialog&>(dialog).name_edit()->setText("north gate");
    return QDialog::Accepted;
  };
  settings.edit_device(item("d1"));
  // No settle() is needed here: the trees have followed by the time the dialog's change is stored.
  // The rename in the view below is queued and does need it.
  EXPECT_EQ(names(), "north gate@site north gate@site north gate@site");

  item("d1")->setText(0, "main gate");
  settle();
  EXPECT_EQ(names(), "main gate@site main gate@site main gate@site");
  EXPECT_EQ(registry_record("d1").value("key").toString(), "/k.id") << "the dialog kept the rest";

  devices::dialog_hooks().question = [](auto, auto, auto, auto, auto) { return QMessageBox::Yes; };
  settings.delete_group(group_item("g1"));
  // The items are looked up again, as the deletion changed the registry and the trees were rebuilt
  // from it.
  for (shell::Tree* tree : {settings.tree_widget(), live.tree(), archive.tree()}) {
    QTreeWidgetItem* found = tree->find_item("device", "d1");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->parent(), nullptr) << "the device moved up with its group gone";
  }
}
}  // namespace
