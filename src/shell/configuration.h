#pragma once
// The preferences dialog: edits the UI settings that take effect at the next
// start (theme, fonts, logging, expert mode, the video viewers' options).
// OK writes them all back into the settings read when the dialog opened.
// Event-loop thread only.

#include <QDialog>
#include <QJsonObject>

class QComboBox;
class QFormLayout;
class QWidget;

namespace corvexa::shell {

class ToggleSwitch;

inline constexpr int FMIN = 8;
inline constexpr int FMAX = 22;

class Configuration : public QDialog {
  Q_OBJECT
public:
  explicit Configuration(QWidget* parent = nullptr);

  // Writes every field of both tabs into the settings object and saves it.
  void save_configuration();

  // The editors, for tests and for callers that preset a field.
  QComboBox* theme_choice() const { return theme_; }
  QComboBox* font_size_choice() const { return font_size_; }
  QComboBox* font_style_choice() const { return font_style_; }
  QComboBox* log_choice() const { return log_; }
  QComboBox* live_history_choice() const { return live_preview_min_; }
  QComboBox* archive_history_choice() const { return arch_preview_hours_; }
  ToggleSwitch* expert_mode_switch() const { return expert_mode_; }
  ToggleSwitch* smaller_timelines_switch() const { return timeline_smaller_; }
  ToggleSwitch* hw_acceleration_switch() const { return disable_hw_; }
  ToggleSwitch* external_grafana_switch() const { return grafana_external_; }
  ToggleSwitch* live_precise_switch() const { return live_precise_; }
  ToggleSwitch* alternative_player_switch() const { return live_alternative_; }
  ToggleSwitch* archive_precise_switch() const { return arch_precise_; }

public Q_SLOTS:
  void accept() override;

private:
  QWidget* build_general_tab();
  QWidget* build_viewers_tab();
  ToggleSwitch* add_switch(QFormLayout* form, const QString& label, const char* key);
  void fill_font_sizes();
  void fill_font_styles();
  QString setting_text(const char* key, const QString& fallback) const;

  QJsonObject settings_;
  QComboBox* theme_ = nullptr;
  QComboBox* font_size_ = nullptr;
  QComboBox* font_style_ = nullptr;
  QComboBox* log_ = nullptr;
  ToggleSwitch* expert_mode_ = nullptr;
  ToggleSwitch* timeline_smaller_ = nullptr;
  ToggleSwitch* disable_hw_ = nullptr;
  ToggleSwitch* grafana_external_ = nullptr;
  ToggleSwitch* live_precise_ = nullptr;
  QComboBox* live_preview_min_ = nullptr;
  ToggleSwitch* live_alternative_ = nullptr;
  ToggleSwitch* arch_precise_ = nullptr;
  QComboBox* arch_preview_hours_ = nullptr;
};

}  // namespace corvexa::shell
