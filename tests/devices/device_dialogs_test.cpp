// The group-name dialog, the device dialog and its connection-test tab,
// without devices: defaults, the record they build, and what they follow.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

#include "conn/secured_connection_manager.h"
#include "devices/add_group_dialog.h"
#include "devices/dialog_hooks.h"
#include "devices/edit_device_dialog.h"
#include "playback/realtime_chart.h"
#include "shell/toggle_switch.h"
#include "support/test_shell_window.h"

namespace {

using namespace corvexa;
using devices::EditDeviceDialog;

// The dialogs are built straight from JSON records and never executed: the tests fill their
// fields, click their buttons and read back the record, the log or the chart. Hooks shared by the
// whole process answer for the file chooser and the question box, so a test that sets one resets
// it at the end. An AppServices built without arguments brings no connection manager, which makes
// the connection test finish at once; the last test takes its services from a shell window with a
// manager and has to wait for the result. Whether a dialog adds or edits a connection is decided
// by its third constructor argument.
bool ok_enabled(QDialogButtonBox* buttons) {
  return buttons->button(QDialogButtonBox::Ok)->isEnabled();
}

TEST(AddGroupDialog, OkFollowsNameLength) {
  devices::AddGroupDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), "Add new group");
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
  struct Case {
    QString text;
    bool ok;
  };
  // The name needs 3 to 128 characters. Spaces count, so two spaces and an x are enough, and
  // length is measured in characters and not in UTF-8 bytes.
  const Case cases[] = {{"", false},
                        {"ab", false},
                        {"abc", true},
                        {"  x", true},
                        {QString(128, 'g'), true},
                        {QString(129, 'g'), false},
                        {"žluť", true}};
  for (const Case& c : cases) {
    // The text of 129 characters must stay whole to turn Ok off. With a maximum length of 128 set
    // on the field, setText would cut it and Ok would stay on.
    dialog.name_edit()->setText(c.text);
    EXPECT_EQ(ok_enabled(dialog.buttons()), c.ok) << c.text.size() << " characters";
  }
}

TEST(AddGroupDialog, TypingBeyond128CharactersIsRefused) {
  devices::AddGroupDialog dialog;
  dialog.name_edit()->setText(QString(128, 'g'));
  // Typed keys pass the field's input check, which setText does not, so the 129th character is
  // dropped.
  QTest::keyClicks(dialog.name_edit(), "h");
  EXPECT_EQ(dialog.name_edit()->text().size(), 128);
  EXPECT_EQ(dialog.group_name(), QString(128, 'g'));
}

