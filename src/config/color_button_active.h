#pragma once
// A 32x32 colour button with its title beside it, bound to a key holding a
// colour. The fallback picks the text form: "0x..." for the hexadecimal form,
// one with ";" for the float form; with neither nothing is read or stored.

#include <QColor>

#include "config/bound_editor.h"

class QLabel;
class QPushButton;

namespace corvexa::config {

class ColorButtonActive : public BoundEditor {
  Q_OBJECT
public:
  ColorButtonActive(QWidget* parent, ConfigurationManager* manager, const QString& config_name,
                    const QString& section, const QString& prop, const QString& fallback,
                    const QString& title);

  QPushButton* button() const { return button_; }
  const QColor& color() const { return color_; }
  // What the colour dialog ends in; a different colour is stored.
  void set_color(const QColor& colour);
  // Enables or disables the button together with the widget.
  void setEnabled(bool enabled);

protected:
  void show_value(RawConfigParserNotifable& document) override;

private:
  bool hex_form() const;
  bool float_form() const;
  void choose_color();
  void on_color_changed();

  QPushButton* button_;
  QLabel* title_;
  QColor color_;
};

}  // namespace corvexa::config
