/*
 * Edits the settings common to input streams (name, enabled switch, type) and shows the settings
 * page that fits the type. load_stream() fetches the document from the manager and fills the
 * fields; user edits go the other way through store(), which writes into DEFAULT and notifies with
 * this tab as origin. Rows of the type list and pages of the stack share one numbering, so a
 * single index selects both. While document_ is empty store() does nothing, so edits before the
 * first load or after unload() leave no trace.
 */
#include "inputs/editor/input_management_right_tab.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/configuration_manager.h"
#include "config/disconnect_signals.h"
#include "inputs/editor/checked_field_colours.h"
#include "inputs/editor/input_constants.h"
#include "inputs/editor/input_type_pages.h"
#include "inputs/editor/input_type_rtsp.h"
#include "inputs/inputs_logging.h"
#include "shell/toggle_switch.h"

namespace corvexa::inputs {

InputManagementRightTab::InputManagementRightTab(const InputTypePageContext& context,
                                                 QWidget* parent)
    : QWidget(parent), context_(context) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(tr("Input stream settings")), this));
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  outer->addWidget(scroll, 1);
  content_ = new QWidget(scroll);
  scroll->setWidget(content_);
  auto* layout = new QVBoxLayout(content_);
  layout->addWidget(new QLabel(tr("Input id"), content_));
  id_ = new QLineEdit(content_);
  id_->setEnabled(false);
  layout->addWidget(id_);
  auto* enabled_row = new QHBoxLayout;
  enabled_ = new shell::ToggleSwitch(content_);
  enabled_row->addWidget(enabled_);
  enabled_row->addWidget(new QLabel(tr("Enabled"), content_), 1);
  layout->addLayout(enabled_row);
  auto* name_title = new QLabel(tr("Input stream name"), content_);
  layout->addWidget(name_title);
  name_ = new QLineEdit(content_);
  name_->setMaxLength(MAX_INPUT_NAME);
  // The validator also gates saving: QLineEdit holds back editingFinished while the text does not
  // pass, so on_name_finished() is not reached with a name the pattern rejects.
  name_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(input_name_pattern()), name_));
  colour_title_by_check(name_, name_title);
  layout->addWidget(name_);
  layout->addWidget(new QLabel(tr("Input stream type"), content_));
  types_ = new QComboBox(content_);
  for (const auto& entry : INPUT_TYPES()) types_->addItem(entry.second, entry.first);
  layout->addWidget(types_);
  pages_ = new QStackedWidget(content_);
  // The order is a contract: page n must belong to row n of INPUT_TYPES(), because
  // on_type_changed() uses the row to pick from both pages_ and pages_list_. A new type needs its
  // page at the same place; for a row without one, value() would give a null pointer.
  pages_list_ = {new InputTypeBlack(context_, pages_), new InputTypeLocalDevice(context_, pages_),
                 new InputTypeUri(context_, pages_),   new InputTypeMultiUri(context_, pages_),
                 new InputTypeRTSP(context_, pages_),  new InputTypeDeviceFolder(context_, pages_)};
  for (InputTypePage* page : std::as_const(pages_list_)) pages_->addWidget(page);
  layout->addWidget(pages_, 1);
  content_->setEnabled(false);
  // Connected only after the list and the pages are filled: the first addItem() on an empty combo
  // box makes row 0 current, and on_type_changed() would then run before there are pages to
  // switch.
  connect(types_, &QComboBox::currentIndexChanged, this, &InputManagementRightTab::on_type_changed);
  connect(name_, &QLineEdit::editingFinished, this, &InputManagementRightTab::on_name_finished);
  connect(enabled_, &shell::ToggleSwitch::clicked, this,
          &InputManagementRightTab::on_enabled_clicked);
  if (context_.manager)
    connect(context_.manager, &config::ConfigurationManager::configuration_file_loaded, this,
            &InputManagementRightTab::on_file_loaded);
}

// Names the same signal and slot as the constructor's connect. document_ is kept, so an edit made
// after this still reaches the document while it lives.
void InputManagementRightTab::stop() {
  config::disconnect_signals(context_.manager.data(),
                             &config::ConfigurationManager::configuration_file_loaded, this,
                             &InputManagementRightTab::on_file_loaded);
}

// The members change only once the document is found, so a failed load leaves the earlier stream
// shown and editable.
void InputManagementRightTab::load_stream(const QString& stream_id) {
  if (!context_.manager) return;
  config::RawConfigParserNotifable* document = context_.manager->get_configuration(
      context_.manager->get_configuration_stream_fullname(stream_id));
  if (!document) {
    qCWarning(LOG_INPUTS).noquote() << "Input" << stream_id << "cannot be shown";
    return;
  }
  stream_id_ = stream_id;
  // Must be set before setCurrentIndex() below: on_type_changed() runs inside that call and stores
  // the type into document_, which would otherwise still be the previous stream's.
  document_ = document;
  content_->setEnabled(true);
  id_->setText(stream_id);
  name_->setText(stream_text(*document, KEY_NAME, stream_id));
  enabled_->setChecked(stream_int(*document, KEY_ENABLE, 0) != 0);
  const int type = offered_input_type(stream_int(*document, KEY_TYPE, 0));
  // A changed entry stores its type and hands the document to its page.
  types_->setCurrentIndex(type);
  // Needed when the row stays the same: going from one stream at row 4 to another at row 4 emits
  // no currentIndexChanged, so the page gets its new document here. When the row does change, say
  // from 0 to 4, on_type_changed() has already filled the page and this fills it again.
  if (auto* page = qobject_cast<InputTypePage*>(pages_->currentWidget()))
    page->set_stream_cfg(document);
}

// The document goes first, so a late editingFinished from the name field finds nothing to write
// to. The empty stream_id_ also makes on_file_loaded() ignore further reloads.
void InputManagementRightTab::unload() {
  document_.clear();
  stream_id_.clear();
  id_->clear();
  name_->clear();
  content_->setEnabled(false);
}

// An index of -1 means no current row. Without a document the page still switches, but nothing is
// filled or stored. The page takes the document before the type is stored, so listeners notified
// by store() find it already on this stream.
void InputManagementRightTab::on_type_changed(int index) {
  if (index < 0) return;
  pages_->setCurrentIndex(index);
  if (!document_) return;
  pages_list_.value(index)->set_stream_cfg(document_);
  store(KEY_TYPE, types_->itemData(index).toInt());
}

void InputManagementRightTab::on_name_finished() { store(KEY_NAME, name_->text()); }

void InputManagementRightTab::on_enabled_clicked(bool checked) {
  store(KEY_ENABLE, checked ? 1 : 0);
}

// Integers keep their type in the call to set(), anything else goes in as text. The value is
// written before the notification, so listeners read the new one.
void InputManagementRightTab::store(const char* key, const QVariant& value) {
  if (!document_) return;
  const QString section = QString::fromLatin1(config::DEFAULT_SECTION);
  if (value.typeId() == QMetaType::Int)
    document_->set(section, QString::fromLatin1(key), value.toInt());
  else
    document_->set(section, QString::fromLatin1(key), value.toString());
  document_->notify_changed(section, this);
}

void InputManagementRightTab::on_file_loaded(const QString& name) {
  // The document was replaced (the expert editor): show the new one.
  if (stream_id_.isEmpty() || !context_.manager) return;
  if (name == context_.manager->get_configuration_stream_fullname(stream_id_))
    load_stream(stream_id_);
}

}  // namespace corvexa::inputs