TEST(EditDeviceDialog, OddRecordGetsDefaults) {
  // The role is not among the three offered and most of the usual keys are absent, so the dialog
  // has to fill in its defaults, viewer among them.
  const QJsonObject odd{{"type", "device"}, {"user_role", "superuser"}, {"extra", 5}};
  EditDeviceDialog dialog(shell::AppServices(), odd);
  EXPECT_EQ(dialog.windowTitle(), "Add new connection");
  EXPECT_GE(dialog.minimumWidth(), 1200);
  EXPECT_EQ(dialog.role_combo()->currentText(), "viewer");
  EXPECT_EQ(dialog.role_combo()->count(), 3);
  EXPECT_TRUE(dialog.id_edit()->isReadOnly());
  EXPECT_TRUE(dialog.status_edit()->isReadOnly());
  EXPECT_EQ(dialog.status_edit()->text(), "");
  EXPECT_EQ(dialog.grafana_edit()->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(dialog.pageant_switch()->isChecked());
  EXPECT_FALSE(dialog.auto_reconnect_switch()->isChecked());
  EXPECT_FALSE(dialog.trace_switch()->isChecked());
  // Only a dialog opened for editing has a latency chart, so callers must expect null here.
  EXPECT_EQ(dialog.latency_chart(), nullptr);

  // record() is the loaded record with its gaps filled, and it keeps keys the dialog does not
  // know, such as extra.
  const QJsonObject loaded = dialog.record();
  // Compared as JSON values because toString would turn a missing key into an empty text as well
  // and hide the difference.
  for (const char* key : {"id", "name", "ip", "key", "grafana_api_key"})
    EXPECT_EQ(loaded.value(key), QJsonValue("")) << key;
  for (const char* key : {"pageant", "auto_reconnect", "trace"})
    EXPECT_EQ(loaded.value(key), QJsonValue(false)) << key;
  EXPECT_EQ(loaded.value("extra"), QJsonValue(5));

  dialog.name_edit()->setText("cam");
  dialog.ip_edit()->setText("10.0.0.4:2200");
  dialog.role_combo()->setCurrentText("admin");
  dialog.key_edit()->setText("/keys/admin.id");
  dialog.trace_switch()->setChecked(true);
  // Whole objects are compared, so a surplus key fails too: extra, still present in record(), must
  // not appear in the configuration.
  EXPECT_EQ(dialog.get_configuration(), (QJsonObject{{"type", "device"},
                                                     {"id", ""},
                                                     {"ip", "10.0.0.4:2200"},
                                                     {"user_role", "admin"},
                                                     {"key", "/keys/admin.id"},
                                                     {"name", "cam"},
                                                     {"auto_reconnect", false},
                                                     {"trace", true},
                                                     {"pageant", false},
                                                     {"grafana_api_key", ""}}));
}

TEST(EditDeviceDialog, EditingCarriesGroupAndSerialNumber) {
  // Holds group_id and serial-number besides the usual keys. Unlike extra in the test above, both
  // have to reach the configuration, or saving an edited device would lose its group and serial.
  const QJsonObject record{{"type", "device"},       {"id", "dev-1"},           {"name", "cam"},
                           {"ip", "10.0.0.4"},       {"user_role", "operator"}, {"key", ""},
                           {"auto_reconnect", true}, {"pageant", true},         {"trace", false},
                           {"group_id", "g7"},       {"serial-number", "SN-42"}};
  EditDeviceDialog dialog(shell::AppServices(), record, true);
  EXPECT_EQ(dialog.windowTitle(), "Edit connection");
  EXPECT_EQ(dialog.role_combo()->currentText(), "operator");
  EXPECT_TRUE(dialog.auto_reconnect_switch()->isChecked());
  EXPECT_TRUE(dialog.pageant_switch()->isChecked());
  const QJsonObject out = dialog.get_configuration();
  EXPECT_EQ(out.value("serial-number").toString(), "SN-42");
  EXPECT_EQ(out.value("group_id").toString(), "g7");
  EXPECT_EQ(out.value("id").toString(), "dev-1");
}

TEST(EditDeviceDialog, OkOnlyWithName) {
  EditDeviceDialog dialog(shell::AppServices(), QJsonObject{{"type", "device"}, {"id", ""}});
  EXPECT_FALSE(ok_enabled(dialog.buttons()));
  dialog.name_edit()->setText("x");
  // setText does not emit editingFinished, the signal that makes the dialog check the name again,
  // so it is emitted by hand.
  Q_EMIT dialog.name_edit()->editingFinished();
  EXPECT_TRUE(ok_enabled(dialog.buttons()));
  dialog.name_edit()->clear();
  Q_EMIT dialog.name_edit()->editingFinished();
  EXPECT_FALSE(ok_enabled(dialog.buttons()));

  EditDeviceDialog named(shell::AppServices(),
                         QJsonObject{{"type", "device"}, {"name", "present"}});
  EXPECT_TRUE(ok_enabled(named.buttons())) << "checked when the dialog opens";
}

TEST(EditDeviceDialog, LatencyChartFollowsItsDeviceOnly) {
  EditDeviceDialog dialog(shell::AppServices(),
                          QJsonObject{{"type", "device"}, {"id", "dev-1"}, {"name", "cam"}}, true);
  playback::RealtimeChart* chart = dialog.latency_chart();
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->title(), "Connection latency");
  EXPECT_EQ(chart->unit_text(), "ms");
  // A timeout of another device must not touch this chart.
  dialog.on_tcp_ping("other", -1);
  EXPECT_EQ(chart->title(), "Connection latency");
  // A latency of -1 stands for a timeout, shown in the title until the next good value restores
  // it.
  dialog.on_tcp_ping("dev-1", -1);
  EXPECT_EQ(chart->title(), "Ping timeout !");
  dialog.on_tcp_ping("dev-1", 0.0421);
  EXPECT_EQ(chart->title(), "Connection latency");
  // The latency comes in seconds and is shown in whole milliseconds padded to three digits: 0.0421
  // s is 42.1 ms, shown as 042.
  EXPECT_EQ(chart->value_text(), "042");
}

