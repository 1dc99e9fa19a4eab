#pragma once
// Asks for the name of a new device group; OK is available only while the
// name has 3 to 128 characters. Event-loop thread only.

#include <QDialog>

class QDialogButtonBox;
class QLineEdit;

namespace corvexa::devices {

class AddGroupDialog : public QDialog {
  Q_OBJECT
public:
  explicit AddGroupDialog(QWidget* parent = nullptr);

  QString group_name() const;
  QLineEdit* name_edit() const { return name_; }
  QDialogButtonBox* buttons() const { return buttons_; }

private:
  void update_ok();

  QLineEdit* name_;
  QDialogButtonBox* buttons_;
};

}  // namespace corvexa::devices
