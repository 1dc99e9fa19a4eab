/*
 * Keeps a drop-down list in step with one stored key. Entry i of values_ belongs to item i of the
 * combo box, so both must grow together and in the same order. Reading goes through read_value()
 * and index_of_value() to a current index. A change of that index, whether by the user or by
 * showing a value, comes back through on_index_changed() and is stored; the invalid-value display
 * blocks the signal.
 */
#include "config/combobox_active.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "config/raw_config_parser_notifable.h"

namespace corvexa::config {

namespace {

enum class ReadAs { Integer, Number, Text };

ReadAs read_as(const QVariant& sample) {
  switch (sample.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return ReadAs::Integer;
    case QMetaType::Float:
    case QMetaType::Double: return ReadAs::Number;
    default: return ReadAs::Text;
  }
}

// Both sides are converted first, so an int 30 in the list equals the 64-bit 30 read from the
// document. Fractional numbers must match exactly, without a tolerance.
bool same_value(const QVariant& a, const QVariant& b, ReadAs kind) {
  switch (kind) {
    case ReadAs::Integer: return a.toLongLong() == b.toLongLong();
    case ReadAs::Number: return a.toDouble() == b.toDouble();
    case ReadAs::Text: return a.toString() == b.toString();
  }
  return false;
}

}  // namespace

ComboboxActive::ComboboxActive(QWidget* parent, ConfigurationManager* manager,
                               const QString& config_name, const QString& section,
                               const QString& prop, const QVariant& fallback, const QString& title,
                               const Values& values, Converter convert)
    : BoundEditor(parent, manager, config_name, section, prop, fallback),
      title_(new QLabel(title, this)),
      combo_(new QComboBox(this)),
      values_(values),
      convert_(std::move(convert)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(title_);
  layout->addWidget(combo_);
  // Filled before the signal is connected: the first item added to an empty combo box becomes
  // current at once, which would otherwise store the first value.
  for (const auto& entry : values_) combo_->addItem(entry.second);
  connect(combo_, &QComboBox::currentIndexChanged, this, &ComboboxActive::on_index_changed);
}

QVariant ComboboxActive::read_value(RawConfigParserNotifable& document) const {
  const ReadAs kind = values_.isEmpty() ? ReadAs::Text : read_as(values_.first().first);
  switch (kind) {
    case ReadAs::Integer: return document.getint(section(), prop(), fallback().toLongLong());
    case ReadAs::Number: return document.getfloat(section(), prop(), fallback().toDouble());
    case ReadAs::Text: return document.get(section(), prop(), fallback().toString());
  }
  return {};
}

int ComboboxActive::index_of_value(const QVariant& value) const {
  const ReadAs kind = values_.isEmpty() ? ReadAs::Text : read_as(values_.first().first);
  for (int i = 0; i < values_.size(); ++i)
    if (same_value(values_.at(i).first, value, kind)) return i;
  return -1;
}

void ComboboxActive::show_value(RawConfigParserNotifable& document) {
  const QVariant value = read_value(document);
  int at = index_of_value(value);
  if (at < 0) {
    const QString label = convert_ ? convert_(value) : value.toString();
    // The value goes in before its item, because adding to an empty combo box fires
    // on_index_changed() immediately and that looks the value up here.
    values_.append({value, label});
    combo_->addItem(label);
    at = values_.size() - 1;
  }
  // The first entry with the same label wins, so a label repeated by an added
  // value selects the earlier entry, whose stored value is then written back.
  const QString label = values_.at(at).second;
  for (int i = 0; i < values_.size(); ++i) {
    if (values_.at(i).second == label) {
      // When this entry is already current no signal fires, so nothing is written.
      combo_->setCurrentIndex(i);
      break;
    }
  }
}

void ComboboxActive::show_invalid_value(const QString& text) {
  BoundEditor::show_invalid_value(text);
  // on_index_changed() ignores -1 anyway; the blocker also keeps other listeners of the combo box
  // from hearing of it.
  const QSignalBlocker blocker(combo_);
  combo_->setPlaceholderText(invalid_value_text(text));
  combo_->setCurrentIndex(-1);
  // Copies the editor's own tooltip, so the base call has to come first.
  combo_->setToolTip(toolTip());
  title_->setStyleSheet(QStringLiteral("color: red;"));
}

// The index stays at -1 here; the next value shown or chosen moves it.
void ComboboxActive::clear_invalid_value() {
  BoundEditor::clear_invalid_value();
  combo_->setPlaceholderText(QString());
  combo_->setToolTip(QString());
  title_->setStyleSheet(QString());
}

void ComboboxActive::on_index_changed(int index) {
  if (waiting_to_delete() || index < 0 || index >= values_.size()) return;
  store(values_.at(index).first);
}

}  // namespace corvexa::config
