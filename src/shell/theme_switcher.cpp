/*
 * Fills a menu with one entry per theme and turns a choice into three single-shot timers. All
 * three count from the choice, not from each other: with the default timing the indicator shows at
 * 5 ms, the theme is applied at 500 ms and the indicator closes at 3000 ms. A further choice made
 * meanwhile shares the indicator through indicator_.
 */
#include "shell/theme_switcher.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include "shell/busy_indicator.h"
#include "shell/theme.h"
#include "widgets/stylable.h"

namespace corvexa::shell {

ThemeSwitcher::ThemeSwitcher(QWidget* window_widget, QObject* parent)
    : QObject(parent), window_widget_(window_widget), menu_(new QMenu(window_widget)) {
  rebuild_menu();
  // The theme can also change behind our back (a layout or a test applying
  // one); refreshing just before the menu opens keeps the mark right without
  // watching every event of the application.
  connect(menu_, &QMenu::aboutToShow, this, &ThemeSwitcher::rebuild_menu);
}

ThemeSwitcher::~ThemeSwitcher() {
  if (!menu_->parent()) delete menu_;
}

void ThemeSwitcher::rebuild_menu() {
  // Clearing deletes the old actions, which the menu owns, and their connections with them, so a
  // rebuild leaves no duplicates.
  menu_->clear();
  const QString current = current_style_name();
  for (const ThemeLabel& entry : THEME_LABELS) {
    QAction* action = menu_->addAction(QString::fromUtf8(entry.label));
    action->setData(QString::fromUtf8(entry.theme));
    if (current == QLatin1String(entry.theme))
      action->setIcon(get_stylable_icon(CURRENT_THEME_ICON));
    const QString theme = QString::fromUtf8(entry.theme);
    connect(action, &QAction::triggered, this, [this, theme] { switch_theme(theme); });
  }
}

bool ThemeSwitcher::switch_theme(const QString& theme_name) {
  if (theme_name == current_style_name()) return false;
  if (!indicator_) indicator_ = new BusyIndicator(window_widget_);
  QPointer<BusyIndicator> indicator = indicator_;
  QTimer::singleShot(timing_.show_indicator_ms, this, [indicator] {
    if (indicator) indicator->show_centered();
  });
  QTimer::singleShot(timing_.apply_ms, this, [this, theme_name] {
    set_app_theme(theme_name);
    // Must follow set_app_theme, since the mark is placed by the style name in use at this moment.
    rebuild_menu();
    Q_EMIT theme_applied(theme_name);
  });
  QTimer::singleShot(timing_.close_indicator_ms, this, [this, indicator] {
    if (!indicator) return;
    indicator->close();
    indicator->deleteLater();
    // deleteLater frees the indicator only on a later pass of the event loop, so the pointer is
    // reset by hand; otherwise a switch started before that would reuse a dying indicator.
    if (indicator_ == indicator) indicator_ = nullptr;
  });
  return true;
}

}  // namespace corvexa::shell
