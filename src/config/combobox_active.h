#pragma once
// A titled drop-down list bound to one key. Entries pair a stored value with
// its label; a stored value that is not offered gets an entry of its own.

#include <QList>
#include <QPair>
#include <functional>

#include "config/bound_editor.h"

class QComboBox;
class QLabel;

namespace corvexa::config {

class ComboboxActive : public BoundEditor {
  Q_OBJECT
public:
  // Stored value and label, in the order shown.
  using Values = QList<QPair<QVariant, QString>>;
  // Labels values that are not among the offered ones ("2.861 Mbps").
  using Converter = std::function<QString(const QVariant&)>;

  // The type of the first stored value decides how the key is read: a whole
  // number as an integer, a fractional number as a number, else as text.
  ComboboxActive(QWidget* parent, ConfigurationManager* manager, const QString& config_name,
                 const QString& section, const QString& prop, const QVariant& fallback,
                 const QString& title, const Values& values, Converter convert = nullptr);

  QComboBox* combo() const { return combo_; }
  const Values& values() const { return values_; }

protected:
  void show_value(RawConfigParserNotifable& document) override;
  // No entry is current and the list names the text; choosing one sets it.
  void show_invalid_value(const QString& text) override;
  void clear_invalid_value() override;

private:
  QVariant read_value(RawConfigParserNotifable& document) const;
  int index_of_value(const QVariant& value) const;
  void on_index_changed(int index);

  QLabel* title_;
  QComboBox* combo_;
  Values values_;
  Converter convert_;
};

}  // namespace corvexa::config
