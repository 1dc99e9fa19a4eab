#pragma once
// The main tool bar: at its right end the theme button (click: preferences,
// menu: theme choice), the image tool, preferences, the online account state,
// help and full screen. Icons come from the theme's style sheets through the
// buttons' object names. Event-loop thread only.

#include <QPointer>
#include <QToolBar>

class QAbstractButton;
class QPushButton;
class QToolButton;

namespace corvexa::shell {

class ShellWindow;
class ThemeSwitcher;

inline constexpr const char* ONLINE_STATUS_PROPERTY = "status";

class ConfigsToolbar : public QToolBar {
  Q_OBJECT
public:
  explicit ConfigsToolbar(QWidget* parent = nullptr);

  ThemeSwitcher* theme_switcher() const { return theme_switcher_; }
  // The button with that object name, or none.
  QAbstractButton* button(const QString& object_name) const;
  // Modal; returns when the dialog closed.
  void open_preferences();

protected:
  void showEvent(QShowEvent* event) override;

private:
  QPushButton* add_button(const char* object_name, const QString& tool_tip, int width, int height);
  void add_theme_button();
  // The main window may be created after the tool bar is; the link is made
  // at construction when possible and again when the bar is first shown.
  void follow_online_status();
  void set_online_status(const QString& status);

  ThemeSwitcher* theme_switcher_ = nullptr;
  QToolButton* theme_button_ = nullptr;
  QPushButton* online_button_ = nullptr;
  QPointer<ShellWindow> followed_window_;
};

}  // namespace corvexa::shell
