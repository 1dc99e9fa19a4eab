/*
 * Builds the form for one channel type and moves values between its widgets and the channel's
 * section. load() fills the widgets from the document, and save() writes them back whenever the
 * user finishes an edit. The two do not feed each other, because the connected signals come from
 * user action and not from setting values in code. The rules tree is derived from the ticked
 * categories and the stored alert rules, and is rebuilt on load, on a category change or on
 * request.
 */
#include "eventbus/channels/channel_settings_panel.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "config/configuration_manager.h"
#include "eventbus/channels/alert_types_selection_widget.h"
#include "eventbus/channels/channel_types.h"
#include "eventbus/rules/alert_categories.h"
#include "eventbus/rules/alert_rule_store.h"
#include "shell/toggle_switch.h"
#include "widgets/stylable.h"

namespace corvexa::eventbus {
namespace {

constexpr int TREE_MIN_HEIGHT = 320;

}  // namespace

ChannelSettingsPanel::ChannelSettingsPanel(const QString& type_key,
                                           config::ConfigurationManager* manager, QWidget* parent)
    : QWidget(parent), type_key_(type_key), manager_(manager) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(build_channel_box());
  layout->addWidget(build_tree_box());
  layout->addStretch();
}

QWidget* ChannelSettingsPanel::build_channel_box() {
  auto* box = new QGroupBox(this);
  auto* form = new QFormLayout(box);
  const ChannelType* type = find_channel_type(type_key_);
  // A type key without a known channel type is shown as its own title.
  auto* title = new QLabel(type ? tr(type->name) : type_key_, box);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  test_ = new QPushButton(tr("Test"), box);
  test_->setObjectName(QStringLiteral("test_button"));
  auto* header = new QHBoxLayout;
  header->addWidget(title, 1);
  header->addWidget(test_);
  form->addRow(header);

  name_ = new QLineEdit(box);
  form->addRow(tr("Name of this channel"), name_);
  enabled_ = new shell::ToggleSwitch(box);
  form->addRow(tr("Channel is enabled"), enabled_);
  categories_ = new AlertTypesSelectionWidget(box);
  form->addRow(new QLabel(tr("Alert types sent by this channel"), box));
  form->addRow(categories_);
  for (const ChannelField& field : shown_channel_fields(type_key_)) {
    auto* edit = new QLineEdit(box);
    if (field.secret) edit->setEchoMode(QLineEdit::Password);
    // The field's key is also its option name in the section, which lets load() fill the edits by
    // walking this hash.
    fields_.insert(QString::fromLatin1(field.key), edit);
    form->addRow(tr(field.label), edit);
    // Fires on Enter or when the edit loses focus, so half-typed text is not written.
    connect(edit, &QLineEdit::editingFinished, this, &ChannelSettingsPanel::save);
  }
  connect(test_, &QPushButton::clicked, this, &ChannelSettingsPanel::test_requested);
  connect(name_, &QLineEdit::editingFinished, this, &ChannelSettingsPanel::save);
  // clicked, unlike toggled, stays quiet on setChecked(); with toggled, load() would trigger a
  // save while the other widgets still hold the previous section's values.
  connect(enabled_, &QAbstractButton::clicked, this, &ChannelSettingsPanel::save);
  // The tree depends on the ticked categories, so this is the one edit that also rebuilds it.
  connect(categories_, &AlertTypesSelectionWidget::selection_changed, this, [this] {
    save();
    rebuild_tree();
  });
  return box;
}

QWidget* ChannelSettingsPanel::build_tree_box() {
  auto* box = new QGroupBox(tr("Configured alerts sent by this channel"), this);
  box->setMinimumHeight(TREE_MIN_HEIGHT);
  tree_ = new QTreeWidget(box);
  tree_->setHeaderHidden(true);
  auto* layout = new QVBoxLayout(box);
  layout->addWidget(tree_);
  return box;
}

void ChannelSettingsPanel::load(const QString& section) {
  // Set first, because rebuild_tree() at the end looks at it to decide whether there is anything
  // to list.
  section_ = section;
  config::RawConfigParserNotifable* doc =
      manager_->get_configuration(manager_->get_configuration_notif_channels());
  // An empty section name, a missing document or a missing section all give empty text, which is
  // how load({}) blanks the form.
  const auto value = [&](const QString& key) {
    return doc && !section.isEmpty() && doc->has_section(section) ? doc->get(section, key, {})
                                                                  : QString();
  };
  enabled_->setChecked(channel_enabled(value(CHANNEL_ENABLED_KEY)));
  name_->setText(value(CHANNEL_NAME_KEY));
  categories_->set_text(value(CHANNEL_ROUTING_KEY));
  for (auto field = fields_.cbegin(); field != fields_.cend(); ++field)
    field.value()->setText(value(field.key()));
  rebuild_tree();
}

void ChannelSettingsPanel::save() {
  // Without a loaded section the form has nowhere to write, and edits are dropped. The check below
  // does the same when the section has since been removed from the document.
  if (section_.isEmpty()) return;
  config::RawConfigParserNotifable* doc =
      manager_->get_configuration(manager_->get_configuration_notif_channels());
  if (!doc || !doc->has_section(section_)) return;
  doc->set(section_, CHANNEL_ENABLED_KEY, enabled_->isChecked() ? "1" : "0");
  doc->set(section_, CHANNEL_NAME_KEY, name_->text());
  doc->set(section_, CHANNEL_ROUTING_KEY, categories_->text());
  for (const ChannelField& field : channel_fields(type_key_))
    doc->set(section_, QString::fromLatin1(field.key), fields_.value(field.key)->text());
  // Sent once, after all values are set, so listeners never read a half-written channel. Passing
  // the panel lets them tell its own changes from others.
  doc->notify_changed(section_, this);
}

void ChannelSettingsPanel::rebuild_tree() {
  tree_->clear();
  // Taken from the widget rather than the document, so the tree matches the ticks on screen.
  const QString routing = categories_->text();
  if (section_.isEmpty() || routing.isEmpty()) return;
  const AlertRuleStore store(manager_);
  // Each rule is read once here and then matched against every routed category, instead of reading
  // the store again per category.
  QList<QPair<QString, QString>> rules;  // category, title
  for (const QString& name : store.rule_names()) {
    const std::optional<AlertRuleDocument> rule = store.read(name);
    // A rule that cannot be read is left out of the tree; the others are still listed.
    if (!rule) continue;
    const QString title = rule->title().isEmpty()
                              ? manager_->get_configuration_alert_fullname(name + ".json")
                              : rule->title();
    rules.append({rule->type_spec(), title});
  }
  // With routing "a,b" there are two top entries, in that order, and a rule of category b appears
  // under the second. A category without rules still gets its entry, and rules of unrouted
  // categories are not shown.
  for (const QString& key : routing.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const AlertCategory& category = alert_category(key);
    auto* top = new QTreeWidgetItem(tree_, {tr(category.label)});
    top->setIcon(0, get_stylable_icon(QString::fromLatin1(category.icon)));
    for (const auto& [rule_category, title] : rules)
      if (rule_category == key) new QTreeWidgetItem(top, {title});
  }
  tree_->expandAll();
}

}  // namespace corvexa::eventbus
