#pragma once
// Tells the user that other configuration windows of the same device are open
// and that each of them works on its own copy of the device's files.

#include "config/warnings_dialog.h"

namespace corvexa::config {

class PotentialCollisionsWarningsDialog : public WarningsDialog {
  Q_OBJECT
public:
  explicit PotentialCollisionsWarningsDialog(const QStringList& texts, QWidget* parent = nullptr);
};

// Shows the dialog modally when other editors of the record's device are
// open; returns the lines it showed (empty: no dialog).
QStringList check_for_potential_collisions(QWidget* parent, const QJsonObject& device_record);

}  // namespace corvexa::config
