#pragma once
// The settings page of RTSP inputs: the three substream addresses, recording
// and smart recording, the segment length, the recorded substream, the drop
// frame interval and the status alert. Every text field that finishes editing
// stores all five text fields at once; a number field whose text is not a
// whole number in its range at that moment keeps the stored value of its key.
// Event-loop thread only.

#include "inputs/editor/input_type_page.h"

class QComboBox;

namespace corvexa::shell {
class ToggleSwitch;
}

namespace corvexa::inputs {

class InputTypeRTSP : public InputTypePage {
  Q_OBJECT
public:
  explicit InputTypeRTSP(const InputTypePageContext& context, QWidget* parent = nullptr);

  QLineEdit* uri() const { return uri_; }
  QLineEdit* uri_l() const { return uri_l_; }
  QLineEdit* uri_t() const { return uri_t_; }
  QLineEdit* rec_segment_time() const { return segment_; }
  QLineEdit* drop_frame_interval() const { return drop_; }
  shell::ToggleSwitch* smart_recording() const { return smart_rec_; }
  shell::ToggleSwitch* recording() const { return rec_; }
  shell::ToggleSwitch* alert_about_status() const { return alert_; }
  QComboBox* recorded_substream() const { return rec_type_; }
  QPushButton* uri_help() const { return uri_help_; }
  QPushButton* uri_l_help() const { return uri_l_help_; }

protected:
  void fill_fields(config::RawConfigParserNotifable& document) override;

private:
  QLineEdit* add_field(const QString& title, bool url_check);
  shell::ToggleSwitch* add_switch(const QString& title, const char* key);
  void store_fields();

  QLineEdit* uri_ = nullptr;
  QLineEdit* uri_l_ = nullptr;
  QLineEdit* uri_t_ = nullptr;
  QLineEdit* segment_ = nullptr;
  QLineEdit* drop_ = nullptr;
  shell::ToggleSwitch* smart_rec_ = nullptr;
  shell::ToggleSwitch* rec_ = nullptr;
  shell::ToggleSwitch* alert_ = nullptr;
  QComboBox* rec_type_ = nullptr;
  QPushButton* uri_help_ = nullptr;
  QPushButton* uri_l_help_ = nullptr;
};

}  // namespace corvexa::inputs
