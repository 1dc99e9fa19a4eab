// Access keys made on this PC, checked by the tools that will use them:
// OpenSSH reads the private key back to the very public line we wrote, PuTTY
// lists the same key from its converted file; the files carry the modes a
// private key needs, and a converter that is missing or fails says why and
// leaves the other files in place.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "system/users/access_key_files.h"
#include "system/users/rsa_key_pair.h"

namespace corvexa::system {
namespace {

// The output of a tool, or "" with a failure when it did not end with 0.
QString run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  process.closeWriteChannel();
  if (!process.waitForFinished(30000) || process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

int mode_of(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// The key type and the first two wire fields of an OpenSSH public line.
struct PublicParts {
  QByteArray type;
  QByteArray exponent;
};

PublicParts parts_of(const QByteArray& line) {
  const QByteArray blob = QByteArray::fromBase64(line.split(' ').value(1));
  PublicParts parts;
  qsizetype at = 0;
  const auto next = [&]() -> QByteArray {
    if (at + 4 > blob.size()) return {};
    const quint32 size = (quint32(quint8(blob[at])) << 24) | (quint32(quint8(blob[at + 1])) << 16) |
                         (quint32(quint8(blob[at + 2])) << 8) | quint32(quint8(blob[at + 3]));
    at += 4;
    const QByteArray field = blob.mid(at, size);
    at += size;
    return field;
  };
  parts.type = next();
  parts.exponent = next();
  return parts;
}

class AccessKeysTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    pair_ = generate_rsa_keypair_pem(2048);
  }
  QTemporaryDir dir_;
  RsaKeyPair pair_;
};

TEST_F(AccessKeysTest, OpenSshReadsThePrivateKeyBackToTheSamePublicLine) {
  EXPECT_TRUE(pair_.private_pem.startsWith("-----BEGIN RSA PRIVATE KEY-----\n"));
  EXPECT_EQ(pair_.public_openssh.count('\n'), 0);
  const PublicParts parts = parts_of(pair_.public_openssh);
  EXPECT_EQ(parts.type, "ssh-rsa");
  EXPECT_EQ(parts.exponent, QByteArray::fromHex("010001"));  // 65537

  const AccessKeyFiles files(dir_.path(), "operator1");
  // A file already there, readable by all: the new key must not be.
  QFile stale(files.private_key_path());
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write("old");
  stale.close();
  ASSERT_EQ(::chmod(QFile::encodeName(files.private_key_path()).constData(), 0644), 0);

  files.write(pair_);
  EXPECT_EQ(files.private_key_path(), dir_.filePath("operator1.id"));
  EXPECT_EQ(mode_of(files.private_key_path()), 0600);
  EXPECT_EQ(mode_of(files.public_key_path()), 0644);
  QFile pub(files.public_key_path());
  ASSERT_TRUE(pub.open(QIODevice::ReadOnly));
  EXPECT_EQ(pub.readAll(), pair_.public_openssh + '\n');
  EXPECT_EQ(run("ssh-keygen", {"-y", "-f", files.private_key_path()}).toUtf8(),
            pair_.public_openssh);
  EXPECT_TRUE(run("ssh-keygen", {"-l", "-f", files.public_key_path()}).startsWith("2048 "));
  // Each pair is new.
  EXPECT_NE(generate_rsa_keypair_pem(2048).public_openssh, pair_.public_openssh);
}

TEST_F(AccessKeysTest, PuttyListsTheConvertedKeyAsTheSamePublicKey) {
  const AccessKeyFiles files(dir_.path(), "operator1");
  files.write(pair_);
  const std::optional<QString> problem = files.convert_to_ppk();
  ASSERT_FALSE(problem) << problem->toStdString();
  EXPECT_EQ(mode_of(files.ppk_path()), 0600);
  const QStringList listed = run(AccessKeyFiles::PUTTYGEN, {files.ppk_path(), "-L"}).split(' ');
  EXPECT_EQ(listed.mid(0, 2).join(' ').toUtf8(), pair_.public_openssh);
}

TEST_F(AccessKeysTest, AConverterMissingOrFailingSaysWhyAndKeepsTheOtherFiles) {
  const QString failing = dir_.filePath("failing-converter");
  QFile script(failing);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("#!/bin/sh\necho 'puttygen: key file is broken' >&2\nexit 3\n");
  script.close();
  ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  const struct {
    QString converter;
    QString expected;
  } cases[] = {
      {dir_.filePath("no-such-puttygen"), "is not installed (Debian package putty-tools)"},
      {failing, "puttygen: key file is broken"},
  };
  const AccessKeyFiles files(dir_.path(), "viewer 2");
  files.write(pair_);
  for (const auto& c : cases) {
    const std::optional<QString> problem = files.convert_to_ppk(c.converter);
    ASSERT_TRUE(problem) << c.converter.toStdString();
    EXPECT_TRUE(problem->contains(c.expected)) << problem->toStdString();
    EXPECT_TRUE(QFile::exists(files.private_key_path()));
    EXPECT_TRUE(QFile::exists(files.public_key_path()));
    EXPECT_FALSE(QFile::exists(files.ppk_path()));
  }
}

TEST(AccessKeyFilesTest, OnlyAcceptableUserNamesNameKeyFiles) {
  const struct {
    QString name;
    bool acceptable;
  } cases[] = {
      {"operator1", true},       {"ab", false},     {"a.b@site c", true}, {QString(64, 'x'), true},
      {QString(65, 'x'), false}, {"../etc", false}, {"a/b", false},       {"x;rm -rf", false},
      {"new\nline", false},      {"o'k", false},    {"$(id)", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AccessKeyFiles::is_acceptable_user_name(c.name), c.acceptable)
        << c.name.toStdString();
    if (!c.acceptable) {
      EXPECT_THROW(AccessKeyFiles("/tmp", c.name), KeyFileError);
    }
  }
}

}  // namespace
}  // namespace corvexa::system
