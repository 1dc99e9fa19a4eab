// The device tree and its dialog against a simulated device through real ssh:
// a device added through the dialog, its connection test trusting the unknown
// host key, then connecting it from the tree, which shows its editors, its
// pipelines and its latency.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "api/api_async_comunicator.h"
#include "api/connection_lookup.h"
#include "conn/device_measurements.h"
#include "conn/secured_connection_manager.h"
#include "core/settings.h"
#include "devices/dialog_hooks.h"
#include "devices/edit_device_dialog.h"
#include "devices/tree_settings.h"
#include "shell/tree.h"
#include "support/device_testbed.h"
#include "support/test_shell_window.h"
#include "support/testbed_connections.h"

namespace {

using namespace corvexa;
using namespace std::chrono_literals;

// Joins the connection manager, the edit dialog and the device tree against one simulated device
// and polls the Qt event loop until the tree shows the expected result. The first test begins with
// an empty registry and lets the dialog create the record, then connects by the id found in it;
// the second puts a ready record in the registry and changes its role. In both, the manager goes
// into the window before the tree is built from window.services(), since the tree works through
// those services. Both close the manager as their last step, while the window and tree still
// exist.
conn::SecuredConnectionOptions testbed_options() {
  auto options = corvexa::test::testbed_connection_options(23100);
  options.timing.maintenance_period = 500ms;
  return options;
}

// The steps build on one another: the connection half uses the id from the record saved by the
// dialog half, and the pipelines and latency can appear only once that connection is up.
TEST(DeviceTreeTestbed, AddTestTrustConnectAndShowEditors) {
  test::DeviceTestbed bed(1, get_settings_dir());
  ASSERT_TRUE(bed.ok()) << bed.error().toStdString();
  const test::SimulatedDevice& sim = bed.device(1);
  // The device is added by the user here, and its host key is not known yet.
  save_database({});
  {
    // Truncate leaves an empty file, so the size check after the dialog proves that trusting the
    // key wrote to it. The inner scope closes the file before the connection manager starts.
    QFile known_hosts(get_settings_path("known_hosts"));
    ASSERT_TRUE(known_hosts.open(QIODevice::WriteOnly | QIODevice::Truncate));
  }

  conn::SecuredConnectionManager cman(testbed_options());
  cman.defered_start();
  api::ComunicatorHooks hooks;
  hooks.get_connection = api::lookup_in(cman);
  api::ApiAsyncComunicator api(hooks);
  conn::PingTimings timings;
  timings.timeout = 500ms;
  timings.interval = 400ms;
  // The measurements learn a device's address through this callback. An unknown id, or a
  // connection without an address yet, gives an empty string.
  conn::DeviceMeasurements mman({.registry = {},
                                 .connection_ip =
                                     [&cman](const QString& id) {
                                       const auto connection = cman.get_connection(id);
                                       return connection && connection->ip ? *connection->ip
                                                                           : QString();
                                     },
                                 .timings = timings,
                                 .echo = {}});
  QObject::connect(&cman, &conn::SecuredConnectionManager::connection_status_changed, &mman,
                   &conn::DeviceMeasurements::on_connection_status_changed);
  test::TestShellWindow window;
  window.set_cman(&cman);
  window.set_api(&api);
  window.set_mman(&mman);
  window.show();

  devices::TreeSettings tree(window.services());
  int trust_questions = 0;
  devices::dialog_hooks().question = [&](QWidget*, const QString&, const QString& text, auto,
                                         auto) {
    ++trust_questions;
    EXPECT_TRUE(text.contains(sim.ip)) << text.toStdString();
    return QMessageBox::Yes;
  };
  QString serial_seen, status_seen;
  // Runs in place of the dialog's own exec(), inside tree.new_device(), and its return value
  // becomes the dialog's result. It may therefore fill in the fields, wait for the connection test
  // and then accept as a user would.
  devices::dialog_hooks().exec_dialog = [&](QDialog& dialog) {
    auto& edit = dynamic_cast<devices::EditDeviceDialog&>(dialog);
    edit.name_edit()->setText("simulated");
    edit.ip_edit()->setText(sim.ip);
    edit.role_combo()->setCurrentText("admin");
    edit.key_edit()->setText(bed.key("admin"));
    edit.connection_test()->test_button()->click();
    // Refused for the unknown key, trusted, then run again.
    const bool done = QTest::qWaitFor(
        [&] {
          return trust_questions == 1 && !edit.connection_test()->is_running() &&
                 !edit.status_edit()->text().isEmpty();
        },
        60000);
    EXPECT_TRUE(done);
    // Copied into locals because the checks come after new_device() has returned, when the dialog
    // is out of reach.
    status_seen = edit.status_edit()->text();
    serial_seen = edit.serial_number().value_or(QString());
    return QDialog::Accepted;
  };
  tree.new_device();
  // The hooks hold references to this test's locals, so they are put back before those go out of
  // scope.
  devices::reset_dialog_hooks();

  // Exactly one question means the repeated run found the key already known and did not ask again.
  EXPECT_EQ(trust_questions, 1);
  EXPECT_EQ(status_seen, "CONNECTED");
  EXPECT_EQ(serial_seen, sim.serial);
  EXPECT_GT(QFile(get_settings_path("known_hosts")).size(), 0);
  const QJsonArray registry = get_database();
  ASSERT_EQ(registry.size(), 1);
  const QJsonObject record = registry.at(0).toObject();
  EXPECT_EQ(record.value("serial-number").toString(), sim.serial);
  const QString id = record.value("id").toString();

  ASSERT_TRUE(cman.connect_async(id));
  // The item is looked up anew in each poll, since a rebuild of the tree may replace it. Four
  // children is the admin set, checked by name below.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        QTreeWidgetItem* item = tree.find_device_item(id);
        return item && item->childCount() == 4;
      },
      30000))
      << cman.get_connection(id)->dump_str().toStdString();
  QTreeWidgetItem* device_item = tree.find_device_item(id);
  QStringList editors;
  for (int i = 0; i < device_item->childCount(); ++i) editors << device_item->child(i)->text(0);
  EXPECT_EQ(editors, (QStringList{"Video streams", "Analytical pipelines",
                                  "Alerts and notifications", "System"}));

  // With an empty list the wait below would be met at once by an item without children and would
  // prove nothing.
  ASSERT_FALSE(sim.pipelines.isEmpty());
  QStringList expected_pipelines = sim.pipelines;
  expected_pipelines.sort();
  QTreeWidgetItem* pipelines = tree.tree_widget()->find_item("pipelines", id);
  ASSERT_NE(pipelines, nullptr);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        // Assigning the outer pointer leaves the item found last for the loop that collects the
        // names. It can be null if the wait ran out, which that loop allows for.
        pipelines = tree.tree_widget()->find_item("pipelines", id);
        return pipelines && pipelines->childCount() == expected_pipelines.size();
      },
      15000));
  QStringList shown;
  for (int i = 0; pipelines && i < pipelines->childCount(); ++i)
    shown << pipelines->child(i)->text(0);
  EXPECT_EQ(shown, expected_pipelines);

  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        QTreeWidgetItem* item = tree.find_device_item(id);
        return item && item->text(1).endsWith(" ms");
      },
      15000));

  ASSERT_TRUE(cman.diconnect_async(id));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        QTreeWidgetItem* item = tree.find_device_item(id);
        return item && item->childCount() == 0;
      },
      15000));
  // The measurements are closed first because their address callback reads from the connection
  // manager.
  mman.close_all();
  cman.close_all();
}

