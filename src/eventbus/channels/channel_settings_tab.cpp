/*
 * Holds one settings panel per channel type in a stack, along with a hint text for when no channel
 * is chosen. select_channel_config() finds the panel by the section's type key, brings it to the
 * front and loads the section. Announcements about alert rule files are passed to the visible
 * panel, whose tree lists those rules.
 */
#include "eventbus/channels/channel_settings_tab.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/configuration_manager.h"
#include "eventbus/channels/channel_settings_panel.h"
#include "eventbus/channels/channel_types.h"

namespace corvexa::eventbus {
namespace {
constexpr int EMPTY_PANEL_LINES = 4;
}

ChannelSettingsTab::ChannelSettingsTab(config::ConfigurationManager* manager, QWidget* parent)
    : QWidget(parent), manager_(manager), stack_(new QStackedWidget) {
  auto* empty = new QLabel(
      tr("Please add new notification channel, or select existing to see details here."));
  empty->setWordWrap(true);
  empty->setMaximumHeight(fontMetrics().height() * EMPTY_PANEL_LINES);
  empty->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  empty_ = empty;
  stack_->addWidget(empty_);
  for (const ChannelType& type : channel_types()) {
    auto* panel = new ChannelSettingsPanel(QString::fromLatin1(type.key), manager_);
    // Keyed by the same type key that section_type_key() yields, on which select_channel_config()
    // depends.
    panels_.insert(QString::fromLatin1(type.key), panel);
    stack_->addWidget(panel);
    connect(panel, &ChannelSettingsPanel::test_requested, this,
            &ChannelSettingsTab::tester_selected);
  }
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  // The stack is created without a parent; the scroll area takes ownership here.
  scroll->setWidget(stack_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Notification channel settings"), this));
  layout->addWidget(scroll, 1);

  connect(manager_, &config::ConfigurationManager::configuration_file_loaded, this,
          &ChannelSettingsTab::on_file_announced);
  connect(manager_, &config::ConfigurationManager::configuration_changed, this,
          [this](const QString& name) { on_file_announced(name); });
}

void ChannelSettingsTab::select_channel_config(const QString& section) {
  if (section.isEmpty()) {
    // Every panel is unloaded, not just the visible one, so none keeps a section it could still
    // save to.
    for (ChannelSettingsPanel* panel : std::as_const(panels_)) panel->load({});
    stack_->setCurrentWidget(empty_);
    return;
  }
  ChannelSettingsPanel* panel = panels_.value(section_type_key(section));
  // A section of an unknown type leaves the present page as it is.
  if (!panel) return;
  stack_->setCurrentWidget(panel);
  panel->load(section);
}

ChannelSettingsPanel* ChannelSettingsTab::current_panel() const {
  // Null while the hint is on top, as a label is not a panel.
  return qobject_cast<ChannelSettingsPanel*>(stack_->currentWidget());
}

void ChannelSettingsTab::on_file_announced(const QString& name) {
  // A rule's category or title may have changed what the tree lists.
  const QString rules = manager_->get_configuration_alert_folder() + QLatin1Char('/');
  // The slash in the prefix keeps out siblings: with folder "alerts", "alerts/x.json" passes and
  // "alerts_old/x.json" does not.
  if (!name.startsWith(rules) || !name.endsWith(QLatin1String(".json"))) return;
  // Hidden panels can wait: load() rebuilds the tree when one is selected.
  if (ChannelSettingsPanel* panel = current_panel()) panel->rebuild_tree();
}

}  // namespace corvexa::eventbus
