/*
 * Collects a new rule's title, category and condition and hands them out as a NewAlertRule,
 * without storing anything itself. The constructor decides from the expert_mode option whether the
 * user may pick between the two modes; without that choice the dialog is basic only. OK runs
 * try_accept(), which keeps the dialog open while basic mode has warnings, and new_rule() reads
 * the widgets. The options are held by reference, so they must outlive the dialog.
 */
#include "eventbus/alerts/alert_creation_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "eventbus/alerts/example_alert_picker.h"
#include "eventbus/rules/alert_categories.h"
#include "widgets/stylable.h"

namespace corvexa::eventbus {

AlertCreationDialog::AlertCreationDialog(config::ConfigurationManager* manager,
                                         const AlertsManagementOptions& options, QWidget* parent)
    : QDialog(parent), options_(options) {
  setWindowTitle(QStringLiteral("Setup new alert condition"));
  setMinimumSize(1300, 800);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Name of this alert"), this));
  title_ = new QLineEdit(this);
  layout->addWidget(title_);
  layout->addWidget(new QLabel(QStringLiteral("Alert category"), this));
  category_ = new QComboBox(this);
  for (const AlertCategory& category : alert_types())
    category_->addItem(get_stylable_icon(QString::fromLatin1(category.icon)),
                       QString::fromLatin1(category.label), QString::fromLatin1(category.key));
  layout->addWidget(category_);
  if (options_.basic_builder) builder_ = options_.basic_builder(this, manager);
  // Read once here: without expert mode, picker_, stack_ and both radio buttons stay null for the
  // dialog's life.
  if (*options_.expert_mode) {
    auto* group = new QGroupBox(QStringLiteral("How do you want to set this alert?"), this);
    auto* group_layout = new QVBoxLayout(group);
    basic_choice_ = new QRadioButton(QStringLiteral("Basic mode"), group);
    expert_choice_ = new QRadioButton(QStringLiteral("Expert mode"), group);
    expert_choice_->setChecked(true);
    group_layout->addWidget(basic_choice_);
    group_layout->addWidget(expert_choice_);
    stack_ = new QStackedWidget(group);
    // Page 0 must exist even without a builder, because the toggled handler below addresses pages
    // by number: 0 is basic, 1 is the picker.
    stack_->addWidget(builder_ ? static_cast<QWidget*>(builder_) : new QWidget(stack_));
    picker_ = new ExampleAlertPicker(
        QDir(options_.samples_folder).filePath(QStringLiteral("example_alerts")), stack_);
    stack_->addWidget(picker_);
    stack_->setCurrentWidget(picker_);
    group_layout->addWidget(stack_, 1);
    // One connection serves both buttons: they exclude each other, so choosing expert also
    // untoggles basic.
    connect(basic_choice_, &QRadioButton::toggled, this,
            [this](bool basic) { stack_->setCurrentIndex(basic ? 0 : 1); });
    layout->addWidget(group, 1);
  } else if (builder_) {
    layout->addWidget(builder_, 1);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &AlertCreationDialog::try_accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

bool AlertCreationDialog::basic_chosen() const {
  return !expert_choice_ || basic_choice_->isChecked();
}

void AlertCreationDialog::try_accept() {
  if (basic_chosen()) {
    // A missing builder counts as a warning of its own, so basic mode is not accepted with nothing
    // to make the rule from.
    const QStringList warnings =
        builder_ ? builder_->warnings()
                 : QStringList{QStringLiteral("No event configuration selected!")};
    if (!warnings.isEmpty()) {
      options_.dialogs.show_warnings(this, warnings);
      return;
    }
  }
  accept();
}

NewAlertRule AlertCreationDialog::new_rule() const {
  NewAlertRule rule;
  rule.title = title_->text();
  rule.type_spec = category_->currentData().toString();
  rule.basic_mode = basic_chosen();
  // Slots for begin, continue and end: TemplateKind indexes them in basic mode, the picker's 0 to
  // 2 in expert mode, so both must follow this order.
  QString* texts[] = {&rule.begin_template, &rule.continue_template, &rule.end_template};
  // Basic mode without a builder enters neither branch and leaves topic, rule and templates at
  // their defaults.
  if (rule.basic_mode && builder_) {
    rule.topic = builder_->topic();
    rule.rule = builder_->rule();
    rule.basic_mode_data = builder_->serialize();
    for (TemplateKind kind : template_kinds())
      *texts[static_cast<int>(kind)] = builder_->template_text(template_suffix(kind));
  } else if (!rule.basic_mode) {
    rule.topic = picker_->topic();
    rule.rule = picker_->rule();
    for (int i = 0; i < 3; ++i) *texts[i] = picker_->template_text(i);
  }
  return rule;
}

}  // namespace corvexa::eventbus
