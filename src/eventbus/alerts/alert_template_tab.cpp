/*
 * Shows one rule's title, message type and template text for a single template kind, and carries
 * edits back through the rule store. select_alert sets the rule name and the template's name
 * before anything else, because the refresh and the later writes depend on them. Text goes to the
 * store when editing finishes or the tab itself is pressed; a chosen message type is read, changed
 * and written in one step. Both writes pass this tab as origin, and on_changed skips announcements
 * with that origin. Other changes refresh either the title and type or the text, depending on the
 * path.
 */
#include "eventbus/alerts/alert_template_tab.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/configuration_manager.h"
#include "eventbus/alerts/alert_code_editor.h"
#include "widgets/stylable.h"

namespace corvexa::eventbus {
namespace {

// Only the two exact type names have a warning; any other type gives a null string, which
// show_warning takes as the sign to hide the label.
QString type_warning(const QString& type) {
  if (type == QLatin1String("video"))
    return QStringLiteral(
        "Smart recording feature must be enabled for input streams\n"
        "in Video streams configuration,\n"
        "otherwise message will not contain video attachment.");
  if (type == QLatin1String("pipelinevideo"))
    return QStringLiteral(
        "Smart recording feature must be enabled for pipeline\n"
        "in Pipeline configuration,\n"
        "otherwise message will not contain video attachment.");
  return {};
}

}  // namespace

// END leaves the switch and shares the return below it, so the function returns a title on every
// path.
QString AlertTemplateTab::title_of(TemplateKind kind) {
  switch (kind) {
    case TemplateKind::BEGIN: return QStringLiteral("Begin event message template");
    case TemplateKind::CONTINUE: return QStringLiteral("Continue event message template");
    case TemplateKind::END: break;
  }
  return QStringLiteral("End event message template");
}

AlertTemplateTab::AlertTemplateTab(TemplateKind kind, config::ConfigurationManager* manager,
                                   const AlertsManagementOptions& options, QWidget* parent)
    : QWidget(parent), kind_(kind), manager_(manager), store_(manager) {
  setMinimumWidth(320);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(title_of(kind)), this));
  layout->addWidget(new QLabel(QStringLiteral("Name of this alert"), this));
  auto* title_row = new QHBoxLayout;
  title_ = new QLineEdit(this);
  title_->setEnabled(false);
  title_row->addWidget(title_, 1);
  // The flag is read once, here, so changing it later neither adds nor removes the button in an
  // existing tab.
  if (*options.expert_mode) {
    auto* test = new QPushButton(QStringLiteral("Test alert"), this);
    connect(test, &QPushButton::clicked, this, &AlertTemplateTab::test_requested);
    title_row->addWidget(test);
  }
  layout->addLayout(title_row);
  layout->addWidget(new QLabel(QStringLiteral("Message will contain"), this));
  message_type_ = new QComboBox(this);
  for (const MessageType& type : message_types()) {
    // The value is stored as item data beside the visible label: refresh_document finds the entry
    // by it, and choose_message_type reads it back to write the document.
    const QString value = QString::fromLatin1(type.value);
    const QString icon = value == QLatin1String("text")
                             ? QStringLiteral("chat_FILL0_wght400_GRAD0_opsz48.svg")
                             : QStringLiteral("mms_FILL0_wght400_GRAD0_opsz48.svg");
    message_type_->addItem(get_stylable_icon(icon), QString::fromLatin1(type.label), value);
  }
  // activated fires only when the user picks an entry. The setCurrentIndex call in
  // refresh_document therefore does not write the document it has just read.
  connect(message_type_, &QComboBox::activated, this, &AlertTemplateTab::choose_message_type);
  layout->addWidget(message_type_);
  warning_ = new QLabel(this);
  warning_->hide();
  layout->addWidget(warning_);
  layout->addWidget(new QLabel(QStringLiteral("Edit template"), this));
  editor_ = new AlertCodeEditor(config::Highlighting::TEMPLATE, this);
  connect(editor_, &AlertCodeEditor::editing_finished, this, &AlertTemplateTab::write_template);
  layout->addWidget(editor_, 1);
  connect(
      manager_, &config::ConfigurationManager::configuration_changed, this,
      [this](const QString& path, const QString&, QObject* origin) { on_changed(path, origin); });
  // A file load has no origin, so nullptr is passed; it never equals this tab, and a reload of the
  // shown rule or template always refreshes the form.
  connect(manager_, &config::ConfigurationManager::configuration_file_loaded, this,
          [this](const QString& path) { on_changed(path, nullptr); });
  connect(manager_, &config::ConfigurationManager::configuration_file_deleted, this,
          [this](const QString& path) {
            // Losing either file, the rule's document or its template of this kind, empties the
            // tab. The name is checked first so that no path is built from an empty name.
            if (!current_name_.isEmpty() &&
                (path == template_name_ ||
                 path == manager_->get_configuration_alert_fullname(current_name_) + ".json"))
              clear();
          });
}

