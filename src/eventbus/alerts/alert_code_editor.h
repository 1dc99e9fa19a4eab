#pragma once
// The rule, template and sample editors of the alerts window: the project's
// code editor in a font two points below the default, which reports that
// editing finished when it loses focus (the moment the window writes).

#include "config/config_text_editor.h"

namespace corvexa::eventbus {

class AlertCodeEditor : public config::ConfigTextEditor {
  Q_OBJECT
public:
  AlertCodeEditor(config::Highlighting highlighting, QWidget* parent = nullptr);

Q_SIGNALS:
  void editing_finished();

protected:
  void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace corvexa::eventbus
