#pragma once
// "Notification settings": one panel per channel type and the empty panel,
// showing the selected channel. Event-loop thread only.

#include <QHash>
#include <QString>
#include <QWidget>

class QStackedWidget;

namespace corvexa::config {
class ConfigurationManager;
}

namespace corvexa::eventbus {

class ChannelSettingsPanel;

class ChannelSettingsTab : public QWidget {
  Q_OBJECT
public:
  ChannelSettingsTab(config::ConfigurationManager* manager, QWidget* parent = nullptr);

  // Empty: the empty panel. A section of no known type changes nothing.
  void select_channel_config(const QString& section);
  // The shown type panel; nothing while the empty panel shows.
  ChannelSettingsPanel* current_panel() const;
  ChannelSettingsPanel* panel(const QString& type_key) const { return panels_.value(type_key); }

Q_SIGNALS:
  void tester_selected();

private:
  void on_file_announced(const QString& name);

  config::ConfigurationManager* manager_;
  QStackedWidget* stack_;
  QWidget* empty_;
  QHash<QString, ChannelSettingsPanel*> panels_;
};

}  // namespace corvexa::eventbus