// Changing a connected device's role changes its editors at once: it is
// connected again under the new role, without the user disconnecting it.
TEST(DeviceTreeTestbed, ARoleChangeBringsTheNewRolesEditorsWithoutAReconnectByHand) {
  test::DeviceTestbed bed(1, get_settings_dir());
  ASSERT_TRUE(bed.ok()) << bed.error().toStdString();
  const test::SimulatedDevice& sim = bed.device(1);
  conn::SecuredConnectionOptions options = testbed_options();
  conn::SecuredConnectionManager cman(options);
  cman.defered_start();
  test::TestShellWindow window;
  window.set_cman(&cman);
  // The record is complete from the start, so no dialog or connection test is needed before
  // connecting. Its key is the one for the operator role, matching user_role.
  window.registry().replace_all({QJsonObject{{"type", "device"},
                                             {"id", "d1"},
                                             {"name", "simulated"},
                                             {"ip", sim.ip},
                                             {"user_role", "operator"},
                                             {"key", bed.key("operator")},
                                             {"auto_reconnect", false},
                                             {"group_id", ""}}});
  devices::TreeSettings tree(window.services());
  // Gives an empty list when the device has no item, so the polls below can call it at any moment,
  // even during a rebuild.
  auto editors = [&] {
    QStringList names;
    QTreeWidgetItem* item = tree.find_device_item("d1");
    for (int i = 0; item && i < item->childCount(); ++i) names << item->child(i)->text(0);
    return names;
  };
  ASSERT_TRUE(cman.connect_async("d1"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editors().size() == 3; }, 30000))
      << cman.get_connection("d1")->dump_str().toStdString();
  EXPECT_FALSE(editors().contains("System"));

  // Role and key change together because the testbed hands out a separate key for each role.
  devices::dialog_hooks().exec_dialog = [&](QDialog& dialog) {
    auto& edit = dynamic_cast<devices::EditDeviceDialog&>(dialog);
    edit.role_combo()->setCurrentText("admin");
    edit.key_edit()->setText(bed.key("admin"));
    return QDialog::Accepted;
  };
  tree.edit_device(tree.find_device_item("d1"));
  devices::reset_dialog_hooks();
  // Nothing between the dialog and this wait connects or disconnects the device, so "System" can
  // appear only if the saved edit led to a new connection.
  EXPECT_TRUE(QTest::qWaitFor([&] { return editors().contains("System"); }, 30000))
      << editors().join(", ").toStdString() << "\n"
      << cman.get_connection("d1")->dump_str().toStdString();
  EXPECT_EQ(cman.get_connection("d1")->user_role.value_or(QString()), "admin");
  cman.close_all();
}

}  // namespace
