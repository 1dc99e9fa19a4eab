// The credential store against a real Secret Service: this binary runs inside
// a private dbus-run-session and every test starts gnome-keyring-daemon on it
// with a fresh, unlocked keyring in the test's own HOME.

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QProcess>

#include "core/settings.h"
#include "devices/credential_store.h"
#include "devices/dialog_hooks.h"
#include "devices/edit_device_dialog.h"
#include "devices/tree_settings.h"
#include "support/private_keyring.h"
#include "support/test_shell_window.h"

namespace {

using namespace corvexa;
using devices::CredentialStore;

// The tests write keys to a real keyring and read them back, first through CredentialStore alone,
// then through the lookup by device record, the device dialog and the device tree. A store entry
// is addressed by service name and device id, and it wins over a key still held in the record. The
// fixture starts a keyring for each test and resets the dialog hooks, which are shared by the
// whole process. The last test removes the session bus address from the environment of the
// process, so a keyring test run after it would have no bus; GoogleTest keeps the order of
// definition unless told to shuffle.
class KeyringTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(test::start_private_keyring()); }
  void TearDown() override { devices::reset_dialog_hooks(); }

  CredentialStore store_{"corvexa-gui-test"};
};

TEST_F(KeyringTest, RoundTripAndRemoval) {
  EXPECT_FALSE(store_.read("device-1").value.has_value());
  EXPECT_TRUE(store_.read("device-1").error.isEmpty()) << "a missing entry is not a failure";

  // The letter outside ASCII and the punctuation show that the text survives storage unchanged.
  const QString secret = QString::fromUtf8("glsa_Ωmega-123/+=");
  const devices::CredentialResult written = store_.write("device-1", secret);
  ASSERT_TRUE(written.ok) << written.error.toStdString();
  EXPECT_EQ(store_.read("device-1").value, secret);
  EXPECT_FALSE(store_.read("device-2").value.has_value()) << "entries are per key";

  // Writing to an existing key replaces its value without a prior remove.
  ASSERT_TRUE(store_.write("device-1", "replaced").ok);
  EXPECT_EQ(store_.read("device-1").value, QString("replaced"));

  EXPECT_TRUE(store_.remove("device-1").ok);
  EXPECT_FALSE(store_.read("device-1").value.has_value());
  EXPECT_TRUE(store_.remove("device-1").ok) << "removing twice is fine";

  // Another service does not see our entries.
  ASSERT_TRUE(store_.write("shared-key", "ours").ok);
  EXPECT_FALSE(CredentialStore("some-other-service").read("shared-key").value.has_value());
}

TEST_F(KeyringTest, GrafanaKeyPrefersStoreOverRecord) {
  const QJsonObject record{{"id", "dev-9"}, {"grafana_api_key", "from-record"}};
  EXPECT_EQ(devices::grafana_api_key_for(record, store_), "from-record");
  ASSERT_TRUE(store_.write("dev-9", "from-store").ok);
  EXPECT_EQ(devices::grafana_api_key_for(record, store_), "from-store");
  // An empty id names no store entry, so the key from the record is used.
  EXPECT_EQ(devices::grafana_api_key_for(QJsonObject{{"id", ""}, {"grafana_api_key", "x"}}, store_),
            "x");
}

TEST_F(KeyringTest, DialogStoresKeyUnderFinalIdAndNeverInRecord) {
  ASSERT_TRUE(store_.write("dev-1", "stored-key").ok);
  devices::EditDeviceDialog editing(
      shell::AppServices(),
      QJsonObject{{"type", "device"}, {"id", "dev-1"}, {"name", "n"}, {"grafana_api_key", "old"}},
      false, nullptr, store_);
  // The record says old, but the store has an entry for dev-1 and that one is shown.
  EXPECT_EQ(editing.grafana_edit()->text(), "stored-key");
  editing.grafana_edit()->setText("");
  ASSERT_TRUE(editing.save_grafana_api_key("dev-1"));
  EXPECT_FALSE(store_.read("dev-1").value.has_value()) << "an emptied field removes the key";

  // There is no entry for dev-2, so the field takes the key from the record. Saving moves it to
  // the store, while the configuration handed back already has it blank.
  devices::EditDeviceDialog legacy(
      shell::AppServices(),
      QJsonObject{{"type", "device"}, {"id", "dev-2"}, {"grafana_api_key", "old"}}, false, nullptr,
      store_);
  EXPECT_EQ(legacy.grafana_edit()->text(), "old");
  EXPECT_EQ(legacy.get_configuration().value("grafana_api_key").toString(), "");
  ASSERT_TRUE(legacy.save_grafana_api_key("dev-2"));
  EXPECT_EQ(store_.read("dev-2").value, QString("old"));
}

