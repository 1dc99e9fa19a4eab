/*
 * Shows a type list beside a name field and hands back the choice through type_key and name, which
 * read the widgets directly and so need the dialog object to be still alive.
 */
#include "eventbus/channels/new_channel_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "widgets/stylable.h"

namespace corvexa::eventbus {
namespace {
constexpr int MIN_WIDTH = 800;
}

NewChannelDialog::NewChannelDialog(QWidget* parent, const QList<ChannelType>& offered)
    : QDialog(parent), types_(new QComboBox(this)), name_(new QLineEdit(this)) {
  setWindowTitle(tr("Please select channel type, and set name"));
  setMinimumWidth(MIN_WIDTH);
  // The visible text is translated, so the type key travels as item data and type_key reads it
  // from there.
  for (const ChannelType& type : offered)
    types_->addItem(get_stylable_icon(QString::fromLatin1(type.icon)), tr(type.name),
                    QString::fromLatin1(type.key));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* fields = new QHBoxLayout;
  fields->addWidget(types_);
  fields->addWidget(name_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(buttons);
}

// Empty when no type was offered, as there is then no current item.
QString NewChannelDialog::type_key() const { return types_->currentData().toString(); }

// Returned as typed, untrimmed and possibly empty.
QString NewChannelDialog::name() const { return name_->text(); }

}  // namespace corvexa::eventbus
