#pragma once
// What the users tab takes besides the device's operations: the boxes it
// asks and warns in, and its file and folder choosers (tests answer them
// instead of a user). Empty members take Qt's dialogs. Event-loop thread.

#include <QString>
#include <functional>

#include "system/users/access_key_files.h"

class QWidget;

namespace corvexa::system {

// The title of every warning of the users tab.
inline constexpr const char* USERS_WARNING_TITLE = "This action cannot be performed";

struct UsersDialogs {
  std::function<void(QWidget* parent, const QString& title, const QString& text)> warning;
  // Yes or No, No being the default.
  std::function<bool(QWidget* parent, const QString& title, const QString& text)> question;
  // A file to read a public key from ("" when none was chosen).
  std::function<QString(QWidget* parent, const QString& title, const QString& folder,
                        const QString& filters)>
      open_file;
  // A folder to write key files into ("" when none was chosen).
  std::function<QString(QWidget* parent, const QString& title, const QString& folder)> folder;
};

struct UsersOptions {
  UsersDialogs dialogs;
  // PuTTY's key generator, which writes the ".ppk" form of a new key.
  QString key_converter = QString::fromLatin1(AccessKeyFiles::PUTTYGEN);
  // The journal line of every answer ("OK users list reloaded", …).
  std::function<void(const QString& line)> journal;
};

// The options with every empty member filled in.
UsersOptions completed(UsersOptions options);

}  // namespace corvexa::system
