#pragma once
// The key files of a generated device user key, in a folder the operator
// chose and named after the user: "<name>.id" (the private key, PEM, mode
// 0600), "<name>.ssh.pub" (the public key, OpenSSH line) and "<name>.ppk"
// (the private key converted by PuTTY's key generator, mode 0600).
//
// Threads: any; the conversion blocks until the converter ends.

#include <QString>
#include <optional>
#include <stdexcept>

#include "system/users/rsa_key_pair.h"

namespace corvexa::system {

class KeyFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class AccessKeyFiles {
public:
  static constexpr const char* PUTTYGEN = "/usr/bin/puttygen";
  static constexpr int MIN_USERNAME = 3;
  static constexpr int MAX_USERNAME = 64;

  // A device user name: 3 to 64 of letters, digits, ".", "@" and blanks.
  // Only such a name names key files, so none reaches outside the folder.
  static bool is_acceptable_user_name(const QString& name);

  AccessKeyFiles(QString folder, QString user_name);

  QString private_key_path() const;  // <folder>/<name>.id
  QString public_key_path() const;   // <folder>/<name>.ssh.pub
  QString ppk_path() const;          // <folder>/<name>.ppk

  // Writes both files of the pair, the private one readable by its owner
  // only from its first byte on. Throws KeyFileError naming the file.
  void write(const RsaKeyPair& pair) const;
  // Converts the private key file into the PuTTY file with `converter`,
  // started without a shell; nothing on success, else what went wrong (the
  // converter's error output, or why it could not run).
  std::optional<QString> convert_to_ppk(const QString& converter = PUTTYGEN) const;

private:
  QString path(const char* suffix) const;

  QString folder_;
  QString user_name_;
};

}  // namespace corvexa::system
