/*
 * Builds a small form whose OK button follows the validity of the typed name. Each text change
 * runs update_ok(), which asks the line edit's validator. The dialog stores no result of its own:
 * the caller reads group_name() after it was accepted.
 */
#include "devices/add_group_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/resource_names.h"
#include "widgets/stylable.h"

namespace corvexa::devices {

AddGroupDialog::AddGroupDialog(QWidget* parent)
    : QDialog(parent), name_(new QLineEdit(this)), buttons_(nullptr) {
  setWindowTitle(tr("Add new group"));
  setWindowIcon(get_stylable_icon(GROUP_ICON_NAME));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  resize(320, 80);

  name_->setObjectName("group_name");
  // Two characters can be typed but are not acceptable, and a 129th is refused by the line edit.
  // Spaces count as characters.
  name_->setValidator(new QRegularExpressionValidator(QRegularExpression("^.{3,128}$"), name_));

  auto* form = new QFormLayout;
  form->addRow(tr("Enter group name"), name_);

  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(name_, &QLineEdit::textChanged, this, &AddGroupDialog::update_ok);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons_);
  // No textChanged has fired yet, so without this call OK would start enabled on an empty name.
  update_ok();
}

QString AddGroupDialog::group_name() const { return name_->text(); }

// The validator lets short text be typed (it is "intermediate"), so OK
// follows whether the text is acceptable, not merely typable.
void AddGroupDialog::update_ok() {
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(name_->hasAcceptableInput());
}

}  // namespace corvexa::devices