TEST(EditDeviceDialog, BrowseFillsKeyFile) {
  // Keys live in ~/.ssh under any name; the chooser starts there, offering every file.
  const QString ssh = QDir::home().filePath(".ssh");
  const QString keys = QDir::home().filePath("keys");
  ASSERT_TRUE(QDir().mkpath(ssh) && QDir().mkpath(keys));
  EditDeviceDialog dialog(shell::AppServices(), QJsonObject{{"type", "device"}});
  QString caption, folder, filter;
  // Captured by reference in the hook, so changing it later changes the chooser's next answer.
  QString chosen = keys + "/admin.id";
  devices::dialog_hooks().open_file_name = [&](QWidget*, const QString& c, const QString& d,
                                               const QString& f) {
    caption = c;
    folder = d;
    filter = f;
    return chosen;
  };
  dialog.browse_button()->click();
  EXPECT_EQ(caption, "Key file");
  // No key is named yet and no folder has been used before, so the chooser opens in the .ssh
  // folder of the home directory.
  EXPECT_EQ(folder, ssh);
  EXPECT_TRUE(filter.startsWith("All files (*)")) << filter.toStdString();
  EXPECT_EQ(dialog.key_edit()->text(), keys + "/admin.id");

  // An empty name is what a file chooser returns on cancel.
  chosen.clear();
  dialog.browse_button()->click();
  EXPECT_EQ(folder, keys) << "beside the key already named";
  EXPECT_EQ(dialog.key_edit()->text(), keys + "/admin.id") << "cancel keeps the path";

  EditDeviceDialog another(shell::AppServices(), QJsonObject{{"type", "device"}});
  another.browse_button()->click();
  // This dialog names no key, so the folder comes from a memory shared between dialogs and not
  // from its own fields.
  EXPECT_EQ(folder, keys) << "the last folder used";
  // focusWidget reports the child that last asked for focus even though the dialog is not shown.
  EXPECT_EQ(another.focusWidget(), another.name_edit()) << "typing starts with the name";
  devices::reset_dialog_hooks();
}

TEST(EditDeviceDialog, TabsOnTheRightWithHelpPage) {
  EditDeviceDialog dialog(shell::AppServices(), QJsonObject{{"type", "device"}});
  QTabWidget* tabs = dialog.tabs();
  EXPECT_EQ(tabs->tabPosition(), QTabWidget::East);
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), "Connection test");
  EXPECT_EQ(tabs->tabText(1), "Help");
  EXPECT_EQ(dialog.help()->objectName(), "help");
  EXPECT_GE(dialog.help()->minimumWidth(), 400);
  // The page itself, not a blank browser.
  EXPECT_EQ(dialog.help()->documentTitle(), "Devices and connections");
  EXPECT_TRUE(dialog.help()->toPlainText().contains("one SSH tunnel per device"));
  EXPECT_EQ(dialog.connection_test()->test_button()->text(), "Test connection");
  EXPECT_TRUE(dialog.connection_test()->log()->isReadOnly());
}