// The tree's own store (the product's service name) gets the key of a new
// device under the id the device received when it was added.
TEST_F(KeyringTest, NewDeviceKeyStoredUnderItsNewUuid) {
  test::TestShellWindow window;
  window.show();
  // Starts from an empty database, so the single record found later must be the new device.
  save_database({});
  devices::TreeSettings tree(window.services());
  // Takes the place of running the dialog, which would block waiting for a user. The cast to a
  // reference throws if the tree opens any other kind of dialog.
  devices::dialog_hooks().exec_dialog = [](QDialog& dialog) {
    auto& edit = dynamic_cast<devices::EditDeviceDialog&>(dialog);
    edit.name_edit()->setText("with grafana");
    edit.grafana_edit()->setText("secret-for-new-device");
    return QDialog::Accepted;
  };
  tree.new_device();
  const QJsonArray saved = get_database();
  ASSERT_EQ(saved.size(), 1);
  const QJsonObject record = saved.at(0).toObject();
  const QString id = record.value("id").toString();
  // A UUID written without braces has 32 hex digits and 4 hyphens.
  ASSERT_EQ(id.size(), 36);
  EXPECT_EQ(record.value("grafana_api_key").toString(), "");
  // Built without a name, it uses the same default service as the tree, not the test service of
  // the fixture.
  CredentialStore product_store;
  EXPECT_EQ(product_store.read(id).value, QString("secret-for-new-device"));
  EXPECT_TRUE(product_store.remove(id).ok);
}

// Without a session bus there is no store: saving fails with a message that
// says so, and nothing is written anywhere in the clear.
TEST(CredentialStoreWithoutService, FailsWithClearMessage) {
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  // D-Bus can also find or launch a bus through the X display, so clearing the address alone might
  // not be enough.
  qunsetenv("DISPLAY");
  CredentialStore store("corvexa-gui-test");
  const devices::CredentialResult written = store.write("dev-1", "secret");
  EXPECT_FALSE(written.ok);
  EXPECT_TRUE(written.error.startsWith("Could not write to the credential store: "))
      << written.error.toStdString();

  QStringList warnings;
  // Collects the warnings in place of a modal box, which nobody would close here.
  devices::dialog_hooks().warning = [&](QWidget*, const QString& title, const QString& text) {
    warnings << title + "|" + text;
  };
  devices::EditDeviceDialog dialog(shell::AppServices(),
                                   QJsonObject{{"type", "device"}, {"id", "dev-1"}}, false, nullptr,
                                   store);
  // An unusual text, so that a match in the search below can only come from this dialog.
  dialog.grafana_edit()->setText("Sx9-unique-grafana-secret");
  EXPECT_FALSE(dialog.save_grafana_api_key("dev-1"));
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings[0].contains("was not saved")) << warnings[0].toStdString();
  EXPECT_TRUE(warnings[0].contains("credential store")) << warnings[0].toStdString();
  devices::reset_dialog_hooks();

  // The secret is nowhere under HOME in the clear.
  QProcess grep;
  grep.start("grep", {"-rl", "Sx9-unique-grafana-secret", QDir::homePath()});
  ASSERT_TRUE(grep.waitForFinished(10000));
  EXPECT_TRUE(grep.readAllStandardOutput().trimmed().isEmpty());
}

}  // namespace
