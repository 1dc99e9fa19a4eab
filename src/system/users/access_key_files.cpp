/*
 * Stores a key pair in files named after the user and has an external program derive the PuTTY
 * file. write() has to come before convert_to_ppk(), since the converter reads the private key
 * from its file. Failures take two ways: the constructor and write() throw KeyFileError, while the
 * conversion returns its problem as text. A failed conversion therefore leaves the written pair in
 * place.
 */
#include "system/users/access_key_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace corvexa::system {
namespace {

constexpr QFileDevice::Permissions OWNER_ONLY = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Applies to the start and to the run separately, so a conversion can block for about twice this
// long.
constexpr int CONVERTER_TIMEOUT_MS = 30000;

void write_file(const QString& path, const QByteArray& bytes, bool secret) {
  QFile file(path);
  // A secret file gets 0600, any other 0644.
  const QFileDevice::Permissions mode =
      secret ? OWNER_ONLY : OWNER_ONLY | QFileDevice::ReadGroup | QFileDevice::ReadOther;
  // A file made now is made with the mode; one that was there gets it
  // before it holds a byte of the new key.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, mode) || !file.setPermissions(mode))
    throw KeyFileError(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
  // QFile buffers what it is given, so a full disk may show only at the flush. Left to the
  // destructor, that error would be lost.
  if (file.write(bytes) != bytes.size() || !file.flush())
    throw KeyFileError(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
}

}  // namespace

bool AccessKeyFiles::is_acceptable_user_name(const QString& name) {
  // Built once, on the first call; the two limits fill in as {3,64}.
  static const QRegularExpression rule(
      QStringLiteral("^[a-zA-Z0-9.@ ]{%1,%2}$").arg(MIN_USERNAME).arg(MAX_USERNAME));
  return rule.match(name).hasMatch();
}

AccessKeyFiles::AccessKeyFiles(QString folder, QString user_name)
    : folder_(std::move(folder)), user_name_(std::move(user_name)) {
  // Checks the member, because the parameter has already been moved from.
  if (!is_acceptable_user_name(user_name_))
    throw KeyFileError("the user name is not one a key file may be named after");
}

QString AccessKeyFiles::path(const char* suffix) const {
  return QDir(folder_).filePath(user_name_ + QLatin1String(suffix));
}

QString AccessKeyFiles::private_key_path() const { return path(".id"); }
QString AccessKeyFiles::public_key_path() const { return path(".ssh.pub"); }
QString AccessKeyFiles::ppk_path() const { return path(".ppk"); }

void AccessKeyFiles::write(const RsaKeyPair& pair) const {
  // The private key goes first: if it cannot be written, the exception leaves the public file as
  // it was.
  write_file(private_key_path(), pair.private_pem, true);
  write_file(public_key_path(), pair.public_openssh + '\n', false);
}

std::optional<QString> AccessKeyFiles::convert_to_ppk(const QString& converter) const {
  // Checked up front so the message can name the package to install, which a failed start would
  // not.
  if (!QFileInfo(converter).isExecutable())
    return QStringLiteral("%1 is not installed (Debian package putty-tools)").arg(converter);
  QProcess process;
  // The arguments go as a list, so a blank in the folder or name does not split a path: "ann
  // lee.id" stays within one argument.
  process.start(converter, {private_key_path(), QStringLiteral("-q"), QStringLiteral("-O"),
                            QStringLiteral("private"), QStringLiteral("-o"), ppk_path()});
  if (!process.waitForStarted(CONVERTER_TIMEOUT_MS))
    return QStringLiteral("%1 did not start: %2").arg(converter, process.errorString());
  process.closeWriteChannel();  // it may ask for a passphrase: it gets none
  if (!process.waitForFinished(CONVERTER_TIMEOUT_MS)) {
    process.kill();
    // Lets the killed process end before QProcess is destroyed, which would otherwise meet a
    // process still running.
    process.waitForFinished();
    return QStringLiteral("%1 did not finish").arg(converter);
  }
  const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
  // The exit code means something only after a normal exit, so a crash is tested for first. The
  // converter's own error text is preferred, and the bare code serves when it printed none.
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return errors.isEmpty() ? QStringLiteral("exit status %1").arg(process.exitCode()) : errors;
  if (!QFile::setPermissions(ppk_path(), OWNER_ONLY))
    return QStringLiteral("%1: the permissions could not be set").arg(ppk_path());
  return std::nullopt;
}

}  // namespace corvexa::system