// Without a manager the test cannot run, but it still goes through its
// steps: the carried serial number is dropped and the button comes back.
TEST(EditDeviceDialog, ConnectionTestWithoutManagerDropsSerialNumber) {
  EditDeviceDialog dialog(
      shell::AppServices(),
      QJsonObject{{"type", "device"}, {"id", "d"}, {"name", "n"}, {"serial-number", "SN-OLD"}});
  devices::ConnectionTest* test = dialog.connection_test();
  QSignalSpy started(test, &devices::ConnectionTest::test_started);
  QSignalSpy finished(test, &devices::ConnectionTest::test_finished);
  test->test_button()->click();
  // Counted right after the click with no event loop in between, so both signals are emitted
  // before click returns.
  EXPECT_EQ(started.count(), 1);
  ASSERT_EQ(finished.count(), 1);
  // test_finished is sent even when nothing could be tested. The empty optional tells its
  // receivers that there is no connection record.
  EXPECT_FALSE(finished.at(0).at(0).value<devices::OptionalConnection>().has_value());
  EXPECT_FALSE(dialog.get_configuration().contains("serial-number"));
  EXPECT_EQ(test->test_button()->text(), "Test connection");
  EXPECT_TRUE(test->test_button()->isEnabled());
  const QString log = test->log()->toPlainText();
  EXPECT_TRUE(log.startsWith("Ssh test - starting\n")) << log.toStdString();
  EXPECT_TRUE(log.endsWith("Ssh test - finished\n")) << log.toStdString();
}

// With a manager, the dialog shows the device's connection record and
// follows its changes; a failing test reports the manager's messages.
TEST(EditDeviceDialog, ShowsConnectionRecordAndTestFailure) {
  // Declared before the window and the dialog, so it is destroyed after both of them.
  conn::SecuredConnectionManager cman;
  test::TestShellWindow window;
  // Set before services() is read below, so that the dialog is given this manager.
  window.set_cman(&cman);
  window.show();
  EditDeviceDialog dialog(window.services(),
                          QJsonObject{{"type", "device"}, {"id", "dev-1"}, {"name", "cam"}}, true);
  // Without a manager this field stays empty; here the status comes from the manager's record of
  // the device.
  EXPECT_EQ(dialog.status_edit()->text(), "DISCONNECTED");
  const QString log = dialog.connection_test()->log()->toPlainText();
  EXPECT_TRUE(log.contains("name: cam") || log.contains("connection_status: DISCONNECTED"))
      << log.toStdString();

  // No address: the attempt fails before any ssh is started.
  devices::ConnectionTest* test = dialog.connection_test();
  QSignalSpy finished(test, &devices::ConnectionTest::test_finished);
  bool asked = false;
  // Answers Yes and notes that it was asked, so a needless offer to trust a host shows up in the
  // check at the end and does not block the test with a real box.
  devices::dialog_hooks().question = [&](auto, auto, auto, auto, auto) {
    asked = true;
    return QMessageBox::Yes;
  };
  test->test_button()->click();
  // With a manager the click returns while the test is still going, and the disabled button
  // prevents a second start in the meantime.
  EXPECT_EQ(test->test_button()->text(), "Working");
  EXPECT_FALSE(test->test_button()->isEnabled());
  // Processes events for up to 10 s until the attempt ends; the result could not arrive without
  // them.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !test->is_running(); }, 10000));
  ASSERT_EQ(finished.count(), 1);
  const auto record = finished.at(0).at(0).value<devices::OptionalConnection>();
  // A failed attempt still hands over a record, unlike the run without a manager, and the record
  // carries the error status.
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->connection_status, conn::ConnectionStatus::ERROR);
  // The field has followed the manager's change from DISCONNECTED without the dialog being opened
  // again.
  EXPECT_EQ(dialog.status_edit()->text(), "ERROR");
  EXPECT_TRUE(test->log()->toPlainText().contains("Required parameter ip empty in config"))
      << test->log()->toPlainText().toStdString();
  EXPECT_FALSE(asked) << "only an unknown host key is offered for trust";
  devices::reset_dialog_hooks();
}

}  // namespace
