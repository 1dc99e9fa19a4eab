#pragma once
// Asks for a new channel's type and name. Event-loop thread only.

#include <QDialog>
#include <QList>

#include "eventbus/channels/channel_types.h"

class QComboBox;
class QLineEdit;

namespace corvexa::eventbus {

class NewChannelDialog : public QDialog {
  Q_OBJECT
public:
  NewChannelDialog(QWidget* parent, const QList<ChannelType>& offered);

  QString type_key() const;
  QString name() const;

private:
  QComboBox* types_;
  QLineEdit* name_;
};

}  // namespace corvexa::eventbus
