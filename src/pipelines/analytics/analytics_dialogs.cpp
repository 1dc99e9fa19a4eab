/*
 * Builds the set of callbacks through which the editor asks for a name, a confirmation or shows an
 * error. Each opens a modal box and returns once it is closed.
 */
#include "pipelines/analytics/analytics_dialogs.h"

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "pipelines/analytics/rule_names.h"

namespace corvexa::pipelines {

namespace {

std::optional<QString> ask_name(QWidget* parent, const QString& title, const QString& prefilled) {
  QDialog dialog(parent);
  dialog.setWindowTitle(title);
  auto* layout = new QVBoxLayout(&dialog);
  auto* field = new QLineEdit(prefilled, &dialog);
  // A validator lets unfinished input stand while typing, so the button checks the whole name
  // again and the dialog stays open if it is refused.
  field->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QString::fromLatin1(NEW_RULE_NAME_PATTERN)), field));
  auto* add = new QPushButton(QStringLiteral("Add"), &dialog);
  layout->addWidget(field);
  layout->addWidget(add);
  QObject::connect(add, &QPushButton::clicked, &dialog, [&] {
    if (is_valid_new_rule_name(field->text())) dialog.accept();
  });
  // Closing the dialog without an accepted name gives nothing, which differs from an empty string.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return field->text();
}

}  // namespace

AnalyticsDialogs default_analytics_dialogs(QWidget* parent) {
  // The callbacks may outlive the parent; the guarded pointer then turns null and the boxes open
  // without a parent.
  QPointer<QWidget> owner(parent);
  return {
      [owner](const QString& title, const QString& prefilled) {
        return ask_name(owner, title, prefilled);
      },
      [owner](const QString& title, const QString& text) {
        return QMessageBox::question(owner, title, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
      },
      [owner](const QString& title, const QString& text) {
        QMessageBox::critical(owner, title, text);
      },
  };
}

}  // namespace corvexa::pipelines
