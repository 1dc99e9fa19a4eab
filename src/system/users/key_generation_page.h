#pragma once
// The access-key page that makes a new key pair on this PC: the folder to
// write it into, "Generate", and the public key it made, which is sent to
// the device. The files are named after the user name field of the tab.
// Event-loop thread only; generating blocks it for the fraction of a second
// the key and the converter take.

#include <QWidget>
#include <functional>

#include "system/users/users_options.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace corvexa::system {

class KeyGenerationPage : public QWidget {
  Q_OBJECT
public:
  KeyGenerationPage(const UsersOptions& options, std::function<QString()> user_name,
                    QWidget* parent = nullptr);

  QString folder() const { return folder_; }
  void set_folder(const QString& folder);
  // The public key made last ("" before).
  QString public_key() const;
  QPushButton* generate_button() const { return generate_; }
  QPushButton* browse_button() const { return browse_; }

  void generate();

private:
  QStringList problems() const;

  UsersOptions options_;
  std::function<QString()> user_name_;
  QString folder_;
  QLabel* folder_label_ = nullptr;
  QPushButton* browse_ = nullptr;
  QPushButton* generate_ = nullptr;
  QPlainTextEdit* public_key_ = nullptr;
};

}  // namespace corvexa::system
