/*
 * Asks the window openers for collisions on a device and, if there are any, shows them in a modal
 * warning between a fixed header and footer. The dialog class only hands its texts to the base
 * class; check_for_potential_collisions decides whether a dialog appears at all.
 */
#include "config/potential_collisions_warnings_dialog.h"

#include <QJsonObject>

#include "shell/window_openers.h"

namespace corvexa::config {

namespace {

constexpr const char* TITLE = "Warning about fetching configuration editor data.";
constexpr const char* HEADER =
    "You have several configuration windows open on the same device.<br/>Each window works in "
    "isolation!<br/>If the configuration files have changed in the meantime,<br/>they will not be "
    "reflected among the currently open windows.";
constexpr const char* FOOTER =
    "Example:<br/>If you want to work with the Alerts and notifications editor,<br/>first save "
    "data in Video streams and Analytical pipelines windows,<br/>and then open the editor for "
    "Alerts and notifications.<br/>";

}  // namespace

PotentialCollisionsWarningsDialog::PotentialCollisionsWarningsDialog(const QStringList& texts,
                                                                     QWidget* parent)
    : WarningsDialog(texts, QString::fromUtf8(TITLE), QString::fromUtf8(HEADER),
                     QString::fromUtf8(FOOTER), parent) {}

QStringList check_for_potential_collisions(QWidget* parent, const QJsonObject& device_record) {
  const QStringList texts = shell::detection_potential_configuration_collisions(device_record);
  if (!texts.isEmpty()) {
    PotentialCollisionsWarningsDialog dialog(texts, parent);
    // exec() returns once the dialog is closed. Its result is not used, so closing it cancels
    // nothing here; a caller that wants to react has the returned lines.
    dialog.exec();
  }
  return texts;
}

}  // namespace corvexa::config
