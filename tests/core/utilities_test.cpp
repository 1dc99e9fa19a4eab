// Shared utilities: ids, hashing, roles, device addresses, unit prefixes, paths.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include "core/ai_user_role.h"
#include "core/device_record.h"
#include "core/si_units.h"
#include "core/utilities.h"
#include "support/temp_home.h"

using namespace corvexa;

namespace {

TEST(TrackUuid, TimeBasedCanonicalAndUnique) {
  QSet<QString> ids;
  for (int i = 0; i < 2000; ++i) {
    const QString id = track_uuid();
    // The canonical form has 32 hex digits and 4 hyphens. A string QUuid cannot parse gives a null
    // UUID, which the version check then rejects.
    ASSERT_EQ(id.size(), 36);
    const QUuid uuid(id);
    ASSERT_EQ(uuid.version(), QUuid::Time) << id.toStdString();
    ASSERT_EQ(uuid.variant(), QUuid::DCE);
    ids.insert(id);
  }
  // The set drops duplicates, so a single repeated id would make it smaller than 2000.
  EXPECT_EQ(ids.size(), 2000);
}

TEST(DictHash, KeyOrderDoesNotMatterButContentDoes) {
  const QJsonObject a{{"id", "x1"}, {"name", "cam"}, {"port", 22}, {"trace", false}};
  QJsonObject b;  // same pairs inserted in another order
  b.insert("trace", false);
  b.insert("port", 22);
  b.insert("name", "cam");
  b.insert("id", "x1");
  EXPECT_EQ(dict_hash(a), dict_hash(b));
  QJsonObject c = a;
  c.insert("port", "22");  // same text, other type
  EXPECT_NE(dict_hash(a), dict_hash(c));
  // The same keys and the same values, but paired differently: a hash that mixed keys and values
  // independently of each other would not notice.
  QJsonObject swapped{{"id", "cam"}, {"name", "x1"}, {"port", 22}, {"trace", false}};
  EXPECT_NE(dict_hash(a), dict_hash(swapped));
  // Only flat objects can be hashed; an array as a value is refused instead of being skipped,
  // which would let different contents share a hash.
  EXPECT_THROW(dict_hash(QJsonObject{{"list", QJsonArray{1}}}), std::invalid_argument);
}

TEST(AiUserRoleTest, RoundTripAndRejectsOthers) {
  // Going from text to role and back must return the same text. Matching is case-sensitive, so
  // "Admin" is refused below, and the error message has to quote the refused text, as in 'Admin'.
  for (const char* text : {"viewer", "operator", "admin"})
    EXPECT_EQ(role2val(val2role(text)), text);
  for (const char* text : {"Admin", "", "root"}) {
    try {
      val2role(text);
      FAIL() << text;
    } catch (const std::invalid_argument& error) {
      EXPECT_TRUE(QString(error.what()).contains(QString("'%1'").arg(text)));
    }
  }
}

struct AddressCase {
  const char* ip;
  const char* host;
  int port;
};

class SshAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(SshAddressTest, SplitsHostAndPort) {
  const SshAddress address = ssh_address(QJsonObject{{"ip", GetParam().ip}});
  EXPECT_EQ(address.host, GetParam().host);
  EXPECT_EQ(address.port, GetParam().port);
}

// Port 22 is used when the port is absent, empty or not a number. Parts after a second colon are
// ignored, so "edge-7:2200:extra" still gives port 2200.
INSTANTIATE_TEST_SUITE_P(Ips, SshAddressTest,
                         ::testing::Values(AddressCase{"10.1.2.3", "10.1.2.3", 22},
                                           AddressCase{"edge-7:2200", "edge-7", 2200},
                                           AddressCase{"edge-7:2200:extra", "edge-7", 2200},
                                           AddressCase{"edge-7:", "edge-7", 22},
                                           AddressCase{"edge-7:ssh", "edge-7", 22}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(DeviceRecord, MissingAutoReconnectMeansTrue) {
  EXPECT_TRUE(auto_reconnect(QJsonObject{{"id", "a"}}));
  EXPECT_TRUE(auto_reconnect(QJsonObject{{"auto_reconnect", true}}));
  EXPECT_FALSE(auto_reconnect(QJsonObject{{"auto_reconnect", false}}));
}

struct SiCase {
  double number;
  double value;
  const char* prefix;
};

class SiUnitsTest : public ::testing::TestWithParam<SiCase> {};

TEST_P(SiUnitsTest, Converts) {
  // The value multiplied by its prefix gives the number back: 500 becomes 0.5 with "k", 50 becomes
  // 5 with "da", and 0.05 becomes 5 with "c". Numbers such as 7 and 0.5 keep an empty prefix. The
  // comparison allows for rounding, because values like 3e-5 have no exact binary form.
  const auto [value, prefix] = SiUnits::convert(GetParam().number);
  EXPECT_DOUBLE_EQ(value, GetParam().value);
  EXPECT_EQ(prefix, GetParam().prefix);
}

INSTANTIATE_TEST_SUITE_P(Values, SiUnitsTest,
                         ::testing::Values(SiCase{0, 0, ""}, SiCase{7, 7, ""},
                                           SiCase{500, 0.5, "k"}, SiCase{50, 5, "da"},
                                           SiCase{0.05, 5, "c"}, SiCase{0.5, 0.5, ""},
                                           SiCase{-2500000, -2.5, "M"},
                                           SiCase{123456, 123.456, "k"}, SiCase{0.002, 2, "m"},
                                           SiCase{3e-5, 30, "u"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(TempFilename, TenAlphanumericsInTempFolderNotCreated) {
  const QString path = generate_temp_filename();
  const QFileInfo info(path);
  // Passing the temp path through QDir brings both sides into the same form, for instance without
  // a trailing slash.
  EXPECT_EQ(info.absolutePath(), QDir(QDir::tempPath()).absolutePath());
  EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9]{10}$").match(info.fileName()).hasMatch());
  // The function only proposes a name; creating the file is left to the caller.
  EXPECT_FALSE(info.exists());
  EXPECT_NE(generate_temp_filename(), path);
}

// The functions tested here look up paths relative to the current directory, so SetUp() moves into
// the temporary home. The directory belongs to the whole process, and TearDown() restores it
// before home_ is destroyed; otherwise later tests would run in a folder that is gone.
class WorkingDirTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = QDir::currentPath();
    QDir::setCurrent(home_.path());
  }
  void TearDown() override { QDir::setCurrent(previous_); }
  test::TempHome home_;
  QString previous_;
};

TEST_F(WorkingDirTest, VersionIsFirstTrimmedLineOrNone) {
  EXPECT_FALSE(get_version_info().has_value());
  // The spaces around the number and the second line are there to be dropped, leaving "1.4.2".
  ASSERT_TRUE(test::write_file("version", "  1.4.2 \nbuild 77\n"));
  EXPECT_EQ(get_version_info().value_or("none"), "1.4.2");
}

TEST_F(WorkingDirTest, NotificationSoundsByNameWithoutExtension) {
  EXPECT_TRUE(get_notification_sounds().isEmpty());
  ASSERT_TRUE(test::write_file("app/sounds/notifications/bell.wav", "x"));
  ASSERT_TRUE(test::write_file("app/sounds/notifications/chime.mp3", "x"));
  // A subfolder among the sounds must not be listed, so only the two files are expected.
  QDir().mkpath("app/sounds/notifications/folder");
  const auto sounds = get_notification_sounds();
  EXPECT_EQ(sounds.keys(), (QStringList{"bell", "chime"}));
  // The key loses its extension but the value keeps it, and the path stays relative to the current
  // directory.
  EXPECT_EQ(sounds.value("bell"), "app/sounds/notifications/bell.wav");
}

}  // namespace
