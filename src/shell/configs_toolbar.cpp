/*
 * Builds a row of right-aligned buttons and connects them to the dialogs and windows they open.
 * The online button works the other way round: it is disabled and mirrors a status signal from the
 * main window. The constructor creates that button before linking to the window, because the
 * status handler uses it without a check. Showing the bar tries the link again, and a remembered
 * window pointer keeps the signal from being connected twice.
 */
#include "shell/configs_toolbar.h"

#include <QPushButton>
#include <QSizePolicy>
#include <QToolButton>

#include "shell/configuration.h"
#include "shell/shell_window.h"
#include "shell/theme_switcher.h"
#include "shell/window_openers.h"
#include "widgets/stylable.h"

namespace corvexa::shell {

namespace {

constexpr int THEME_BUTTON_WIDTH = 50;
constexpr int BUTTON_SIZE = 30;

// Prefers the window the widget sits in and falls back to a global search, as a bar still without
// its final parent has another top-level widget. The result may be null.
ShellWindow* owning_shell_window(QWidget* widget) {
  if (auto* window = qobject_cast<ShellWindow*>(widget->window())) return window;
  return find_shell_window();
}

}  // namespace

ConfigsToolbar::ConfigsToolbar(QWidget* parent) : QToolBar(parent) {
  setObjectName("app");
  setMovable(false);
  setFloatable(false);

  // The expanding empty widget takes up the spare width and so pushes the buttons added after it
  // to the right end.
  auto* spacer = new QWidget(this);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  addWidget(spacer);

  add_theme_button();
  connect(add_button("image_tool", tr("Image tool"), BUTTON_SIZE, BUTTON_SIZE),
          &QPushButton::clicked, this, [] { open_image_tool(); });
  connect(add_button("config", tr("Preferences"), BUTTON_SIZE, BUTTON_SIZE), &QPushButton::clicked,
          this, &ConfigsToolbar::open_preferences);

  // Only shows the online account's state; the account is reached elsewhere.
  online_button_ = add_button("online", tr("Online account"), BUTTON_SIZE, BUTTON_SIZE);
  online_button_->setEnabled(false);
  // Sets a definite state before the first signal arrives, so the style and the tool tip agree
  // from the start.
  set_online_status("err");

  connect(add_button("help", tr("Help (F1: help of the window in use)"), BUTTON_SIZE, BUTTON_SIZE),
          &QPushButton::clicked, this, [] { open_help_window(); });
  connect(add_button("fullscreen", tr("Full screen (F11)"), BUTTON_SIZE, BUTTON_SIZE),
          &QPushButton::clicked, this, [] {
            // The window is looked up at the click, not captured, so a main window created after
            // the bar is found too.
            if (ShellWindow* window = find_shell_window()) window->show_fullscreen();
          });

  follow_online_status();
}

QPushButton* ConfigsToolbar::add_button(const char* object_name, const QString& tool_tip, int width,
                                        int height) {
  auto* button = new QPushButton(this);
  // The name serves both the style sheet's icon rule and the lookup in button(), so changing it
  // affects both.
  button->setObjectName(object_name);
  button->setToolTip(tool_tip);
  button->setFixedSize(width, height);
  button->setFlat(true);
  // Without focus, a click leaves the keyboard with the view in use.
  button->setFocusPolicy(Qt::NoFocus);
  addWidget(button);
  return button;
}

void ConfigsToolbar::add_theme_button() {
  // A split button: the face opens the preferences, the arrow the themes.
  theme_button_ = new QToolButton(this);
  theme_button_->setObjectName("theme");
  theme_button_->setFixedSize(THEME_BUTTON_WIDTH, BUTTON_SIZE);
  theme_button_->setFocusPolicy(Qt::NoFocus);
  // This mode separates the arrow, which opens the menu, from the face, which emits clicked.
  theme_button_->setPopupMode(QToolButton::MenuButtonPopup);
  theme_button_->setToolTip(tr("Preferences; the arrow chooses the theme"));
  theme_switcher_ = new ThemeSwitcher(this, this);
  theme_button_->setMenu(theme_switcher_->menu());
  connect(theme_button_, &QToolButton::clicked, this, &ConfigsToolbar::open_preferences);
  addWidget(theme_button_);
}

QAbstractButton* ConfigsToolbar::button(const QString& object_name) const {
  return findChild<QAbstractButton*>(object_name);
}

void ConfigsToolbar::open_preferences() {
  // Created anew for each opening, so the fields show the settings as stored at that moment.
  Configuration dialog(window());
  dialog.exec();
}

void ConfigsToolbar::follow_online_status() {
  ShellWindow* window = owning_shell_window(this);
  // Returning for the same window prevents a second connection, which would run the handler twice
  // per signal.
  if (!window || window == followed_window_) return;
  // Drops the connections from the former window to this bar. If that window was destroyed, the
  // QPointer is already null and Qt has removed them itself.
  if (followed_window_) disconnect(followed_window_, nullptr, this, nullptr);
  followed_window_ = window;
  connect(window, &ShellWindow::user_online_status, this, &ConfigsToolbar::set_online_status);
}

void ConfigsToolbar::set_online_status(const QString& status) {
  set_stylable_element_property(online_button_, ONLINE_STATUS_PROPERTY, status);
  // Any status other than "ok" and "warn", including an unknown one, reads as not signed in.
  online_button_->setToolTip(status == "ok"     ? tr("Online account: signed in")
                             : status == "warn" ? tr("Online account: needs attention")
                                                : tr("Online account: not signed in"));
}

void ConfigsToolbar::showEvent(QShowEvent* event) {
  QToolBar::showEvent(event);
  follow_online_status();
}

}  // namespace corvexa::shell
