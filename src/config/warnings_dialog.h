#pragma once
// The modal refusal dialog: a warning icon, a bold header, one orange line per
// problem and an OK button.

#include <QDialog>
#include <QStringList>

class QLabel;

namespace corvexa::config {

class WarningsDialog : public QDialog {
  Q_OBJECT
public:
  explicit WarningsDialog(const QStringList& texts, QWidget* parent = nullptr);

  // The problem lines in order (tests and subclasses read them back).
  const QList<QLabel*>& text_labels() const { return text_labels_; }
  QLabel* header_label() const { return header_; }

protected:
  // Rich-text header and optional footer shown under the lines.
  WarningsDialog(const QStringList& texts, const QString& title, const QString& header,
                 const QString& footer, QWidget* parent);

private:
  void build(const QStringList& texts, const QString& title, const QString& header,
             const QString& footer);

  QLabel* header_ = nullptr;
  QList<QLabel*> text_labels_;
};

}  // namespace corvexa::config
