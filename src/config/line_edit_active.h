#pragma once
// A titled line edit bound to one key; the text is stored as typed when
// editing finishes. An attached validator colours the title while typing.

#include <QTimer>

#include "config/bound_editor.h"

class QLabel;
class QLineEdit;
class QValidator;

namespace corvexa::config {

class LineEditActive : public BoundEditor {
  Q_OBJECT
public:
  LineEditActive(QWidget* parent, ConfigurationManager* manager, const QString& config_name,
                 const QString& section, const QString& prop, const QString& fallback,
                 const QString& title, const QString& text = {}, const QString& placeholder = {});

  QLineEdit* line_edit() const { return edit_; }
  QLabel* title_label() const { return title_; }
  // Not owned; the line edit then refuses keystrokes the validator rejects.
  void set_validator(const QValidator* validator);

protected:
  void show_value(RawConfigParserNotifable& document) override;

private:
  void set_title_colour(const QString& colour);
  void on_text_edited(const QString& text);
  void on_input_rejected();
  void on_editing_finished();

  QLabel* title_;
  QLineEdit* edit_;
  QTimer restore_;  // puts the title's colour back after a flash
  QString after_flash_;
};

}  // namespace corvexa::config
