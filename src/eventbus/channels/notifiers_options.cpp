/*
 * Builds the two dialog callbacks, which run modal Qt dialogs and turn their results into plain
 * values.
 */
#include "eventbus/channels/notifiers_options.h"

#include <QMessageBox>

#include "eventbus/channels/new_channel_dialog.h"

namespace corvexa::eventbus {

NotifiersDialogs default_notifiers_dialogs() {
  NotifiersDialogs dialogs;
  dialogs.ask_new_channel =
      [](QWidget* parent, const QList<ChannelType>& offered) -> std::optional<NewChannelChoice> {
    // The dialog lives on the stack, so the choices are copied out before it is destroyed on
    // return.
    NewChannelDialog dialog(parent, offered);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return NewChannelChoice{dialog.type_key(), dialog.name()};
  };
  dialogs.confirm = [](QWidget* parent, const QString& title, const QString& text) {
    // Cancel is the default button, so a stray Enter does not confirm.
    return QMessageBox::question(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Ok;
  };
  return dialogs;
}

}  // namespace corvexa::eventbus
