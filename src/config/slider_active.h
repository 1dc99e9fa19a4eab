#pragma once
// A titled horizontal slider bound to a numeric key. Every change of the
// position, also one made by showing a value, writes the key, so loading can
// store a normalised value (0.333 through a percent slider becomes 0.33).

#include <functional>

#include "config/bound_editor.h"

class QLabel;
class QSlider;

namespace corvexa::config {

inline constexpr int TICKS_COUNT = 50;

class SliderActive : public BoundEditor {
  Q_OBJECT
public:
  // Stored number to slider position.
  using InConversion = std::function<int(double)>;
  // Slider position to the value stored (a number or text).
  using OutConversion = std::function<QVariant(int)>;

  // With title_as_mask the title holds "{}" where the value goes; otherwise
  // the value follows the title after a blank.
  SliderActive(QWidget* parent, ConfigurationManager* manager, const QString& config_name,
               const QString& section, const QString& prop, double fallback, const QString& title,
               int minimum, int maximum, bool title_as_mask = false,
               InConversion in_conversion = nullptr, OutConversion out_conversion = nullptr);

  QSlider* slider() const { return slider_; }
  QLabel* title_label() const { return title_; }
  // Enables or disables the slider together with the widget.
  void setEnabled(bool enabled);

  // max(1, (maximum - minimum) / TICKS_COUNT).
  static int tick_interval(int minimum, int maximum);

protected:
  void show_value(RawConfigParserNotifable& document) override;
  // The title names the text; the slider stays where it was until moved.
  void show_invalid_value(const QString& text) override;
  void clear_invalid_value() override;

private:
  void show_title(const QString& value_text);
  // Letting go of the slider sets its position, also where it already was.
  void on_released();
  void on_value_changed(int position);

  QString title_text_;
  bool title_as_mask_;
  InConversion in_;
  OutConversion out_;
  QLabel* title_;
  QSlider* slider_;
};

}  // namespace corvexa::config
