#pragma once
// The editor of one channel type: name, switch, routed categories and the
// type's own fields (secrets masked), and the tree of the rules each routed
// category sends. Finishing any edit writes the whole channel into its
// section and announces it with the panel as origin. Event-loop thread only.

#include <QHash>
#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace corvexa::config {
class ConfigurationManager;
}
namespace corvexa::shell {
class ToggleSwitch;
}

namespace corvexa::eventbus {

class AlertTypesSelectionWidget;

class ChannelSettingsPanel : public QWidget {
  Q_OBJECT
public:
  ChannelSettingsPanel(const QString& type_key, config::ConfigurationManager* manager,
                       QWidget* parent = nullptr);

  const QString& type_key() const { return type_key_; }
  const QString& section() const { return section_; }
  // Shows the section's values; writes nothing. Empty: unloads.
  void load(const QString& section);
  void rebuild_tree();

  QLineEdit* name_field() const { return name_; }
  QLineEdit* field(const QString& key) const { return fields_.value(key); }
  shell::ToggleSwitch* enabled_switch() const { return enabled_; }
  AlertTypesSelectionWidget* categories() const { return categories_; }
  QTreeWidget* rules_tree() const { return tree_; }
  QPushButton* test_button() const { return test_; }

Q_SIGNALS:
  void test_requested();

private:
  QWidget* build_channel_box();
  QWidget* build_tree_box();
  void save();

  const QString type_key_;
  config::ConfigurationManager* manager_;
  QString section_;
  QPushButton* test_ = nullptr;
  QLineEdit* name_ = nullptr;
  shell::ToggleSwitch* enabled_ = nullptr;
  AlertTypesSelectionWidget* categories_ = nullptr;
  QHash<QString, QLineEdit*> fields_;
  QTreeWidget* tree_ = nullptr;
};

}  // namespace corvexa::eventbus
