/*
 * Paints each tab in two steps: the shape through a hidden tab bar whose style sheet carries the
 * tab's colour, then the label with this bar's own style. The colour is read from the page widget
 * at every paint, so a changed colour shows at the next repaint.
 */
#include "shell/tab_bar.h"

#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabWidget>

#include "core/resource_names.h"

namespace corvexa::shell {

namespace {

constexpr const char* STYLE_COLOR_PLACEHOLDER = "#STYLE_COLOR#";

// Hover comes last so that a hovered current tab shows the highlight too.
constexpr const char* TAB_STYLE_MASK = R"(QTabBar::tab {
  border-top: none;
  border-left: none;
  border-right: none;
  border-top-left-radius: 8px;
  border-top-right-radius: 8px;
  border-bottom: 1px solid #STYLE_COLOR#;
  background: palette(alternate-base);
}
QTabBar::tab:selected {
  border-bottom: 6px solid #STYLE_COLOR#;
  background: palette(midlight);
}
QTabBar::tab:hover {
  background: palette(highlight);
}
)";

}  // namespace

TabBar::TabBar(QWidget* parent) : QTabBar(parent) {}

QString TabBar::style_mask() { return QString::fromLatin1(TAB_STYLE_MASK); }

// Both borders take the colour: "red" gives 1px solid red normally and 6px solid red for the
// selected tab.
QString TabBar::style_for_color(const QString& colour) {
  return style_mask().replace(STYLE_COLOR_PLACEHOLDER, colour);
}

QString TabBar::tab_color(int index) const {
  // The tab bar knows only tabs; the colour belongs to the page widget.
  if (const auto* tabs = qobject_cast<const QTabWidget*>(parentWidget())) {
    // An index without a page gives null and falls through to the default colour.
    if (const QWidget* page = tabs->widget(index)) {
      const QString colour = page->property(COLOR_ATTR).toString();
      if (!colour.isEmpty()) return colour;
    }
  }
  return DYNAMIC_TABS_DEFAULT_COLOR;
}

QTabBar* TabBar::styled_proxy(const QString& colour) {
  if (QTabBar* proxy = proxies_.value(colour)) return proxy;
  auto* proxy = new QTabBar(this);
  proxy->hide();
  proxy->setStyleSheet(style_for_color(colour));
  // The proxy is never shown, so its style sheet is applied here explicitly before the first
  // drawing.
  proxy->ensurePolished();
  proxies_.insert(colour, proxy);
  return proxy;
}

void TabBar::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  for (int index = 0; index < count(); ++index) {
    QStyleOptionTab option;
    initStyleOption(&option, index);
    QTabBar* proxy = styled_proxy(tab_color(index));
    // The proxy is passed as the widget because style sheet rules are looked up for the widget
    // given.
    proxy->style()->drawControl(QStyle::CE_TabBarTabShape, &option, &painter, proxy);
    painter.drawControl(QStyle::CE_TabBarTabLabel, option);
  }
}

}  // namespace corvexa::shell