void AlertTemplateTab::select_alert(const QString& name) {
  current_name_ = name;
  template_name_ = store_.template_name(name, kind_);
  refresh_document();
  // clear and set_template_placeholder leave the editor read-only, so selecting a rule has to
  // unlock it again.
  editor_->setReadOnly(false);
  editor_->show_text(store_.template_text(name, kind_));
}

void AlertTemplateTab::refresh_document() {
  const auto document = store_.read(current_name_);
  title_->setText(document ? document->title() : QString());
  // An unreadable document shows an empty title and the default type. findData returns -1 for a
  // type the list lacks, and qMax(0, -1) then selects entry 0 instead of leaving the selector
  // blank.
  const QString type =
      document ? document->message_type(kind_) : QString::fromLatin1(MESSAGE_TYPE_DEFAULT);
  message_type_->setCurrentIndex(qMax(0, message_type_->findData(type)));
  show_warning(type);
}

void AlertTemplateTab::clear() {
  // The name goes first: once it is empty, write_template, choose_message_type and on_changed
  // return at once, so the emptied editor cannot overwrite the old rule's template.
  current_name_.clear();
  template_name_.clear();
  title_->clear();
  editor_->show_text(QString());
  editor_->setReadOnly(true);
  show_warning({});
}

void AlertTemplateTab::set_template_placeholder() {
  // A loaded rule keeps its text; the placeholder state applies only while nothing is selected.
  if (!current_name_.isEmpty()) return;
  editor_->show_text(QString());
  editor_->setReadOnly(true);
}

void AlertTemplateTab::write_template() {
  if (current_name_.isEmpty()) return;
  // Unchanged text is not written. One edit can arrive here twice, from editing_finished and from
  // a mouse press, and the second call then finds equal text and stops.
  if (store_.template_text(current_name_, kind_) == editor_->text()) return;
  store_.set_template_text(current_name_, kind_, editor_->text(), this);
}

// Pressing the tab's own area need not take focus from the editor, so the pending text is written
// here as well.
void AlertTemplateTab::mousePressEvent(QMouseEvent* event) {
  write_template();
  QWidget::mousePressEvent(event);
}

void AlertTemplateTab::choose_message_type(int index) {
  if (current_name_.isEmpty()) return;
  const QString type = message_type_->itemData(index).toString();
  show_warning(type);
  // The document is read afresh so that only this kind's message type changes and the other fields
  // keep their stored values. If it cannot be read, nothing is written, though the warning already
  // matches the chosen entry.
  auto document = store_.read(current_name_);
  if (!document) return;
  document->set_message_type(kind_, type);
  store_.write(current_name_, *document, this);
}

void AlertTemplateTab::show_warning(const QString& type) {
  const QString text = type_warning(type);
  warning_->setText(text);
  warning_->setVisible(!text.isEmpty());
}

void AlertTemplateTab::on_changed(const QString& path, QObject* origin) {
  if (current_name_.isEmpty() || origin == this) return;
  if (path == manager_->get_configuration_alert_fullname(current_name_) + ".json") {
    refresh_document();
  } else if (path == template_name_) {
    editor_->show_text(store_.template_text(current_name_, kind_));
  }
}

}  // namespace corvexa::eventbus
