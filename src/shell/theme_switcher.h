#pragma once
// The theme menu of the tool bar and the switch it starts: the busy indicator
// appears at once, the theme is applied a moment later and the indicator goes
// away after the interface had time to restyle. The choice lasts for this run
// only; the next start uses the stored setting. Event-loop thread only.

#include <QObject>
#include <QPointer>
#include <QString>

#include "shell/busy_indicator.h"

class QMenu;
class QWidget;

namespace corvexa::shell {

inline constexpr const char* CURRENT_THEME_ICON =
    "settings_brightness_FILL0_wght400_GRAD0_opsz48.svg";

// Milliseconds after the choice.
struct ThemeSwitchTiming {
  int show_indicator_ms = 5;
  int apply_ms = 500;
  int close_indicator_ms = 3000;
};

class ThemeSwitcher : public QObject {
  Q_OBJECT
public:
  // The indicator is centred over `window_widget`'s window.
  explicit ThemeSwitcher(QWidget* window_widget, QObject* parent = nullptr);
  ~ThemeSwitcher() override;

  void set_timing(const ThemeSwitchTiming& timing) { timing_ = timing; }
  QMenu* menu() const { return menu_; }
  // None when no switch is under way.
  BusyIndicator* indicator() const { return indicator_; }

  // False (and nothing happens) for the theme already in use.
  bool switch_theme(const QString& theme_name);
  // Marks the current theme's entry; run on every style change.
  void rebuild_menu();

Q_SIGNALS:
  void theme_applied(const QString& theme_name);

private:
  QPointer<QWidget> window_widget_;
  QMenu* menu_;  // owned by window_widget_ when there is one
  QPointer<BusyIndicator> indicator_;
  ThemeSwitchTiming timing_;
};

}  // namespace corvexa::shell
