/*
 * Lays out a modal dialog that lists problems beside a warning icon. Both constructors end in
 * build(), which creates the whole content once, so the header and the problem labels exist as
 * soon as construction finishes. Showing the dialog is left to the caller.
 */
#include "config/warnings_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

#include "config/config_constants.h"
#include "config/create_icon.h"
#include "widgets/stylable.h"

namespace corvexa::config {

namespace {
constexpr int MARGINS = 25;
constexpr int MIN_WIDTH = 450;
constexpr QSize WARNING_ICON_SIZE{96, 96};
constexpr const char* HEADER = "We can't continue because there are problems";
}  // namespace

WarningsDialog::WarningsDialog(const QStringList& texts, QWidget* parent)
    : WarningsDialog(texts, QString::fromUtf8(ACTION_MESSAGE), QString::fromUtf8(HEADER), {},
                     parent) {}

WarningsDialog::WarningsDialog(const QStringList& texts, const QString& title,
                               const QString& header, const QString& footer, QWidget* parent)
    : QDialog(parent) {
  build(texts, title, header, footer);
}

void WarningsDialog::build(const QStringList& texts, const QString& title, const QString& header,
                           const QString& footer) {
  setModal(true);
  setWindowTitle(title);
  setWindowIcon(get_stylable_icon(ICON_WARNING));
  setMinimumWidth(MIN_WIDTH);

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(MARGINS, MARGINS, MARGINS, MARGINS);
  // Aligned to the top, so the icon stays level with the header when the list grows.
  layout->addWidget(
      create_icon(get_stylable_path(ICON_WARNING), ICON_WARNING, WARNING_ICON_SIZE, {}, this), 0, 0,
      Qt::AlignTop);

  auto* lines = new QVBoxLayout();
  header_ = new QLabel(QStringLiteral("<b>%1</b>").arg(header), this);
  header_->setTextFormat(Qt::RichText);
  lines->addWidget(header_);
  QFont smaller = font();
  // setPointSizeF needs a size above zero, hence the floor: 10 points become 8, and 2.5 become 1.
  smaller.setPointSizeF(std::max(1.0, smaller.pointSizeF() - 2));
  for (const QString& text : texts) {
    auto* label = new QLabel(text, this);
    label->setFont(smaller);
    label->setStyleSheet(QStringLiteral("color: orange"));
    lines->addWidget(label);
    // The dialog owns the labels as their parent; the list only points to them, in the order of
    // the texts.
    text_labels_.append(label);
  }
  if (!footer.isEmpty()) {
    auto* tail = new QLabel(footer, this);
    tail->setTextFormat(Qt::RichText);
    lines->addWidget(tail);
  }
  // Takes up spare height, so the lines stay together at the top.
  lines->addStretch(1);
  layout->addLayout(lines, 0, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  // Row 1 spans both columns, which puts the button below the icon and the text.
  layout->addWidget(buttons, 1, 0, 1, 2, Qt::AlignRight);
}

}  // namespace corvexa::config
