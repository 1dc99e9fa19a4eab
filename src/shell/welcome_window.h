#pragma once
// The welcome tab opened at every start: the welcome help page, quick steps
// into the device tree, the version check and the program's version over a
// calm background picture. It can be neither closed nor detached.
// Event-loop thread only.

#include <QImage>
#include <QString>

#include "shell/main_area_window.h"

namespace corvexa::shell {

inline constexpr const char* WELCOME_WINDOW_CLASS = "WelcomeWindow2";
inline constexpr const char* WELCOME_ICON = "app/img/quellon.ico";
// UI setting naming the product's web site shown in the welcome title.
inline constexpr const char* PRODUCT_SITE_KEY = "product_site";
inline constexpr const char* DEFAULT_PRODUCT_SITE = "www.corvexa.io";

// The background pictures one of which is picked at random (missing ones are
// left out of the draw).
QStringList welcome_background_candidates();

// "Welcome to Corvexa™ - <product site>"
QString welcome_title();

class WelcomeWindow2 : public MainAreaWindow {
  Q_OBJECT
public:
  explicit WelcomeWindow2(const QJsonObject& config, QWidget* parent = nullptr);

  // "" when no background picture was found.
  QString background_path() const { return background_path_; }

protected:
  QWidget* get_main_area_widget() override;

private:
  QWidget* create_left_half(QWidget* parent);
  QWidget* create_right_half(QWidget* parent);
  QWidget* create_quick_steps(QWidget* parent);

  QString background_path_;
  QImage background_;
};

// Opens the welcome tab for {"name": welcome_title()} without a close button,
// or only brings it to the front when it is open.
void open_welcome_window();

// Makes the window-class registry (layouts, openers) know WelcomeWindow2.
void register_welcome_window_class();

}  // namespace corvexa::shell
