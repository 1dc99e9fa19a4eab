/*
 * Colours a label according to what the validator says about each edit of the line field beside
 * it. One single-shot timer, shared by both handlers, ends a flash by painting the colour held in
 * "after".
 */
#include "inputs/editor/checked_field_colours.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QValidator>

namespace corvexa::inputs {

namespace {

constexpr int FLASH_MS = 1000;

void set_colour(QLabel* title, const QString& colour) {
  title->setStyleSheet(colour.isEmpty() ? QString() : QStringLiteral("color: %1").arg(colour));
}

}  // namespace

void colour_title_by_check(QLineEdit* field, QLabel* title) {
  // Owned by the field, as the connections are, so everything ends with it; the label may go
  // earlier, hence the QPointer.
  auto* restore = new QTimer(field);
  restore->setSingleShot(true);
  restore->setInterval(FLASH_MS);
  QPointer<QLabel> label(title);
  // What the title shows once a flash is over.
  auto after = std::make_shared<QString>();
  QObject::connect(restore, &QTimer::timeout, field, [label, after] {
    if (label) set_colour(label, *after);
  });
  QObject::connect(field, &QLineEdit::textEdited, field, [field, label, restore, after] {
    const QValidator* validator = field->validator();
    if (!validator || !label) return;
    // validate() takes both arguments by reference and may change them, so it works on copies.
    QString text = field->text();
    int position = field->cursorPosition();
    if (validator->validate(text, position) == QValidator::Acceptable) {
      set_colour(label, QStringLiteral("lime"));
      after->clear();
      restore->start();
    } else {
      // Otherwise the timer of an earlier flash could paint over the gold.
      restore->stop();
      set_colour(label, QStringLiteral("gold"));
    }
  });
  QObject::connect(field, &QLineEdit::inputRejected, field, [field, label, restore, after] {
    if (!field->validator() || !label) return;
    set_colour(label, QStringLiteral("red"));
    *after = QStringLiteral("gold");
    restore->start();
  });
}

}  // namespace corvexa::inputs
